#pragma once

#include <QMainWindow>
#include <QPixmap>
#include <QRect>
#include <QStringList>

class FloatFrame;
class PicManager;
class QTimer;

// The viewer window: the picture manager with two floating side arrows, wheel
// zoom at the cursor, double-click full screen, file drops and a slide show.
// The program's main window creates one and embeds it; it also runs alone.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    PicManager *getPicManager() const { return m_picManager; }
    FloatFrame *getLeftFrame() const { return m_leftFrame; }
    FloatFrame *getRightFrame() const { return m_rightFrame; }
    QTimer *getSlideTimer() const { return m_slideTimer; }
    // The files of a drop that the viewer takes: plain files with an extension of the drop list.
    static QStringList droppableFiles(const QStringList &paths);

signals:
    void browserBtnPressed(int btnIndex);
    void setCurBrowserImageFileName(QString fileName);
    void setDropImageName(QString fileName);
    // The view's zoom text and description line, for the main window.
    void setBrowseScaledInfo(QString scaleInfo);
    void setBrowseImageInfo(QString imgInfo);
    void pagePreviewCheck(QString displayName);

public slots:
    void onBrowserBtnPressed(int btnIndex);
    void imageChanged(QString fileName = QString());
    void openFile();
    void showInExplorer();
    void changeFullScreen();
    void showAttribute();
    void switchSlideShow();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FloatFrame *createFrame(const QString &icon);
    static QPixmap screenPixmap(const QString &file);
    bool wheelZoom(QWheelEvent *event);

    PicManager *m_picManager;
    FloatFrame *m_leftFrame;
    FloatFrame *m_rightFrame;
    QTimer *m_slideTimer;
    int m_slideInterval = 4000;
    bool m_wasMaximized = false;
    QRect m_infoRect;
};
