#include "cfirstpicture.h"

#include <QFileInfo>
#include <QImageReader>

#include "cthreadpriority.h"
#include "imagewrapper.h"

CFirstPicture *CFirstPicture::instance()
{
    static CFirstPicture first;
    return &first;
}

void CFirstPicture::start(const QString &path, const DisplayRequest &display, bool autoRotate)
{
    discard();
    m_path = QFileInfo(path).absoluteFilePath();
    m_wrapper = new ImageWrapper;
    m_standInFinished = false;
    ImageWrapper *wrapper = m_wrapper;
    const QString absolutePath = m_path;
    // A thread of its own: after a stand-in it lowers itself for good, so
    // that the whole decode yields to drawing the first frame. Once the
    // wrapper is ready it may be gone: nothing after load() touches it.
    m_thread = std::thread([this, wrapper, path, absolutePath, display, autoRotate] {
        // Without a stand-in the whole picture is the first frame: no lowering then.
        if (decodeStandIn(path, display, autoRotate))
            CThreadPriority::lowerCurrentThread();
        wrapper->load(path, false, display, autoRotate);
        emit decoded(absolutePath);
    });
}

// Only JPEG reduces in the decoder (DCT scaling): others would decode whole
// twice. The reader is asked for the copy's size before its own turn.
bool CFirstPicture::decodeStandIn(const QString &path, const DisplayRequest &display, bool autoRotate)
{
    QImage reduced;
    QSize pictureSize;
    QImageReader reader(path);
    if (reader.format() == "jpeg") {
        reader.setAutoTransform(autoRotate);
        const bool turned = autoRotate && (reader.transformation() & QImageIOHandler::TransformationRotate90);
        pictureSize = turned ? reader.size().transposed() : reader.size();
        const QSize copy = display.copySize(pictureSize);
        if (copy.isValid()) {
            reader.setScaledSize(turned ? copy.transposed() : copy);
            reduced = reader.read();
        }
    }
    QMutexLocker lock(&m_mutex);
    m_standIn = reduced;
    m_pictureSize = pictureSize;
    m_standInFinished = true;
    m_standInDone.wakeAll();
    return !reduced.isNull();
}

bool CFirstPicture::isDecoded(const QString &path) const
{
    return m_wrapper && m_path == QFileInfo(path).absoluteFilePath() && m_wrapper->ready.load();
}

bool CFirstPicture::standIn(const QString &path, QImage &reduced, QSize &pictureSize)
{
    if (!m_wrapper || m_path != QFileInfo(path).absoluteFilePath())
        return false;
    QMutexLocker lock(&m_mutex);
    while (!m_standInFinished)
        m_standInDone.wait(&m_mutex);
    if (m_standIn.isNull())
        return false;
    reduced = m_standIn;
    pictureSize = m_pictureSize;
    return true;
}

bool CFirstPicture::take(const QString &path, QImageMill &image, QImageMill &displayCopy)
{
    if (!m_wrapper || m_path != QFileInfo(path).absoluteFilePath())
        return false;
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
    m_thread.join();
    delete m_wrapper;
    m_wrapper = nullptr;
    m_path.clear();
    QMutexLocker lock(&m_mutex);
    m_standIn = QImage();
}
