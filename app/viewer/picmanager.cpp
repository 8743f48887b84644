#include "picmanager.h"

#include <QApplication>
#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QImageReader>
#include <QPainter>
#include <QTimer>
#include <QTransform>
#include <algorithm>

#include "cdocumentpages.h"
#include "cfirstpicture.h"
#include "config.h"
#include "imagecache.h"
#include "imagewrapper.h"
#include "loading/czephrolapreview.h"
#include "shell/cksappsetting.h"
#include "shell/ckstranslator.h"
#include "shell/startuptrace.h"

namespace {
// Stands in for the page plug-ins until the main window installs them.
CDocumentPages *unavailablePages()
{
    static CDocumentPages pages;
    return &pages;
}

const char *const kNullImagePath = "show null image";
} // namespace

PicManager::PicManager(QWidget *parent)
    : ImageViewer(parent)
    , m_pages(unavailablePages())
    , m_watcher(new QFileSystemWatcher(this))
{
    // The smoothing the user chose in the viewer's settings file.
    changeAntialiasMode(Config::instance()->getAntialiasMode());
    connect(Config::instance(), &Config::configChanged, this,
            [this] { changeAntialiasMode(Config::instance()->getAntialiasMode()); });
    setWrapper(ImageCache::getImage(QString()));
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &PicManager::fileChanged);
    connect(CFirstPicture::instance(), &CFirstPicture::standInBand, this, &PicManager::onStandInBand);
    connect(CFirstPicture::instance(), &CFirstPicture::standInFinished, this, &PicManager::onFirstStandInFinished);
    connect(CFirstPicture::instance(), &CFirstPicture::decoded, this, &PicManager::onFirstPictureDecoded);
}

PicManager::~PicManager()
{
    ImageCache::clearCache();
}

void PicManager::setDocumentPages(CDocumentPages *pages)
{
    m_pages = pages ? pages : unavailablePages();
}

void PicManager::setWrapper(ImageWrapper *wrapper)
{
    m_wrapper = wrapper;
    connect(m_wrapper, &ImageWrapper::animationUpdated, this, &PicManager::updateAnimation, Qt::UniqueConnection);
    connect(m_wrapper, &ImageWrapper::frameUpdated, this, &PicManager::updateImage, Qt::UniqueConnection);
}

QStringList PicManager::getWatchedPaths() const
{
    return m_watcher->files() + m_watcher->directories();
}

QString PicManager::pathAt(int index) const
{
    const QString &entry = m_list.at(index);
    if (entry.contains(QLatin1Char('/')) || entry.contains(QLatin1Char('\\')))
        return entry;
    return m_folder + entry;
}

void PicManager::unwatchAll()
{
    const QStringList watched = getWatchedPaths();
    if (!watched.isEmpty())
        m_watcher->removePaths(watched);
}

void PicManager::openFile(QString file, int index)
{
    if (index >= 0) {
        setImage(QImageMill(m_pages->documentPageImage(index)), QString(), m_displayName,
                 QFileInfo(m_currentPath).size());
        return;
    }
    unwatchAll();
    m_listMode = false;

    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix == QLatin1String("eps")) {
        openEps(file);
    } else if (suffix == QLatin1String("pdf") || suffix == QLatin1String("ai")) {
        if (!openPdf(file))
            return;
    } else if (suffix == QLatin1String("ps")) {
        // Its pages come from the EPS plug-in, no download needed.
        readFolderList(file);
        showDocument(file);
    } else {
        readFolderList(file);
        StartupTrace::mark("folder read");
        loadImage(file);
        if (!m_awaitingFirstPicture)
            StartupTrace::mark("picture decoded");
    }
    if (!m_preReadAfterPaint)
        preReadNext();
    watchFolder();
}

// The EPS page is rendered once into a PNG beside the other temporary files,
// and the picture is shown from there.
void PicManager::openEps(const QString &file)
{
    const QFileInfo info(file);
    const QString tmpFolder = CKSAppSetting::instance()->getAppDataPath(false) + QStringLiteral("tmp/");
    QDir().mkpath(tmpFolder);
    QImageMill page(m_pages->renderEpsPage(file));
    page.save(tmpFolder + info.completeBaseName() + QStringLiteral(".png"));
    readFolderList(info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".png"));
    loadImage(tmpFolder + info.completeBaseName() + QStringLiteral(".eps"));
}

