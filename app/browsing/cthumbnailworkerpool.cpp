#include "cthumbnailworkerpool.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <csignal>

#include "browsinglog.h"
#include "cthumbnailmaker.h"
#include "cthumbnailworkerprocess.h"
#include "cthumbnailworkerprotocol.h"
#include "shell/kslog.h"

CThumbnailWorkerPool::CThumbnailWorkerPool(const QString &program, Limits limits)
    : m_program(program)
    , m_limits(limits)
    , m_maxWorkers(limits.workers > 0 ? limits.workers : qMax(1, QThread::idealThreadCount()))
{ }

CThumbnailWorkerPool::~CThumbnailWorkerPool() = default;

QString CThumbnailWorkerPool::defaultProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/lumivue");
}

void CThumbnailWorkerPool::make(QJsonObject &item, const QString &appDataPath, QImage *documentPage)
{
    const QString file = item.value("imgfile").toString();
    const QByteArray request = CThumbnailWorkerProtocol::request(file, appDataPath);
    CThumbnailWorkerProtocol::Reply reply;
    bool answered = false;
    countInFlight(1);
    // A second try only for a request its worker never served.
    for (int attempt = 0; attempt < 2; ++attempt) {
        qint64 turn = -1;
        const std::shared_ptr<CThumbnailWorkerProcess> worker = send(request, &turn);
        if (!worker)
            break;
        if (!worker->awaitTurn(turn)) {
            forget(worker);
            continue;
        }
        QByteArray body;
        setDecoding(file, worker->pid());
        answered = worker->receive(m_limits.timeoutMs, &body) && CThumbnailWorkerProtocol::parseReply(body, &reply);
        setDecoding(file, 0);
        // A worker that answered out of bounds may be under a file's control: it goes.
        if (answered) {
            worker->passTurn();
        } else {
            worker->end();
            forget(worker);
        }
        break;
    }
    countInFlight(-1);
    if (!answered) {
        KSLog::write("Thumbnail worker failed, can't process the file: " + file);
        return;
    }
    if (reply.hasSize) {
        item["w"] = reply.width;
        item["h"] = reply.height;
    }
    if (documentPage && CThumbnailMaker::isDocument(QFileInfo(file).suffix().toLower()))
        *documentPage = reply.documentPage;
    CThumbnailMaker::finish(item, reply.outcome, reply.picture);
}

void CThumbnailWorkerPool::prestart(int jobs)
{
    QMutexLocker locker(&m_mutex);
    removeDead();
    const int wanted = qMin(m_maxWorkers, (jobs + kQueuedPerWorker - 1) / kQueuedPerWorker);
    while (int(m_workers.size()) < wanted) {
        if (!startWorker())
            break;
    }
}

bool CThumbnailWorkerPool::endIdleWorkers()
{
    std::vector<std::shared_ptr<CThumbnailWorkerProcess>> ending;
    {
        QMutexLocker locker(&m_mutex);
        if (m_inFlight == 0)
            ending.swap(m_workers);
    }
    // Killed and reaped here, outside the lock: an idle worker holds nothing.
    const bool ended = !ending.empty();
    ending.clear();
    if (ended)
        qCDebug(lcBrowsing) << "idle thumbnail workers ended";
    QMutexLocker locker(&m_mutex);
    return m_workers.empty();
}

QList<qint64> CThumbnailWorkerPool::workerPids()
{
    QMutexLocker locker(&m_mutex);
    removeDead();
    QList<qint64> pids;
    for (const std::shared_ptr<CThumbnailWorkerProcess> &worker : m_workers)
        pids.append(worker->pid());
    return pids;
}

qint64 CThumbnailWorkerPool::workerDecoding(const QString &file)
{
    QMutexLocker locker(&m_mutex);
    return m_decoding.value(file);
}

void CThumbnailWorkerPool::endDecodes()
{
    QMutexLocker locker(&m_mutex);
    // A worker in the table is held by the thread reading its reply: its pid
    // is not reaped, and so not reused, before.
    for (const qint64 pid : qAsConst(m_decoding))
        kill(pid_t(pid), SIGKILL);
}

std::shared_ptr<CThumbnailWorkerProcess> CThumbnailWorkerPool::send(const QByteArray &request, qint64 *turn)
{
    QMutexLocker locker(&m_mutex);
    // A worker that cannot take the request has died: the next one is tried,
    // a new one at most once.
    for (int tries = 0; tries <= m_maxWorkers; ++tries) {
        const std::shared_ptr<CThumbnailWorkerProcess> worker = leastQueued(tries == m_maxWorkers);
        if (!worker)
            break;
        // Sent while the mutex is held, so the next caller sees it queued.
        *turn = worker->send(request);
        if (*turn >= 0)
            return worker;
        m_workers.erase(std::remove(m_workers.begin(), m_workers.end(), worker), m_workers.end());
    }
    return nullptr;
}

// The live worker with the fewest requests queued; a new one when all have
// their share and there is room (or when asked to).
std::shared_ptr<CThumbnailWorkerProcess> CThumbnailWorkerPool::leastQueued(bool fresh)
{
    removeDead();
    std::shared_ptr<CThumbnailWorkerProcess> least;
    for (const std::shared_ptr<CThumbnailWorkerProcess> &worker : m_workers) {
        if (!least || worker->queued() < least->queued())
            least = worker;
    }
    const bool busy = !least || least->queued() >= kQueuedPerWorker;
    if (fresh || (busy && int(m_workers.size()) < m_maxWorkers)) {
        if (std::shared_ptr<CThumbnailWorkerProcess> started = startWorker())
            return started;
    }
    return least;
}

std::shared_ptr<CThumbnailWorkerProcess> CThumbnailWorkerPool::startWorker()
{
    std::shared_ptr<CThumbnailWorkerProcess> started = CThumbnailWorkerProcess::start(m_program, m_limits.memoryBytes);
    if (started)
        m_workers.push_back(started);
    return started;
}

void CThumbnailWorkerPool::removeDead()
{
    m_workers.erase(std::remove_if(m_workers.begin(), m_workers.end(),
                                   [](const std::shared_ptr<CThumbnailWorkerProcess> &w) { return !w->isAlive(); }),
                    m_workers.end());
}

void CThumbnailWorkerPool::forget(const std::shared_ptr<CThumbnailWorkerProcess> &worker)
{
    QMutexLocker locker(&m_mutex);
    m_workers.erase(std::remove(m_workers.begin(), m_workers.end(), worker), m_workers.end());
}

void CThumbnailWorkerPool::setDecoding(const QString &file, qint64 pid)
{
    QMutexLocker locker(&m_mutex);
    if (pid)
        m_decoding.insert(file, pid);
    else
        m_decoding.remove(file);
}

void CThumbnailWorkerPool::countInFlight(int change)
{
    QMutexLocker locker(&m_mutex);
    m_inFlight += change;
}
