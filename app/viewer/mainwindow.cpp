/*
 * Builds the viewer window around a PicManager. It connects the slide timer and the two arrow
 * frames to the picture steps, and it forwards the manager's signals. An event filter on the
 * manager and on the frames handles double-click full screen, swallows context menus, zooms with
 * the wheel and shows the attribute text. Keys are looked up by name in the Config key table and
 * run as actions. Drops are filtered down to droppable files before the manager opens them.
 */
#include "mainwindow.h"

#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTimer>
#include <QWhatsThis>

#include "config.h"
#include "floatframe.h"
#include "imagewrapper.h"
#include "loading/cfilekinds.h"
#include "picmanager.h"
#include "platform/cfilebrowser.h"
#include "shell/cksappsetting.h"

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_picManager(new PicManager(this))
    , m_slideTimer(new QTimer(this))
{
    setCentralWidget(m_picManager);
    // The view's double-clicks, wheel and tooltip events reach eventFilter() through this.
    m_picManager->installEventFilter(this);
    connect(m_picManager, &PicManager::browserBtnPressed, this, &MainWindow::onBrowserBtnPressed);

    // The interval is 4000 ms, taken from m_slideInterval.
    m_slideTimer->setInterval(m_slideInterval);
    connect(m_slideTimer, &QTimer::timeout, m_picManager, &PicManager::nextPic);
    connect(m_picManager, &PicManager::imageChanged, this, &MainWindow::imageChanged);
    connect(m_picManager, &ImageViewer::setBrowseScaledInfo, this, &MainWindow::setBrowseScaledInfo);
    connect(m_picManager, &ImageViewer::setBrowseImageInfo, this, &MainWindow::setBrowseImageInfo);
    connect(m_picManager, &ImageViewer::pagePreviewCheck, this, &MainWindow::pagePreviewCheck);

    m_leftFrame = createFrame(QStringLiteral("top_icon/image_back.svg"));
    connect(m_leftFrame, &FloatFrame::mouseClicked, m_picManager, &PicManager::prePic);
    m_rightFrame = createFrame(QStringLiteral("top_icon/image_forward.svg"));
    connect(m_rightFrame, &FloatFrame::mouseClicked, m_picManager, &PicManager::nextPic);

    // The arrows stay disabled until imageChanged() reports a shown file.
    m_leftFrame->set_enabled(false);
    m_rightFrame->set_enabled(false);
    m_slideTimer->stop();
    setAcceptDrops(true);
}

MainWindow::~MainWindow() = default;

