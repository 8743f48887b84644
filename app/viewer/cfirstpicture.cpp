#include "cfirstpicture.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include "cstandinbands.h"
#include "cthreadpriority.h"
#include "imageviewer.h"
#include "imagewrapper.h"

namespace {
// About 200 ms of whole decode here: from this size a decode on the
// user-interface thread would be felt as a frozen window.
qint64 g_asidePixels = 40000000;
// Longest the whole decode waits for the stand-in to be painted: a window
// not shown yet (or never) must not keep the picture from its view.
constexpr unsigned long kWholeDecodeWaitMs = 1000;
} // namespace

CFirstPicture *CFirstPicture::instance()
{
    static CFirstPicture first;
    return &first;
}

CFirstPicture::~CFirstPicture()
{
    discard();
}

qint64 CFirstPicture::asidePixels()
{
    return g_asidePixels;
}

void CFirstPicture::setAsidePixels(qint64 pixels)
{
    g_asidePixels = pixels;
}

QSize CFirstPicture::standInSize(const DisplayRequest &display, const QSize &pictureSize)
{
    const QSize copy = display.copySize(pictureSize);
    if (copy.isValid() || pictureSize.isEmpty() || display.view.isEmpty())
        return copy;
    const double scale = ImageViewer::fitScale(display.scaleMode, display.view, pictureSize);
    if (scale * display.devicePixelRatio >= 1.0)
        return {};
    return CDisplayScaler::deviceSize(pictureSize, scale, display.devicePixelRatio);
}

void CFirstPicture::start(const QString &path, const DisplayRequest &display, bool autoRotate)
{
    discard();
    m_path = QFileInfo(path).absoluteFilePath();
    m_wrapper = new ImageWrapper;
    m_wrapper->setRowObserver(&CFirstPicture::onRows, this);
    m_standInFinished = false;
    m_wholeDecodeAllowed = false;
    ImageWrapper *wrapper = m_wrapper;
    const QString absolutePath = m_path;
    // A thread of its own: after a stand-in it waits for that to be painted
    // and lowers itself for good, so that the whole decode yields to drawing.
    // Once the wrapper is ready it may be gone: nothing after load() touches it.
    m_thread = std::thread([this, wrapper, path, absolutePath, display, autoRotate] {
        // Without a stand-in the whole picture is the first frame: no waiting then.
        const bool reduced = decodeStandIn(path, display, autoRotate);
        emit standInFinished(absolutePath);
        if (reduced) {
            waitForWholeDecode();
            CThreadPriority::lowerCurrentThread();
        }
        wrapper->load(path, false, display, autoRotate);
        m_bands.reset();
        emit decoded(absolutePath);
    });
}

// Only JPEG reduces in the decoder (DCT scaling): others would decode whole
// twice. The reader is asked for the copy's size before its own turn. Bands
// follow the decoder's rows only for a picture shown as it is stored.
bool CFirstPicture::decodeStandIn(const QString &path, const DisplayRequest &display, bool autoRotate)
{
    QImageMill reduced;
    QImageReader reader(path);
    reader.setAutoTransform(autoRotate);
    const bool turned = autoRotate && (reader.transformation() & QImageIOHandler::TransformationRotate90);
    const bool upright = !autoRotate || reader.transformation() == QImageIOHandler::TransformationNone;
    const QSize pictureSize = turned ? reader.size().transposed() : reader.size();
    m_aside = qint64(pictureSize.width()) * pictureSize.height() >= g_asidePixels;
    if (m_aside && upright)
        startBands(standInSize(display, pictureSize));
    const QSize copy = display.copySize(pictureSize);
    if (reader.format() == "jpeg" && copy.isValid()) {
        reader.setScaledSize(turned ? copy.transposed() : copy);
        reduced.setCallback(&CFirstPicture::onRows, this);
        reader.read(&reduced);
        reduced.setCallback(nullptr, nullptr);
    }
    if (!reduced.isNull()) {
        m_bands.reset();
        if (m_aside)
            emit standInBand(m_path, reduced, 0, reduced.size());
    }
    QMutexLocker lock(&m_mutex);
    if (!reduced.isNull())
        m_standInSoFar = QImage();
    m_standIn = reduced;
    m_pictureSize = pictureSize;
    m_standInFinished = true;
    return !reduced.isNull();
}