// False when the page plug-in is missing: its download starts and the open ends.
bool PicManager::openPdf(const QString &file)
{
    const QString pluginFolder = CKSAppSetting::instance()->getAppDataPath(false) + QStringLiteral("plugin");
    QDir().mkpath(pluginFolder);
    if (!m_pages->isPdfPluginPresent(pluginFolder)) {
        m_pages->downloadPdfPlugin(QFileInfo(file).absoluteFilePath());
        return false;
    }
    readFolderList(file);
    showDocument(file);
    return true;
}

// No image reader reads the document itself: the picture stays empty, without
// a load error, until the page strip has rendered page 0 (openFile with an index).
void PicManager::showDocument(const QString &file)
{
    const QFileInfo info(file);
    if (info.absoluteFilePath() == m_currentPath)
        return;
    m_currentPath = info.absoluteFilePath();
    m_displayName = info.fileName();
    setImage(QImageMill(), QString(), m_displayName, info.size());
    emit imageChanged(m_displayName);
}

QImageMill PicManager::loadPixels(const QString &path, const QString &suffix)
{
    QImageMill image;
    if (suffix == QLatin1String("eps")) {
        image.load(m_currentPath);
    } else if (suffix.toLower() == QLatin1String("zpd") || suffix.toLower() == QLatin1String("zpt")) {
        image = QImageMill(CZephrolaPreview::readPreview(path));
    } else if (QImageMill copy; CFirstPicture::instance()->take(m_currentPath, image, copy)) {
        adoptDisplayCopy(image, copy);
        m_preReadAfterPaint = true;
    } else if (ImageWrapper *decoded = ImageCache::findDecoded(m_currentPath)) {
        image = decoded->loadedImage();
        adoptDisplayCopy(image, decoded->displayCopy());
        ++m_preReadHits;
    } else {
        image.load(m_currentPath);
    }
    return image;
}

void PicManager::loadImage(const QString &path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    const bool document = suffix == QLatin1String("zpd") || suffix == QLatin1String("zpt");
    if (!document && !path.isEmpty() && info.absoluteFilePath() == m_currentPath)
        return;

    qint64 byteSize = 0;
    if (suffix == QLatin1String("eps")) {
        m_currentPath = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".png");
        m_displayName = info.completeBaseName() + QStringLiteral(".eps");
        byteSize = QFileInfo(m_currentPath).size();
    } else {
        m_currentPath = info.absoluteFilePath();
        m_displayName = info.fileName();
        byteSize = info.size();
    }

    // A decode of another picture is of no use any more: it stops.
    if (!CFirstPicture::instance()->isFor(m_currentPath))
        CFirstPicture::instance()->discard();
    m_decodingAside = false;
    m_awaitingFirstPicture = false;
    if (decodeAside(byteSize) || awaitFirstPicture(byteSize))
        return;
    const QImageMill image = loadPixels(path, suffix);
    if (image.isNull() && path != QLatin1String(kNullImagePath))
        showTimedMessage(CKSTranslator::instance()->getString(QStringLiteral("IDS_BROWSER_LOADERROR"),
                                                              QStringLiteral("Load error")));
    setImage(image, QString(), m_displayName, byteSize);
    emit imageChanged(m_displayName);
}

// The picture decoding on the first picture's thread is shown when it comes:
// the user-interface thread goes on building the window meanwhile. Its
// stand-in comes first when one is made, else the whole picture.
bool PicManager::awaitFirstPicture(qint64 byteSize)
{
    CFirstPicture *first = CFirstPicture::instance();
    if (!first->isFor(m_currentPath) || first->isDecoded(m_currentPath))
        return false;
    m_awaitingFirstPicture = true;
    m_preReadAfterPaint = true;
    if (first->isStandInFinished(m_currentPath))
        showFirstStandIn(byteSize);
    return true;
}

void PicManager::onFirstStandInFinished(const QString &path)
{
    if (m_awaitingFirstPicture && path == m_currentPath && !isShowingStandIn())
        showFirstStandIn(QFileInfo(path).size());
}

