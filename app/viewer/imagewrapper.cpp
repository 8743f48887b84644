/*
 * Decodes one picture file and keeps what animates it. load() resets the state, probes the file
 * with a QImageReader, and tries the animated road first: a renderer for an animated SVG, or a
 * QMovie for a multi-frame format. Without one it decodes a still, either through QImageMill's own
 * load or, for ICO, the widest frame, and then deletes any animation object it did not use.
 * m_sameAsLoad marks a picture equal to the plain load, which loadedImage() and displayCopy() then
 * hand over. The getters return null until the ready flag is set, and clear() disconnects the
 * animation objects and deletes them on their own thread.
 */
#include "imagewrapper.h"

#include <QImageReader>
#include <QMovie>
#include <QPainter>
#include <QSvgRenderer>
#include <QThread>

#include "imageinfo.h"

ImageWrapper::ImageWrapper(QObject *parent)
    : QObject(parent)
{ }

ImageWrapper::~ImageWrapper()
{
    // Disconnects and deletes any movie or renderer the last load() kept.
    clear();
}

// Animation objects are made on a pool thread; they run their timers on the
// wrapper's own thread and are deleted there.
void ImageWrapper::adoptAnimation(QObject *object)
{
    if (object->thread() != thread())
        object->moveToThread(thread());
}

void ImageWrapper::clear()
{
    // Every receiver of both signals is cut off, so a viewer connected while an earlier picture
    // was loaded gets no updates from a cleared wrapper.
    disconnect(this, &ImageWrapper::animationUpdated, nullptr, nullptr);
    disconnect(this, &ImageWrapper::frameUpdated, nullptr, nullptr);
    if (m_movie) {
        m_movie->disconnect(this);
        // An adopted object belongs to the wrapper's thread; from any other thread it is deleted
        // later by that thread's event loop instead.
        if (QThread::currentThread() == m_movie->thread())
            delete m_movie;
        else
            m_movie->deleteLater();
        m_movie = nullptr;
    }
    if (m_svgRenderer) {
        m_svgRenderer->disconnect(this);
        if (QThread::currentThread() == m_svgRenderer->thread())
            delete m_svgRenderer;
        else
            m_svgRenderer->deleteLater();
        m_svgRenderer = nullptr;
    }
}

void ImageWrapper::setRowObserver(QImageMill::ProgressCallback observer, void *userData)
{
    m_rowObserver = observer;
    m_rowObserverData = userData;
}

void ImageWrapper::load(const QString &path, bool preReading, const DisplayRequest &display, bool autoRotate)
{
    Q_UNUSED(preReading)
    if (path.isEmpty())
        return;
    // Runs before any new state is set, so a frameChanged from the previous movie cannot reach the
    // new picture.
    clear();
    m_path = path;
    m_infoText.clear();
    m_kinds = 0;
    m_sameAsLoad = false;
    m_image = QImageMill();
    m_displayCopy = QImageMill();
    m_icoIndex = 0;

    // The format is judged from content, so a file with a wrong extension still decodes; the
    // auto-transform setting holds for this reader's own reads, as in the ICO road.
    QImageReader reader(path, QByteArray());
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    m_format = QString::fromLatin1(reader.format());
    m_frameCount = reader.imageCount();

    decodeAnimation(reader);
    // The still decode only runs when no animation kind was set.
    if (!m_kinds)
        decodeStill(reader, autoRotate);
    // A non-animated SVG leaves a renderer behind and an invalid file leaves a movie; both are
    // deleted here.
    dropUnusedAnimation();
    // A failed decode also clears m_sameAsLoad, so loadedImage() and displayCopy() answer null.
    if (m_image.isNull()) {
        m_format.clear();
        m_frameCount = 0;
        m_sameAsLoad = false;
    }
    // Made here so that stepping to a pre-read picture shows it smooth at once.
    if (m_sameAsLoad)
        m_displayCopy = CDisplayScaler::makeCopy(m_image, display.copySize(m_image.size()), display.devicePixelRatio);
    markReady();
}

