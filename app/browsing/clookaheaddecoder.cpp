/*
 * Each requested position becomes a Job on the private pool, and take collects that job's result
 * or, when the job has not started, makes the thumbnail on the calling thread instead. A job and
 * take compete for a position by removing its m_queued entry under the mutex, and only the one
 * that removes it makes the thumbnail.
 */
#include "clookaheaddecoder.h"

#include <QRunnable>

#include "cthreadpriority.h"

class CLookAheadDecoder::Job : public QRunnable
{
public:
    Job(CLookAheadDecoder *decoder, int position, const QJsonObject &item)
        : m_decoder(decoder)
        , m_position(position)
        , m_item(item)
    {
    }

    void run() override
    {
        // The listing may have made it itself meanwhile.
        if (m_decoder->claim(m_position, this))
            m_decoder->finish(m_position, m_decoder->make(m_item));
    }

private:
    CLookAheadDecoder *m_decoder;
    int m_position;
    QJsonObject m_item;
};

CLookAheadDecoder::CLookAheadDecoder(int width, Make make)
    : m_make(std::move(make))
    , m_depth(width <= 1 ? 1 : 2 * width)
{
    m_pool.setMaxThreadCount(qMax(1, width));
}

CLookAheadDecoder::~CLookAheadDecoder()
{
    cancel();
}

CLookAheadDecoder::Thumbnail CLookAheadDecoder::make(const QJsonObject &item) const
{
    CThreadPriority::lowerCurrentThread();
    return m_make(item);
}

void CLookAheadDecoder::request(int position, const QJsonObject &item)
{
    m_requested.insert(position);
    auto *job = new Job(this, position, item);
    // The job enters m_queued under the lock before the pool can run it, so its claim cannot miss
    // its own entry.
    QMutexLocker locker(&m_mutex);
    m_queued.insert(position, job);
    m_pool.start(job);
}

CLookAheadDecoder::Thumbnail CLookAheadDecoder::take(int position, const QJsonObject &item)
{
    if (!m_requested.remove(position))
        return make(item);
    QMutexLocker locker(&m_mutex);
    // Taking the entry makes a job that a pool thread already dequeued lose its claim and do
    // nothing; a successful tryTake returns the job's ownership from the pool, hence the delete.
    if (Job *job = m_queued.take(position)) {
        // Still waiting for a pool thread: this thread is free now, the pool's are not.
        if (m_pool.tryTake(job))
            delete job;
        locker.unlock();
        return make(item);
    }
    while (!m_done.contains(position))
        m_finished.wait(&m_mutex);
    return m_done.take(position);
}

void CLookAheadDecoder::cancel()
{
    {
        QMutexLocker locker(&m_mutex);
        m_queued.clear();
        m_pool.clear();
    }
    // This waits outside the lock, because running jobs need the mutex to finish.
    m_pool.waitForDone();
    m_requested.clear();
    m_done.clear();
}

bool CLookAheadDecoder::claim(int position, const Job *job)
{
    QMutexLocker locker(&m_mutex);
    if (m_queued.value(position) != job)
        return false;
    m_queued.remove(position);
    return true;
}

void CLookAheadDecoder::finish(int position, const Thumbnail &made)
{
    QMutexLocker locker(&m_mutex);
    m_done.insert(position, made);
    m_finished.wakeAll();
}