// An SVG icon drawn at the screen's own pixels, sharp on high-density
// screens, by the SVG renderer itself: through the image reader it would load
// the toolkit's SVG plug-in before the first frame.
QPixmap MainWindow::screenPixmap(const QString &file)
{
    // For example, a 24x24 icon at ratio 2 is drawn into 48x48 pixels, and the pixmap's ratio lays
    // it out at 24x24 again.
    const qreal ratio = qGuiApp->devicePixelRatio();
    QSvgRenderer renderer(file);
    if (!renderer.isValid())
        return {};
    QImage image(renderer.defaultSize() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

FloatFrame *MainWindow::createFrame(const QString &icon)
{
    FloatFrame *frame = new FloatFrame(this);
    frame->setFillBackground(false);
    frame->setHideInterval(400);
    QLabel *arrow = new QLabel(frame);
    arrow->setPixmap(screenPixmap(CKSAppSetting::instance()->getSkinPath(false) + icon));
    arrow->setStyleSheet(QStringLiteral("QLabel{background-color:rgba(85,85,85,125);border-radius: 6px;}"));
    frame->addWidget(arrow);
    QHBoxLayout *layout = new QHBoxLayout(frame);
    layout->addWidget(arrow, 0, Qt::AlignCenter);
    // With the frames filtered too, the wheel zooms over an arrow as well; double-click acts only
    // on the view.
    frame->installEventFilter(this);
    return frame;
}

void MainWindow::onBrowserBtnPressed(int btnIndex)
{
    emit browserBtnPressed(btnIndex);
}

void MainWindow::imageChanged(QString fileName)
{
    // An empty name means nothing is shown, and a running slide show stops.
    const bool current = !fileName.isEmpty();
    m_leftFrame->set_enabled(current);
    m_rightFrame->set_enabled(current);
    if (!current && m_slideTimer->isActive())
        m_slideTimer->stop();
}

void MainWindow::switchSlideShow()
{
    // The show won't start with nothing shown, but a running one can always be stopped.
    if (m_picManager->getCurrentPath().isEmpty() && !m_slideTimer->isActive())
        return;
    if (m_slideTimer->isActive())
        m_slideTimer->stop();
    else
        m_slideTimer->start();
}

// Full screen is a state of the program's window, also when this view is embedded in it.
void MainWindow::changeFullScreen()
{
    QWidget *top = window();
    if (top->isFullScreen()) {
        if (m_wasMaximized)
            top->showMaximized();
        else
            top->showNormal();
    } else {
        // The maximized state is remembered, so leaving full screen restores it.
        m_wasMaximized = top->isMaximized();
        top->showFullScreen();
    }
}

void MainWindow::openFile()
{
    QString folder;
    if (!m_picManager->getCurrentPath().isEmpty()) {
        folder = QFileInfo(m_picManager->getCurrentPath()).absolutePath();
    } else {
        const QStringList pictures = QStandardPaths::standardLocations(QStandardPaths::PicturesLocation);
        // With no current picture, the dialog opens in the first Pictures location, or in its own
        // default when there is none.
        folder = pictures.isEmpty() ? QString() : pictures.first();
    }
    const QString filter = tr("Images (%1);;All Files (*)").arg(Config::instance()->getNameFilter());
    const QString file = QFileDialog::getOpenFileName(this, tr("Open File"), folder, filter);
    // An index of -1 opens a file rather than a document page.
    if (!file.isEmpty())
        m_picManager->openFile(file, -1);
}

void MainWindow::showInExplorer()
{
    if (!m_picManager->getCurrentPath().isEmpty())
        CFileBrowser::showInFolder(m_picManager->getCurrentPath());
}

void MainWindow::showAttribute()
{
    // Returns only when there is neither a picture nor a path.
    if (m_picManager->getImage().isNull() && m_picManager->getCurrentPath().isEmpty())
        return;
    QWhatsThis::showText(QCursor::pos(), m_picManager->getWrapper()->infoText(), this);
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    // For example, a height of 800 gives two 640-pixel-high strips from y 100, each 90 wide at its
    // edge.
    const int frameHeight = height() - 160;
    m_leftFrame->setGeometry(0, 100, 90, frameHeight);
    m_rightFrame->setGeometry(width() - 90, 100, 90, frameHeight);
    m_picManager->resize(size());
    m_picManager->setMessageGeometry(size());
    QMainWindow::resizeEvent(event);
}

bool MainWindow::wheelZoom(QWheelEvent *event)
{
    const QPoint angle = event->angleDelta();
    // The vertical delta is used, falling back to the horizontal one. One notch of 120 gives 0.1,
    // Ctrl gives 0.2 and Shift 0.05. Modifiers must match exactly, so Ctrl+Shift keeps 1200.
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    double divisor = 1200;
    if (event->modifiers() == Qt::ControlModifier)
        divisor = 600;
    else if (event->modifiers() == Qt::ShiftModifier)
        divisor = 2400;
    m_picManager->zoomIn(delta / divisor, m_picManager->mapFromGlobal(event->globalPosition().toPoint()));
    // Returning false lets the wheel event go on to the watched widget.
    return false;
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        if (watched == m_picManager && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            changeFullScreen();
            return true;
        }
        break;
    case QEvent::ContextMenu:
        // Context menus are swallowed for every watched object.
        return true;
    case QEvent::Wheel:
        return wheelZoom(static_cast<QWheelEvent *>(event));
    case QEvent::ToolTip:
        if (watched == m_picManager) {
            const QPoint pos = static_cast<QHelpEvent *>(event)->pos();
            // Every tooltip on the view is consumed; the attribute text shows only inside
            // m_infoRect.
            if (m_infoRect.contains(pos))
                showAttribute();
            return true;
        }
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    // This guard is static, so it is shared by every MainWindow, and a key is ignored while an
    // earlier one is still being handled.
    static bool running = false;
    if (running)
        return;
    running = true;
    // Modifiers and key become a portable text form such as "Ctrl+O" to match the key table.
    const QString keys = QKeySequence(int(event->modifiers()) | event->key()).toString(QKeySequence::PortableText);
    const QString name = Config::keyTable().value(keys);
    bool handled = false;
    if (!name.isEmpty()) {
        // During a slide show these actions are consumed without running.
        const bool blockedInShow = name == QLatin1String("MainWindow::openFile")
            || name == QLatin1String("PicManager::deleteFileNoAsk") || name == QLatin1String("PicManager::deleteFileAsk");
        if (m_slideTimer->isActive() && blockedInShow) {
            handled = true;
        } else if (Config::instance()->getAction(name)) {
            handled = true;
            event->setAccepted(Config::instance()->runAction(name));
        }
    }
    // Keys that run no action go to the base class.
    if (!handled)
        QMainWindow::keyPressEvent(event);
    running = false;
}

QStringList MainWindow::droppableFiles(const QStringList &paths)
{
    QStringList files;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.isFile() && CFileKinds::isDroppable(info.fileName()))
            files.append(path);
    }
    return files;
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    for (const QUrl &url : urls) {
        // A single local file is enough to accept the drag; dropEvent() filters further, so a drop
        // may open nothing.
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile()) {
            event->acceptProposedAction();
            return;
        }
    }
}

void MainWindow::dropEvent(QDropEvent *event)
{
    QStringList paths;
    const QList<QUrl> urls = event->mimeData()->urls();
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    const QStringList files = droppableFiles(paths);
    if (!files.isEmpty()) {
        // Both signals name only the first dropped file.
        emit setDropImageName(files.first());
        emit setCurBrowserImageFileName(files.first());
        m_picManager->openFiles(files);
    }
    event->acceptProposedAction();
}