// Animated SVG, and pictures of more than one frame in a format that animates.
void ImageWrapper::decodeAnimation(QImageReader &reader)
{
    if (m_format == QLatin1String("svg")) {
        m_svgRenderer = new QSvgRenderer(m_path);
        if (m_svgRenderer->animated()) {
            m_kinds |= SvgKind;
            // The first frame is drawn at the SVG's default size, and updateSvgImage() keeps that
            // size for later frames.
            QImage image(m_svgRenderer->defaultSize(), QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            m_svgRenderer->render(&painter);
            painter.end();
            m_image = image;
            adoptAnimation(m_svgRenderer);
            connect(m_svgRenderer, &QSvgRenderer::repaintNeeded, this, &ImageWrapper::updateSvgImage);
        }
    }
    // GIF and MNG, and through the toolkit's plug-ins animated WebP, AVIF and JPEG XL.
    if (m_frameCount != 1 && reader.supportsAnimation()) {
        m_movie = new QMovie(m_path, reader.format());
        if (m_movie->isValid()) {
            m_kinds |= MovieKind;
            // Jumping to frame 0 gives currentImage() a picture before the movie has started.
            if (m_movie->jumpToFrame(0))
                m_image = m_movie->currentImage();
            adoptAnimation(m_movie);
            connect(m_movie, &QMovie::frameChanged, this, &ImageWrapper::animationUpdated);
            // The start is queued, so it runs in the event loop of the wrapper's thread after the
            // move, not on the pool thread.
            QMetaObject::invokeMethod(m_movie, "start", Qt::QueuedConnection);
        }
    }
}

// Only objects that were never adopted are deleted here: those still belong to the calling thread,
// so a direct delete is used.
void ImageWrapper::dropUnusedAnimation()
{
    if (!(m_kinds & MovieKind) && m_movie) {
        delete m_movie;
        m_movie = nullptr;
    }
    if (!(m_kinds & SvgKind) && m_svgRenderer) {
        delete m_svgRenderer;
        m_svgRenderer = nullptr;
    }
}

void ImageWrapper::decodeStill(QImageReader &reader, bool autoRotate)
{
    // An ICO takes the widest frame and keeps m_sameAsLoad false.
    if (m_format == QLatin1String("ico")) {
        chooseIcoFrame(reader);
        QImage image;
        if (reader.read(&image))
            m_image = image;
        return;
    }
    // The same decoder and normalisation as the picture manager's own load,
    // so that a pre-read picture can be shown as it is. That load already
    // honours the orientation tag.
    QImageMill image;
    // The observer is set for this decode only and then removed.
    image.setCallback(m_rowObserver, m_rowObserverData);
    const bool loaded = image.load(m_path);
    image.setCallback(nullptr, nullptr);
    if (!loaded)
        return;
    m_image = image;
    m_sameAsLoad = true;

    // Only a decoder that ignored the tag leaves the turn to us, so a JPEG is
    // never turned twice.
    const QString lower = m_format.toLower();
    // Stops here if rotation is off or the file is not a JPEG.
    if (!autoRotate || (lower != QLatin1String("jpg") && lower != QLatin1String("jpeg")))
        return;
    // A transformation reported by the reader means the decoder turned the picture itself.
    if (reader.transformation() != QImageIOHandler::TransformationNone)
        return;
    if (!m_exifReader.readJpegInfo(m_path) || !m_exifReader.hasExif())
        return;
    const int orientation = m_exifReader.getInfo().orientation;
    if (orientation >= 2 && orientation <= 8) {
        applyOrientation(orientation);
        // After its own turn the picture no longer matches the plain load.
        m_sameAsLoad = false;
    }
}

// Ties keep the earlier frame; for example, widths 16, 48, 32, 48 give index 1. The reader is then
// put back on that frame for the read in decodeStill().
void ImageWrapper::chooseIcoFrame(QImageReader &reader)
{
    QImage image;
    if (!reader.read(&image))
        return;
    int widest = image.width();
    int index = 0;
    for (int next = 1; reader.jumpToImage(next); ++next) {
        if (!reader.read(&image))
            break;
        if (image.width() > widest) {
            widest = image.width();
            index = next;
        }
    }
    m_icoIndex = index;
    reader.jumpToImage(index);
}

// Through the library's own turns: a big picture keeps its pixels in row
// blocks, which QImage would never see.
void ImageWrapper::applyOrientation(int orientation)
{
    // For example, 6 is a 90 turn alone, 5 mirrors horizontally and then turns 90, 4 only mirrors
    // vertically, and 8 turns -90.
    const bool mirrorH = orientation == 2 || orientation == 5;
    const bool mirrorV = orientation == 4 || orientation == 7;
    int turn = 0;
    if (orientation == 3)
        turn = 180;
    else if (orientation >= 5 && orientation <= 7)
        turn = 90;
    else if (orientation == 8)
        turn = -90;
    QImageMill image = m_image;
    if (mirrorH || mirrorV)
        image = image.mirrored(mirrorH, mirrorV);
    if (turn != 0 && !image.isNull())
        image = image.rotated(turn, 0);
    // If a step fails, the picture stays as it was.
    if (!image.isNull())
        m_image = image;
}

QImageMill ImageWrapper::currentImage() const
{
    // Returns null until ready is set and key is nonzero.
    if (!ready.load(std::memory_order_acquire) || key == 0)
        return QImageMill();
    // A movie serves its live frame rather than the first frame kept at load.
    if ((m_kinds & MovieKind) && m_movie)
        return QImageMill(m_movie->currentImage());
    return m_image;
}

QImageMill ImageWrapper::loadedImage() const
{
    if (!ready.load(std::memory_order_acquire) || !m_sameAsLoad)
        return QImageMill();
    return m_image;
}

QImageMill ImageWrapper::displayCopy() const
{
    if (!ready.load(std::memory_order_acquire) || !m_sameAsLoad)
        return QImageMill();
    return m_displayCopy;
}

QString ImageWrapper::infoText()
{
    // Built once and cached; nextAnimationFrame() clears it when the frame changes.
    if (m_infoText.isEmpty())
        m_infoText = ImageInfo::infoText(m_path, m_image, m_format, m_frameCount, m_exifReader);
    return m_infoText;
}

void ImageWrapper::switchAnimationState()
{
    if (!m_movie)
        return;
    // A movie that is not running is left alone.
    if (m_movie->state() == QMovie::Running)
        m_movie->setPaused(true);
    else if (m_movie->state() == QMovie::Paused)
        m_movie->setPaused(false);
}

void ImageWrapper::setAnimationPaused(bool paused)
{
    if (m_movie)
        m_movie->setPaused(paused);
}

void ImageWrapper::nextAnimationFrame()
{
    if (m_movie) {
        // A running movie steps one frame; a paused one resumes instead of stepping.
        if (m_movie->state() == QMovie::Running)
            m_movie->jumpToNextFrame();
        else if (m_movie->state() == QMovie::Paused)
            m_movie->setPaused(false);
        return;
    }
    if (m_format != QLatin1String("ico") || m_frameCount <= 1)
        return;
    QImageReader reader(m_path, QByteArray());
    reader.setDecideFormatFromContent(true);
    // The index wraps around: with three frames, index 2 goes to 0.
    m_icoIndex = m_icoIndex + 1 < reader.imageCount() ? m_icoIndex + 1 : 0;
    if (!reader.jumpToImage(m_icoIndex)) {
        m_icoIndex = 0;
        reader.jumpToImage(0);
    }
    QImage image;
    if (reader.read(&image)) {
        m_image = image;
        m_infoText.clear();
        emit frameUpdated();
    }
}

void ImageWrapper::updateSvgImage()
{
    if (!m_svgRenderer)
        return;
    // Redrawn at the size of the current picture, so every frame keeps the first frame's size.
    QImage image(m_image.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    m_svgRenderer->render(&painter);
    painter.end();
    m_image = image;
    emit animationUpdated();
}
