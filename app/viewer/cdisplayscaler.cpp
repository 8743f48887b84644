/*
 * Makes and keeps box-filtered display copies of reduced pictures. copyFor looks up the kept
 * entries by the picture's cache key and exact size and moves a hit to the front; on a miss it
 * starts a job on the one-thread pool and waits up to the given time for it. A finished job is
 * taken by finish, either from copyFor after its wait or later through a queued call that also
 * emits copyReady; the job's taken flag turns the second of the two into a no-op. keep holds
 * copies of the current picture only, newest first, at most kKeptCopies of them.
 */
#include "cdisplayscaler.h"

#include <QMutex>
#include <QMutexLocker>
#include <QRunnable>
#include <QWaitCondition>
#include <cmath>

#include "imageviewer.h"

namespace {
// Copies of the current picture at the sizes of recent zooms.
const int kKeptCopies = 3;
// Four views' worth of pixels at most, whatever the zoom.
const qint64 kViewsPerCopy = 4;
}

// Shared by copyFor and the pool's task through a shared_ptr, so it outlives a reset m_job;
// finished and result are read and written under mutex, while taken is touched only in finish.
struct CDisplayScaler::Job
{
    qint64 key = 0;
    QSize size;
    qreal devicePixelRatio = 1.0;
    QImageMill source;
    QMutex mutex;
    QWaitCondition done;
    bool finished = false;
    bool taken = false;
    QImageMill result;
};

// Gives a size only for smooth drawing below one device pixel per picture pixel. Example: if
// fitScale gives 0.25 for a 4000×3000 picture on a ratio-2 screen, 0.25 × 2 = 0.5 < 1, so
// 2000×1500 goes on to the size check.
QSize DisplayRequest::copySize(const QSize &picture) const
{
    if (!smooth || picture.isEmpty() || view.isEmpty())
        return {};
    const double scale = ImageViewer::fitScale(scaleMode, view, picture);
    if (scale * devicePixelRatio >= 1.0)
        return {};
    const QSize size = CDisplayScaler::deviceSize(picture, scale, devicePixelRatio);
    // The view is multiplied by the ratio so that both sizes compared are in device pixels.
    if (!CDisplayScaler::isWorthACopy(picture, size, view * devicePixelRatio))
        return {};
    return size;
}

CDisplayScaler::CDisplayScaler(QObject *parent)
    : QObject(parent)
{
    // One copy at a time; the reduce itself spreads its rows over the cores.
    m_pool.setMaxThreadCount(1);
}

CDisplayScaler::~CDisplayScaler()
{
    m_pool.clear();
    m_pool.waitForDone();
}

QSize CDisplayScaler::deviceSize(const QSize &picture, double scale, qreal devicePixelRatio)
{
    // Rounds to the nearest pixel and keeps each side at least 1: a 10×3 picture at scale 0.1 and
    // ratio 1 gives 1×1 rather than 1×0.
    return QSize(qMax(1, int(std::lround(picture.width() * scale * devicePixelRatio))),
                 qMax(1, int(std::lround(picture.height() * scale * devicePixelRatio))));
}

bool CDisplayScaler::isWorthACopy(const QSize &picture, const QSize &size, const QSize &view)
{
    if (size.isEmpty() || size.width() >= picture.width() || size.height() >= picture.height())
        return false;
    // Example: a 1920×1080 view allows 4 × 2,073,600 = 8,294,400 pixels, so a 3000×2000 copy
    // (6,000,000) is made; the 64-bit products keep large sides from overflowing int.
    return qint64(size.width()) * size.height() <= kViewsPerCopy * qMax<qint64>(1, qint64(view.width()) * view.height());
}

QImageMill CDisplayScaler::makeCopy(const QImageMill &image, const QSize &size, qreal devicePixelRatio)
{
    if (image.isNull() || size.isEmpty())
        return {};
    QImageMill source = image;
    // The library reduces palette and one-bit pictures by picking pixels.
    if (!image.isBigImage() && (image.depth() < 8 || image.format() == QImage::Format_Indexed8)) {
        source = QImageMill(image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                           : QImage::Format_RGB32));
    }
    QSize target = size;
    QRect whole;
    QImageMill copy = source.scaleCrop(target, whole, Qt::SmoothTransformation);
    // Unshared yet, so labelling it copies nothing.
    if (!copy.isNull())
        copy.setDevicePixelRatio(devicePixelRatio);
    return copy;
}

