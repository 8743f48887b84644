/*
 * Starts a page worker, keeps track of whether it is still alive, and sends it one request at a
 * time; a call that fails for any reason kills the worker.
 */
#include "cpageworkerprocess.h"

#include <QDebug>
#include <QFile>

#include "cpageworker.h"

std::unique_ptr<CPageWorkerProcess> CPageWorkerProcess::start(const QString &program, const QString &library,
                                                              const Limits &limits)
{
    QString error;
    // The arguments match what CPageWorker::run expects after its option: the library, the memory
    // bytes and the processor seconds.
    std::unique_ptr<CWorkerChild> child =
        CWorkerChild::spawn(program,
                            {CPageWorker::kOption, QFile::encodeName(library), QByteArray::number(limits.memoryBytes),
                             QByteArray::number(limits.cpuSeconds)},
                            &error);
    if (!child) {
        qWarning().noquote() << "page worker not started:" << program << error;
        return nullptr;
    }
    return std::unique_ptr<CPageWorkerProcess>(new CPageWorkerProcess(std::move(child), library, limits.stallMs));
}

CPageWorkerProcess::CPageWorkerProcess(std::unique_ptr<CWorkerChild> child, const QString &library, int stallMs)
    : m_child(std::move(child))
    , m_library(library)
    , m_stallMs(stallMs)
{ }

// A worker holds nothing worth keeping: it is killed, never waited on to finish.
CPageWorkerProcess::~CPageWorkerProcess() = default;

bool CPageWorkerProcess::isAlive()
{
    // Once the end is seen it stays recorded, so hasEnded is not asked again.
    if (m_alive && m_child->hasEnded())
        m_alive = false;
    return m_alive;
}

void CPageWorkerProcess::end()
{
    // Only a worker still counted as alive is killed; ending it twice does nothing more.
    if (m_alive)
        m_child->kill();
    m_alive = false;
}

bool CPageWorkerProcess::call(const CPageWorkerProtocol::Request &request, CPageWorkerProtocol::Reply *reply)
{
    // One patience covers the send and every read of the reply, so the stall limit applies to the
    // whole call.
    CWorkerChild::Patience patience = m_child->patience(m_stallMs);
    const bool answered =
        m_alive
        && m_child->sendAll(CPageWorkerProtocol::frame(CPageWorkerProtocol::request(request)), patience.deadline)
        && CPageWorkerProtocol::readReply(
            [this, &patience](char *into, qint64 size) { return m_child->receive(into, size, patience); }, reply);
    if (!answered)
        end();
    return answered;
}