void PicManager::showFirstStandIn(qint64 byteSize)
{
    QImage reduced;
    QSize pictureSize;
    if (!CFirstPicture::instance()->standIn(m_currentPath, reduced, pictureSize))
        return;
    StartupTrace::mark("picture decoded");
    showStandIn(reduced, pictureSize, m_displayName, byteSize);
}

// A big picture decodes on the first picture's thread however it was opened:
// the view shows its reduced rows as they come and answers meanwhile.
bool PicManager::decodeAside(qint64 byteSize)
{
    CFirstPicture *first = CFirstPicture::instance();
    if (first->isDecoded(m_currentPath) || (!first->isFor(m_currentPath) && ImageCache::holdsDecoded(m_currentPath)))
        return false;
    const QSize size = uprightSize(m_currentPath);
    const QSize standIn = CFirstPicture::standInSize(displayRequest(), size);
    if (qint64(size.width()) * size.height() < CFirstPicture::asidePixels() || standIn.isEmpty())
        return false;
    if (!first->isFor(m_currentPath))
        first->start(m_currentPath, displayRequest(), Config::instance()->getAutoRotate());
    QImage canvas(standIn, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    // A decode started before this view listened (the picture named at
    // start-up) has delivered its first bands already.
    const QImage soFar = first->standInSoFar(m_currentPath);
    if (!soFar.isNull()) {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(), standIn), soFar);
    }
    showStandIn(canvas, size, m_displayName, byteSize);
    m_decodingAside = true;
    m_preReadAfterPaint = true;
    return true;
}

QSize PicManager::uprightSize(const QString &path)
{
    QImageReader reader(path);
    const bool turned =
        Config::instance()->getAutoRotate() && (reader.transformation() & QImageIOHandler::TransformationRotate90);
    return turned ? reader.size().transposed() : reader.size();
}

void PicManager::onStandInBand(const QString &path, const QImage &band, int top, const QSize &whole)
{
    if (path == m_currentPath && isShowingStandIn())
        fillStandIn(band, top, whole);
}

void PicManager::onFirstPictureDecoded(const QString &path)
{
    // Another picture may be shown by now, or this is the word of a decode
    // that was replaced: a running one reports itself.
    CFirstPicture *first = CFirstPicture::instance();
    if (path != m_currentPath || !(isShowingStandIn() || m_awaitingFirstPicture) || !first->isDecoded(path))
        return;
    m_awaitingFirstPicture = false;
    StartupTrace::mark("picture decoded");
    QImageMill image;
    QImageMill copy;
    if (first->take(path, image, copy))
        adoptDisplayCopy(image, copy);
    else if (!m_decodingAside)
        image.load(path);
    m_decodingAside = false;
    if (image.isNull())
        showTimedMessage(CKSTranslator::instance()->getString(QStringLiteral("IDS_BROWSER_LOADERROR"),
                                                              QStringLiteral("Load error")));
    setImage(image, QString(), m_displayName, QFileInfo(path).size());
    emit imageChanged(m_displayName);
}

