#pragma once

#include <QStringList>

#include "imageviewer.h"

class CDocumentPages;
class ImageWrapper;
class QFileSystemWatcher;

// The image view with a file context: the shown file, the other files of its
// folder (or of a dropped set), loading through the format dispatch,
// pre-reading of the next file and the reaction to files that change or go.
class PicManager : public ImageViewer
{
    Q_OBJECT

public:
    explicit PicManager(QWidget *parent = nullptr);
    ~PicManager() override;

    // The renderer of EPS and PDF/AI pages; not owned. Without one those
    // documents report their pages as not available.
    void setDocumentPages(CDocumentPages *pages);

    QString getCurrentPath() const { return m_currentPath; }
    QString getDisplayName() const { return m_displayName; }
    bool isListMode() const { return m_listMode; }
    QString getFolder() const { return m_folder; }
    QStringList getList() const { return m_list; }
    int getCurrentIndex() const { return m_currentIndex; }
    ImageWrapper *getWrapper() const { return m_wrapper; }
    QStringList getWatchedPaths() const;
    // How many pictures were shown from the pre-read cache instead of being decoded again.
    int getPreReadHits() const { return m_preReadHits; }
    // Whether the first picture's decode is under way with nothing of it shown.
    bool isAwaitingFirstPicture() const { return m_awaitingFirstPicture && !isShowingStandIn(); }
    // Path of list entry index: the entry itself when it holds a folder
    // separator, else the folder plus the entry.
    QString pathAt(int index) const;

public slots:
    void openFile(QString file, int index = -1);
    void openFiles(QStringList fileList);
    // Reads the shown file again, after it was replaced on disk.
    void reloadCurrent();
    bool prePic();
    bool nextPic();
    void switchAnimationState();
    void nextAnimationFrame();
    void setAnimationPaused(bool paused);
    void updateAnimation();
    void updateImage();
    void directoryChanged();
    void fileChanged(QString filePath);

signals:
    void imageChanged(QString fileName);
    void browserBtnPressed(int btnIndex);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void openEps(const QString &file);
    bool openPdf(const QString &file);
    void showDocument(const QString &file);
    void loadImage(const QString &path);
    // The command-line picture while its decode runs: shown when its stand-in
    // comes (onFirstStandInFinished), replaced by the whole picture when the
    // decode ends (onFirstPictureDecoded); the open itself never waits.
    bool awaitFirstPicture(qint64 byteSize);
    void onFirstStandInFinished(const QString &path);
    void showFirstStandIn(qint64 byteSize);
    void onFirstPictureDecoded(const QString &path);
    // A picture of the first picture's aside size, decoded off this thread
    // with its stand-in filling in bands; false when it is not one.
    bool decodeAside(qint64 byteSize);
    void onStandInBand(const QString &path, const QImage &band, int top, const QSize &whole);
    // The size the picture of path shows with, after its orientation tag.
    static QSize uprightSize(const QString &path);
    QImageMill loadPixels(const QString &path, const QString &suffix);
    void readFolderList(const QString &file);
    void preReadNext();
    void watchFolder();
    void unwatchAll();
    void reselect(int oldIndex);
    int indexOfCurrent() const;
    void setWrapper(ImageWrapper *wrapper);

    CDocumentPages *m_pages;
    ImageWrapper *m_wrapper = nullptr;
    QString m_currentPath;
    QString m_displayName;
    bool m_listMode = false;
    // Set while the command-line picture is not yet painted (see paintEvent).
    bool m_preReadAfterPaint = false;
    // Set while the shown picture is decoded aside; its failure is not retried here.
    bool m_decodingAside = false;
    // The first picture's decode is under way and nothing of it shown yet.
    bool m_awaitingFirstPicture = false;
    QString m_folder;
    QStringList m_list;
    int m_currentIndex = -1;
    int m_preReadHits = 0;
    QFileSystemWatcher *m_watcher;
};