int CDisplayScaler::indexOf(qint64 key, const QSize &size) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).key == key && m_entries.at(i).size == size)
            return i;
    }
    return -1;
}

bool CDisplayScaler::hasCopy(const QImageMill &image, const QSize &size) const
{
    return indexOf(image.cacheKey(), size) >= 0;
}

void CDisplayScaler::keep(qint64 key, const QImageMill &copy)
{
    // A null copy or one already listed is left out, so an entry never appears twice.
    if (copy.isNull() || indexOf(key, copy.size()) >= 0)
        return;
    // Copies of other pictures are of no more use.
    for (int i = m_entries.size() - 1; i >= 0; --i) {
        if (m_entries.at(i).key != key)
            m_entries.removeAt(i);
    }
    // Newest goes first and the oldest falls off past kKeptCopies: zooming through four sizes
    // keeps the last three.
    m_entries.prepend(Entry{key, copy.size(), copy});
    while (m_entries.size() > kKeptCopies)
        m_entries.removeLast();
}

void CDisplayScaler::adopt(const QImageMill &image, const QImageMill &copy)
{
    if (image.isNull())
        return;
    // Marking the picture current before keep drops copies of the previous picture, and finish
    // will drop a job still running for it.
    m_currentKey = image.cacheKey();
    keep(m_currentKey, copy);
}

QImageMill CDisplayScaler::copyFor(const QImageMill &image, const QSize &size, qreal devicePixelRatio,
                                   int waitMsec)
{
    const qint64 key = image.cacheKey();
    // Marks this picture current, so a job for an earlier picture that finishes later is thrown
    // away in finish.
    m_currentKey = key;
    const int index = indexOf(key, size);
    if (index >= 0) {
        // A hit moves to the front, so removeLast in keep drops the least recently used copy.
        m_entries.move(index, 0);
        return m_entries.first().copy;
    }
    // A paint while the copy is on its way draws the quick way without waiting again.
    if (m_job && m_job->key == key && m_job->size == size)
        return {};
    start(image, size, devicePixelRatio);
    // A local reference keeps the job alive after finish resets m_job.
    const std::shared_ptr<Job> job = m_job;
    {
        QMutexLocker locker(&job->mutex);
        // A zero waitMsec never waits; a wait that times out leaves finished false and this paint
        // draws without a copy.
        if (!job->finished && waitMsec > 0)
            job->done.wait(&job->mutex, ulong(waitMsec));
        if (!job->finished)
            return {};
    }
    // No copyReady here: the caller gets the copy directly, and the queued finish that follows
    // finds taken set.
    finish(job, false);
    // keep prepends, so a kept result is first; it is missing when finish dropped it as null.
    return indexOf(key, size) >= 0 ? m_entries.first().copy : QImageMill();
}

void CDisplayScaler::start(const QImageMill &image, const QSize &size, qreal devicePixelRatio)
{
    // A copy for a size or picture no longer shown is not worth starting.
    m_pool.clear();
    // A running job is not stopped by clear: its result still arrives through finish and is kept
    // if its picture is still current.
    auto job = std::make_shared<Job>();
    job->key = image.cacheKey();
    job->size = size;
    job->devicePixelRatio = devicePixelRatio;
    job->source = image;
    m_job = job;
    m_pool.start(QRunnable::create([this, job] {
        QImageMill copy = makeCopy(job->source, job->size, job->devicePixelRatio);
        {
            QMutexLocker locker(&job->mutex);
            job->result = copy;
            // The job drops its hold on the source picture as soon as the copy is made.
            job->source = QImageMill();
            job->finished = true;
        }
        job->done.wakeAll();
        // Queued to this object, so finish runs on its thread, after the wait in copyFor may
        // already have taken the result.
        QMetaObject::invokeMethod(this, [this, job] { finish(job, true); }, Qt::QueuedConnection);
    }));
}

void CDisplayScaler::finish(const std::shared_ptr<Job> &job, bool notify)
{
    if (job->taken)
        return;
    job->taken = true;
    // Only the job still current is forgotten; an older job finishing leaves a newer m_job in
    // place.
    if (m_job == job)
        m_job.reset();
    QImageMill copy;
    {
        QMutexLocker locker(&job->mutex);
        copy = job->result;
        job->result = QImageMill();
    }
    // A copy of a picture that is no longer shown would push out the current ones.
    if (job->key != m_currentKey || copy.isNull())
        return;
    keep(job->key, copy);
    if (notify)
        emit copyReady();
}
