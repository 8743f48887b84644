#pragma once

#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QMutex>
#include <QSet>
#include <QThreadPool>
#include <QWaitCondition>
#include <functional>

// Makes the thumbnails a listing needs next on a pool of its own, as many at
// once as the decode width, at background priority. The listing requests
// positions ahead of the one it handles and takes the results in its own order.
// Threading: one thread (the listing's) calls every method; the mutex guards
// the queued jobs and the finished results shared with the pool.
class CLookAheadDecoder
{
public:
    struct Thumbnail
    {
        QJsonObject item;
        QImage documentPage;
    };
    // Makes one item's thumbnail (the listing's hands it to a worker process
    // and waits); runs on several threads at once.
    using Make = std::function<Thumbnail(const QJsonObject &)>;

    CLookAheadDecoder(int width, Make make);
    ~CLookAheadDecoder();

    // Twice the width may be requested and not yet taken, so a pool thread
    // that is done finds the next job waiting (1 for the plain loop).
    bool hasRoom() const { return m_requested.size() < m_depth; }
    bool isRequested(int position) const { return m_requested.contains(position); }
    void request(int position, const QJsonObject &item);
    // The thumbnail of the item at position: the pool's, or made on the
    // calling thread when none was requested or its job has not started.
    Thumbnail take(int position, const QJsonObject &item);
    // Drops the jobs not yet started and waits for the running ones.
    void cancel();

private:
    class Job;

    Thumbnail make(const QJsonObject &item) const;
    bool claim(int position, const Job *job);
    void finish(int position, const Thumbnail &made);

    Make m_make;
    int m_depth;
    // Only the listing's thread: requested and not yet taken.
    QSet<int> m_requested;
    QMutex m_mutex;
    QWaitCondition m_finished;
    QHash<int, Job *> m_queued;
    QHash<int, Thumbnail> m_done;
    QThreadPool m_pool;
};