void PicManager::readFolderList(const QString &file)
{
    const QFileInfo info(file);
    m_folder = info.absolutePath();
    if (!m_folder.endsWith(QLatin1Char('/')))
        m_folder += QLatin1Char('/');
    const QStringList filters = Config::instance()->getNameFilter().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    m_list = QDir(m_folder).entryList(filters, QDir::Files, QDir::NoSort);
    QCollator collator;
    std::sort(m_list.begin(), m_list.end(),
              [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    m_currentIndex = m_list.indexOf(info.fileName());
}

void PicManager::preReadNext()
{
    if (m_list.size() <= 1)
        return;
    int next = m_currentIndex + 1;
    if (next == m_list.size())
        next = 0;
    // A big picture decodes aside when it is shown; read ahead, it would take
    // the cores and its memory for a step that may not come.
    const QSize size = uprightSize(pathAt(next));
    if (qint64(size.width()) * size.height() >= CFirstPicture::asidePixels())
        return;
    ImageCache::preRead(pathAt(next), displayRequest());
}

void PicManager::watchFolder()
{
    if (m_folder.isEmpty())
        return;
    // One watch on the folder itself; the path with the trailing slash names
    // the same folder here.
    const QString folder = QDir(m_folder).absolutePath();
    if (QFileInfo(folder).isDir())
        m_watcher->addPath(folder);
}

void PicManager::reloadCurrent()
{
    const QString path = m_currentPath;
    m_currentPath.clear();
    openFile(path, -1);
}

void PicManager::openFiles(QStringList fileList)
{
    if (fileList.isEmpty())
        return;
    if (fileList.size() == 1) {
        openFile(fileList.first(), -1);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    unwatchAll();
    m_listMode = true;
    m_folder.clear();
    m_list = fileList;
    m_currentIndex = 0;
    loadImage(pathAt(0));
    preReadNext();
    m_watcher->addPaths(m_list);
    QApplication::restoreOverrideCursor();
}

bool PicManager::prePic()
{
    if (m_currentPath.isEmpty() || m_list.isEmpty() || !m_wrapper->ready.load())
        return false;
    emit browserBtnPressed(0);
    return true;
}

bool PicManager::nextPic()
{
    if (!m_wrapper->ready.load())
        return false;
    emit browserBtnPressed(1);
    return true;
}

void PicManager::switchAnimationState()
{
    m_wrapper->switchAnimationState();
}

void PicManager::nextAnimationFrame()
{
    m_wrapper->nextAnimationFrame();
}

void PicManager::setAnimationPaused(bool paused)
{
    m_wrapper->setAnimationPaused(paused);
}

void PicManager::updateAnimation()
{
    QImage frame = m_wrapper->currentImage().toImage();
    if (getRotation() != 0)
        frame = frame.transformed(QTransform().rotate(getRotation()), Qt::SmoothTransformation);
    if (getMirrorH() || getMirrorV())
        frame = frame.mirrored(getMirrorH(), getMirrorV());
    replaceImage(QImageMill(frame));
    update(getImageRect().toAlignedRect());
}

void PicManager::updateImage()
{
    setImage(m_wrapper->currentImage(), QString(), QString(), 0);
}

int PicManager::indexOfCurrent() const
{
    if (m_currentPath.isEmpty())
        return -1;
    for (int i = 0; i < m_list.size(); ++i) {
        if (QFileInfo(pathAt(i)).absoluteFilePath() == m_currentPath)
            return i;
    }
    return -1;
}

void PicManager::fileChanged(QString filePath)
{
    const int old = m_currentIndex;
    if (!QFileInfo::exists(filePath))
        m_list.removeAll(filePath);
    // Another listed file that changed or went away leaves the shown one shown.
    const int current = indexOfCurrent();
    if (current >= 0) {
        m_currentIndex = current;
        return;
    }
    m_currentIndex = -1;
    reselect(old);
}

void PicManager::reselect(int oldIndex)
{
    if (m_currentIndex != -1)
        return;
    if (m_list.isEmpty()) {
        m_wrapper->clear();
        setWrapper(ImageCache::getImage(QString()));
        m_currentPath.clear();
        m_displayName.clear();
        setImage(QImageMill(), QString(), QString(), 0);
        emit imageChanged(QString());
        return;
    }
    int index = oldIndex < m_list.size() ? oldIndex : m_list.size() - 1;
    if (index < 0)
        index = 0;
    m_currentIndex = index;
    loadImage(pathAt(index));
    preReadNext();
}

void PicManager::directoryChanged()
{
    const int old = m_currentIndex;
    if (m_currentPath.isEmpty())
        return;
    readFolderList(m_currentPath);
    reselect(old);
}

// The first picture of a start is painted before the next file is read ahead:
// both want the cores, and the picture is what the user waits for.
void PicManager::paintEvent(QPaintEvent *event)
{
    ImageViewer::paintEvent(event);
    // The first frame is drawn: the whole decode may have the processor.
    if (isShowingStandIn() && CFirstPicture::instance()->isFor(m_currentPath))
        CFirstPicture::instance()->allowWholeDecode();
    if (m_preReadAfterPaint && hasPicture()) {
        m_preReadAfterPaint = false;
        QTimer::singleShot(0, this, &PicManager::preReadNext);
    }
}

void PicManager::showEvent(QShowEvent *event)
{
    m_wrapper->setAnimationPaused(false);
    ImageViewer::showEvent(event);
}

void PicManager::hideEvent(QHideEvent *event)
{
    m_wrapper->setAnimationPaused(true);
    ImageViewer::hideEvent(event);
}
