#pragma once

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QVariantList>

class CDocumentRenderer;
class CObjectListModel;
class CPdfPluginDownload;

// The pages the viewer cannot decode itself: EPS and PostScript through the EPS
// image-format plug-in, PDF and AI through the downloadable page plug-in. A
// shown PDF, AI or PostScript document gets a strip of page thumbnails (the
// page model), filled off the user-interface thread after page 0 is on screen;
// another picture closes it.
// An AI file is rendered from a PDF copy in the application data's "tmp",
// removed when another picture is shown and when this object goes.
// Lives on the user-interface thread; the renderer's results arrive queued.
class CDocumentPages : public QObject
{
    Q_OBJECT
public:
    static const char *const kRoleNames;

    explicit CDocumentPages(QObject *parent = nullptr);
    ~CDocumentPages() override;

    // The rendered EPS page, or a null image when the EPS plug-in is missing or fails.
    virtual QImage renderEpsPage(const QString &path);
    // Whether the PDF page plug-in is installed (its ".ok" marker beside it) in pluginFolder.
    virtual bool isPdfPluginPresent(const QString &pluginFolder) const;
    // Starts fetching the PDF page plug-in; document (when given) is opened
    // once the plug-in arrived and checked out.
    virtual void downloadPdfPlugin(const QString &document = QString());
    // Page index of the current PDF or AI document (it becomes the current
    // page), or a null image.
    virtual QImage documentPageImage(int index);

    // Where the plug-in comes from; without one a download only logs.
    void setPluginDownload(CPdfPluginDownload *download);
    // Height of the strip's thumbnails in pixels.
    void setThumbnailHeight(int height) { m_thumbnailHeight = height; }
    CObjectListModel *pageModel() const { return m_model; }
    // The document whose pages are shown, or empty.
    QString currentDocument() const { return m_document; }
    // What the plug-in renders: the document, or an AI file's PDF copy.
    QString renderPath() const { return m_renderPath; }
    int currentPageIndex() const { return m_pageIndex; }
    // The page on screen at full resolution (null when none): what printing prints.
    QImage currentPageImage() const { return m_page; }
    // How many pages the document has; -1 while not yet known.
    int pageCount() const { return m_pageCount; }
    // Whether every thumbnail of the current document is in the model.
    bool isStripComplete() const;

public slots:
    // After every picture change, with the shown file's path: a PDF or AI
    // document gets its strip; anything else closes it.
    void pagePreviewCheck(const QString &shownPath);
    // Marks the strip's row of page index as the selected one.
    void setSelectedPage(int index);

signals:
    // The document's page 0 is being rendered (the progress page shows).
    void renderingStarted(const QString &document);
    // Page 0 is ready: the viewer shows it and the strip opens.
    void firstPageReady(const QString &document);
    void stripCompleted(int rows);
    void stripClosed();
    // The plug-in is missing and is being fetched for a document (the first-use message).
    void pluginDownloadStarting();
    // The plug-in arrived and checked out: the document that waited for it can open.
    void pluginReady(const QString &document);

private:
    struct Kept
    {
        QDateTime modified;
        QVariantList rows;
        int pageCount = -1;
        bool complete = false;
    };
    void openDocument(const QString &document);
    void closeDocument();
    QString aiCopyPath(const QString &document) const;
    void onFirstPage(int job, const QImage &page);
    void onPageCount(int job, int count);
    void onThumbnail(int job, int index, const QByteArray &png, const QSize &size);
    void onRenderFinished(int job);
    void onPluginReady(bool usable);

    CObjectListModel *m_model;
    CDocumentRenderer *m_renderer;
    CPdfPluginDownload *m_download = nullptr;
    int m_thumbnailHeight = 130;
    int m_job = 0;
    QString m_document;
    QString m_renderPath;
    QString m_aiCopy;
    QString m_waitingDocument;
    QImage m_page;
    int m_pageIndex = -1;
    int m_pageCount = -1;
    // Thumbnails of the documents shown before, so a second open renders only page 0.
    QHash<QString, Kept> m_kept;
};
