/*
 * Keeps the order of one worker's requests and replies. send frames a request under the mutex and
 * hands out m_sent as its turn, and awaitTurn sleeps on the condition until m_answered reaches
 * that turn. The thread whose turn it is then reads its reply without the mutex. passTurn counts
 * the reply and wakes the waiters; end kills the child and wakes them too, so each of them returns
 * false.
 */
#include "cthumbnailworkerprocess.h"

#include <QFile>

#include "browsinglog.h"
#include "cthumbnailworker.h"
#include "cthumbnailworkerprotocol.h"

std::shared_ptr<CThumbnailWorkerProcess> CThumbnailWorkerProcess::start(const QString &program, qint64 memoryLimit)
{
    QString error;
    std::unique_ptr<CWorkerChild> child =
        CWorkerChild::spawn(program, {CThumbnailWorker::kOption, QByteArray::number(memoryLimit)}, &error);
    if (!child) {
        qCWarning(lcBrowsing).noquote() << "thumbnail worker not started:" << program << error;
        return nullptr;
    }
    return std::shared_ptr<CThumbnailWorkerProcess>(new CThumbnailWorkerProcess(std::move(child)));
}

CThumbnailWorkerProcess::CThumbnailWorkerProcess(std::unique_ptr<CWorkerChild> child)
    : m_child(std::move(child))
{ }

// A worker holds nothing worth keeping between jobs: it is killed, never
// waited on to finish.
CThumbnailWorkerProcess::~CThumbnailWorkerProcess() = default;

bool CThumbnailWorkerProcess::isAlive()
{
    QMutexLocker locker(&m_mutex);
    return m_alive;
}

int CThumbnailWorkerProcess::queued()
{
    QMutexLocker locker(&m_mutex);
    // Three sends and one passTurn leave 3 - 1 = 2 queued.
    return int(m_sent - m_answered);
}

void CThumbnailWorkerProcess::end()
{
    QMutexLocker locker(&m_mutex);
    if (m_alive)
        m_child->kill();
    m_alive = false;
    m_turnPassed.wakeAll();
}

qint64 CThumbnailWorkerProcess::send(const QByteArray &request)
{
    QMutexLocker locker(&m_mutex);
    // A request is small beside the socket's buffer: the write never waits
    // for the worker to read.
    if (!m_alive || !m_child->sendAll(CThumbnailWorkerProtocol::frame(request), CWorkerChild::now() + 1000)) {
        // Unlocked first: end takes the same mutex, and a QMutex locked twice on one thread
        // deadlocks.
        locker.unlock();
        end();
        return -1;
    }
    // The first request gets turn 0, the value m_answered starts at.
    return m_sent++;
}

bool CThumbnailWorkerProcess::awaitTurn(qint64 turn)
{
    QMutexLocker locker(&m_mutex);
    // Every waiter wakes on each pass; only the one whose turn has come goes on.
    while (m_alive && m_answered != turn)
        m_turnPassed.wait(&m_mutex);
    return m_alive;
}

bool CThumbnailWorkerProcess::receive(int timeoutMs, QByteArray *reply)
{
    CWorkerChild::Patience patience = m_child->patience(timeoutMs);
    char header[CThumbnailWorkerProtocol::kHeaderBytes];
    qint64 length = -1;
    if (m_child->receive(header, sizeof header, patience))
        length = CThumbnailWorkerProtocol::bodyLength(header, CThumbnailWorkerProtocol::kMaxReplyBytes);
    if (length >= 0) {
        reply->resize(int(length));
        if (m_child->receive(reply->data(), length, patience))
            return true;
    }
    // A missing header, an oversized length or a short body kills the worker.
    end();
    return false;
}

void CThumbnailWorkerProcess::passTurn()
{
    QMutexLocker locker(&m_mutex);
    ++m_answered;
    m_turnPassed.wakeAll();
}
