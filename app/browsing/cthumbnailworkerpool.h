#pragma once

#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QString>
#include <memory>
#include <vector>

class CThumbnailWorkerProcess;

// Worker processes that decode thumbnails, so a decoder that crashes, hangs
// or runs out of memory on a file nobody chose to open costs that file's
// thumbnail and not the program. Each worker gets up to kQueuedPerWorker
// requests before another is started (one per core at most): a worker then
// finds its next job waiting when it has answered one, while the thread that
// asked turns the reply into a thumbnail.
// CFolderListings owns one pool and hands it to every listing it starts: the
// processes outlive a listing, so stepping through folders starts none anew,
// and a folder whose thumbnails all come from the cache starts none at all.
// A listing starts the workers it will need before its first request, and
// workers left idle are ended on request (CFolderListings asks after a while)
// so their memory goes back.
// Threading: make(), prestart() and endIdleWorkers() from any number of
// threads at once; m_mutex guards the workers, the order of requests sent to
// them, the count of requests in flight and the table of jobs in flight.
class CThumbnailWorkerPool
{
public:
    // A worker's address space: the largest picture decoded whole (150
    // megapixels of 8 bytes, with its reduced copy) and the program's own
    // mappings fit; a decode that asks for more is hostile or broken.
    static constexpr qint64 kMemoryLimit = qint64(3) << 30;
    // How long a worker may use no processor time before it counts as
    // stalled: a starved one on a loaded machine still gets some now and then.
    static constexpr int kTimeoutMs = 60 * 1000;
    // Requests queued on a worker before another one starts.
    static constexpr int kQueuedPerWorker = 2;
    struct Limits
    {
        qint64 memoryBytes;
        int timeoutMs;
        // Worker processes at once; 0 for one per core.
        int workers;
    };

    // program: the lumivue executable that serves in worker mode.
    explicit CThumbnailWorkerPool(const QString &program = defaultProgram(),
                                  Limits limits = {kMemoryLimit, kTimeoutMs, 0});
    ~CThumbnailWorkerPool();

    // The program's own executable, from its own folder.
    static QString defaultProgram();

    // As CThumbnailMaker::make, through a worker; the item stays unchecked
    // when the worker fails on it, and that worker is replaced. A request
    // queued behind the one that ended a worker goes to another.
    void make(QJsonObject &item, const QString &appDataPath, QImage *documentPage);
    // Starts the workers `jobs` decodes will use (as many as the requests
    // would start), so they are ready when the first request comes.
    void prestart(int jobs);
    // Ends the workers when no request is in flight; true when none is left.
    bool endIdleWorkers();
    // The processes of the live workers (for tests).
    QList<qint64> workerPids();
    // The process decoding file now, 0 when none (for tests that end a worker
    // in the middle of a decode).
    qint64 workerDecoding(const QString &file);
    // Ends the decodes in flight, which then cost their thumbnails: the
    // listings that wait for them are stopping and need not wait for a stall.
    void endDecodes();

private:
    // Sends the request to the worker with the fewest queued; null when no
    // worker can be started.
    std::shared_ptr<CThumbnailWorkerProcess> send(const QByteArray &request, qint64 *turn);
    std::shared_ptr<CThumbnailWorkerProcess> leastQueued(bool fresh);
    void forget(const std::shared_ptr<CThumbnailWorkerProcess> &worker);
    void setDecoding(const QString &file, qint64 pid);
    void countInFlight(int change);
    // With the mutex held.
    std::shared_ptr<CThumbnailWorkerProcess> startWorker();
    void removeDead();

    QString m_program;
    Limits m_limits;
    QMutex m_mutex;
    int m_maxWorkers;
    std::vector<std::shared_ptr<CThumbnailWorkerProcess>> m_workers;
    int m_inFlight = 0;
    QHash<QString, qint64> m_decoding;
};