void CFirstPicture::waitForWholeDecode()
{
    QMutexLocker lock(&m_mutex);
    if (!m_wholeDecodeAllowed && !m_cancel.load())
        m_wholeAllowed.wait(&m_mutex, kWholeDecodeWaitMs);
}

void CFirstPicture::allowWholeDecode()
{
    QMutexLocker lock(&m_mutex);
    m_wholeDecodeAllowed = true;
    m_wholeAllowed.wakeAll();
}

void CFirstPicture::startBands(const QSize &size)
{
    if (size.isEmpty())
        return;
    m_bandPercent = -1;
    m_bands.reset(
        new CStandInBands(size, [this, size](const QImage &band, int top) { deliverBand(band, top, size); }));
}

void CFirstPicture::deliverBand(const QImage &band, int top, const QSize &whole)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_standInSoFar.size() != whole) {
            m_standInSoFar = QImage(whole, QImage::Format_ARGB32_Premultiplied);
            m_standInSoFar.fill(Qt::transparent);
        }
        QPainter painter(&m_standInSoFar);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, top, band);
    }
    emit standInBand(m_path, band, top, whole);
}

bool CFirstPicture::onRows(void *self, int percent, void *image)
{
    auto *first = static_cast<CFirstPicture *>(self);
    if (first->m_cancel.load(std::memory_order_relaxed))
        return false;
    if (first->m_bands && percent != first->m_bandPercent) {
        first->m_bandPercent = percent;
        const QImageMill &rows = *static_cast<const QImageMill *>(image);
        first->m_bands->advance(rows, int(qint64(percent) * rows.height() / 100));
    }
    return true;
}

bool CFirstPicture::isFor(const QString &path) const
{
    return m_wrapper && m_path == QFileInfo(path).absoluteFilePath();
}

bool CFirstPicture::isDecoded(const QString &path) const
{
    return isFor(path) && m_wrapper->ready.load();
}

bool CFirstPicture::isStandInFinished(const QString &path) const
{
    if (!isFor(path))
        return false;
    QMutexLocker lock(&m_mutex);
    return m_standInFinished;
}

bool CFirstPicture::standIn(const QString &path, QImage &reduced, QSize &pictureSize) const
{
    if (!isFor(path))
        return false;
    QMutexLocker lock(&m_mutex);
    if (!m_standInFinished || m_standIn.isNull())
        return false;
    reduced = m_standIn;
    pictureSize = m_pictureSize;
    return true;
}

QImage CFirstPicture::standInSoFar(const QString &path) const
{
    if (!isFor(path))
        return QImage();
    QMutexLocker lock(&m_mutex);
    return m_standInFinished && !m_standIn.isNull() ? m_standIn : m_standInSoFar;
}

bool CFirstPicture::take(const QString &path, QImageMill &image, QImageMill &displayCopy)
{
    if (!isFor(path))
        return false;
    allowWholeDecode();
    m_wrapper->waitUntilReady();
    if (m_wrapper->loadedImage().isNull())
        return false;
    image = m_wrapper->loadedImage();
    displayCopy = m_wrapper->displayCopy();
    discard();
    return true;
}

void CFirstPicture::discard()
{
    if (!m_wrapper)
        return;
    m_cancel.store(true);
    allowWholeDecode();
    m_thread.join();
    m_cancel.store(false);
    delete m_wrapper;
    m_wrapper = nullptr;
    m_path.clear();
    QMutexLocker lock(&m_mutex);
    m_standIn = QImage();
    m_standInSoFar = QImage();
}
