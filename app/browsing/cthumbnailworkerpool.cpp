#include "cthumbnailworkerpool.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <csignal>

#include "cthumbnailmaker.h"
#include "cthumbnailworkerprocess.h"
#include "cthumbnailworkerprotocol.h"
#include "shell/kslog.h"

CThumbnailWorkerPool::CThumbnailWorkerPool(const QString &program, Limits limits)
    : m_program(program)
    , m_limits(limits)
{ }

CThumbnailWorkerPool::~CThumbnailWorkerPool() = default;

QString CThumbnailWorkerPool::defaultProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/lumivue");
}

void CThumbnailWorkerPool::make(QJsonObject &item, const QString &appDataPath, QImage *documentPage)
{
    const QString file = item.value("imgfile").toString();
    CThumbnailWorkerProtocol::Reply reply;
    bool answered = false;
    if (std::unique_ptr<CThumbnailWorkerProcess> worker = borrow()) {
        QByteArray body;
        setDecoding(file, worker->pid());
        answered = worker->exchange(CThumbnailWorkerProtocol::request(file, appDataPath), m_limits.timeoutMs, &body)
            && CThumbnailWorkerProtocol::parseReply(body, &reply);
        setDecoding(file, 0);
        // A worker that answered out of bounds may be under a file's control: it goes.
        if (answered)
            giveBack(std::move(worker));
    }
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

qint64 CThumbnailWorkerPool::workerDecoding(const QString &file)
{
    QMutexLocker locker(&m_mutex);
    return m_decoding.value(file);
}

void CThumbnailWorkerPool::endDecodes()
{
    QMutexLocker locker(&m_mutex);
    // The borrower reaps the process when its exchange fails, so the pid is not reused before.
    for (const qint64 pid : qAsConst(m_decoding))
        kill(pid_t(pid), SIGKILL);
}

std::unique_ptr<CThumbnailWorkerProcess> CThumbnailWorkerPool::borrow()
{
    {
        QMutexLocker locker(&m_mutex);
        if (!m_idle.empty()) {
            std::unique_ptr<CThumbnailWorkerProcess> worker = std::move(m_idle.back());
            m_idle.pop_back();
            return worker;
        }
    }
    return CThumbnailWorkerProcess::start(m_program, m_limits.memoryBytes);
}

void CThumbnailWorkerPool::giveBack(std::unique_ptr<CThumbnailWorkerProcess> worker)
{
    // As many stay as decode at once in one listing (its pool and its own thread).
    const size_t kept = size_t(qMax(1, QThread::idealThreadCount()) + 1);
    QMutexLocker locker(&m_mutex);
    if (m_idle.size() < kept)
        m_idle.push_back(std::move(worker));
}

void CThumbnailWorkerPool::setDecoding(const QString &file, qint64 pid)
{
    QMutexLocker locker(&m_mutex);
    if (pid)
        m_decoding.insert(file, pid);
    else
        m_decoding.remove(file);
}
