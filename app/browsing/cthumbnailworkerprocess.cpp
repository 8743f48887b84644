#include "cthumbnailworkerprocess.h"

#include <QFile>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "browsinglog.h"
#include "cthumbnailworker.h"
#include "cthumbnailworkerprotocol.h"

extern char **environ;

namespace {
qint64 now()
{
    struct timespec time
    {
    };
    clock_gettime(CLOCK_MONOTONIC, &time);
    return qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

// Waits until the socket is ready for events or the deadline has passed.
bool waitFor(int socket, short events, qint64 deadline)
{
    for (;;) {
        const qint64 left = deadline - now();
        if (left <= 0)
            return false;
        struct pollfd entry
        {
            socket, events, 0
        };
        const int ready = poll(&entry, 1, int(qMin<qint64>(left, 1000 * 1000)));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}
} // namespace

std::shared_ptr<CThumbnailWorkerProcess> CThumbnailWorkerProcess::start(const QString &program, qint64 memoryLimit)
{
    // Close-on-exec: no worker inherits another's socket, so a worker's end is
    // seen as the end of its own socket.
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        return nullptr;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], STDOUT_FILENO);
    const QByteArray path = QFile::encodeName(program);
    const QByteArray limit = QByteArray::number(memoryLimit);
    char *const argv[] = {const_cast<char *>(path.constData()), const_cast<char *>(CThumbnailWorker::kOption),
                          const_cast<char *>(limit.constData()), nullptr};
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, path.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(sockets[1]);
    if (failed != 0) {
        qCWarning(lcBrowsing).noquote() << "thumbnail worker not started:" << program << strerror(failed);
        close(sockets[0]);
        return nullptr;
    }
    return std::shared_ptr<CThumbnailWorkerProcess>(new CThumbnailWorkerProcess(pid, sockets[0]));
}

CThumbnailWorkerProcess::CThumbnailWorkerProcess(pid_t pid, int socket)
    : m_pid(pid)
    , m_socket(socket)
{ }

CThumbnailWorkerProcess::~CThumbnailWorkerProcess()
{
    // A worker holds nothing worth keeping between jobs: it is killed, never
    // waited on to finish.
    kill(m_pid, SIGKILL);
    close(m_socket);
    while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) { }
}

bool CThumbnailWorkerProcess::isAlive()
{
    QMutexLocker locker(&m_mutex);
    return m_alive;
}

int CThumbnailWorkerProcess::queued()
{
    QMutexLocker locker(&m_mutex);
    return int(m_sent - m_answered);
}

void CThumbnailWorkerProcess::end()
{
    QMutexLocker locker(&m_mutex);
    if (m_alive)
        kill(m_pid, SIGKILL);
    m_alive = false;
    m_turnPassed.wakeAll();
}

qint64 CThumbnailWorkerProcess::send(const QByteArray &request)
{
    QMutexLocker locker(&m_mutex);
    // A request is small beside the socket's buffer: the write never waits
    // for the worker to read.
    if (!m_alive || !sendAll(CThumbnailWorkerProtocol::frame(request), now() + 1000)) {
        locker.unlock();
        end();
        return -1;
    }
    return m_sent++;
}

bool CThumbnailWorkerProcess::awaitTurn(qint64 turn)
{
    QMutexLocker locker(&m_mutex);
    while (m_alive && m_answered != turn)
        m_turnPassed.wait(&m_mutex);
    return m_alive;
}

bool CThumbnailWorkerProcess::receive(int timeoutMs, QByteArray *reply)
{
    Patience patience{timeoutMs, now() + timeoutMs, processorTime()};
    char header[CThumbnailWorkerProtocol::kHeaderBytes];
    qint64 length = -1;
    if (receiveBytes(header, sizeof header, patience))
        length = CThumbnailWorkerProtocol::bodyLength(header, CThumbnailWorkerProtocol::kMaxReplyBytes);
    if (length >= 0) {
        reply->resize(int(length));
        if (receiveBytes(reply->data(), length, patience))
            return true;
    }
    end();
    return false;
}

void CThumbnailWorkerProcess::passTurn()
{
    QMutexLocker locker(&m_mutex);
    ++m_answered;
    m_turnPassed.wakeAll();
}

bool CThumbnailWorkerProcess::sendAll(const QByteArray &bytes, qint64 deadline)
{
    qint64 sent = 0;
    while (sent < bytes.size()) {
        if (!waitFor(m_socket, POLLOUT, deadline))
            return false;
        // No SIGPIPE when the worker has died: that would end the program.
        const ssize_t done =
            ::send(m_socket, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (done < 0 && errno != EINTR && errno != EAGAIN)
            return false;
        sent += qMax<ssize_t>(done, 0);
    }
    return true;
}

bool CThumbnailWorkerProcess::receiveBytes(char *into, qint64 size, Patience &patience)
{
    qint64 received = 0;
    while (received < size) {
        if (!waitFor(m_socket, POLLIN, patience.deadline) && !isStillWorking(patience))
            return false;
        const ssize_t done = recv(m_socket, into + received, size_t(size - received), MSG_DONTWAIT);
        if (done == 0 || (done < 0 && errno != EINTR && errno != EAGAIN))
            return false;
        received += qMax<ssize_t>(done, 0);
    }
    return true;
}

// A worker at background priority on a loaded machine may get the processor
// seldom: the time limit is for one that stops, so it starts again while the
// worker has used processor time since (a runaway decode meets its CPU limit).
bool CThumbnailWorkerProcess::isStillWorking(Patience &patience) const
{
    const qint64 used = processorTime();
    if (used <= patience.used)
        return false;
    patience.used = used;
    patience.deadline = now() + patience.timeoutMs;
    return true;
}

// The processor time of all the worker's threads, in nanoseconds; -1 when it
// cannot be read.
qint64 CThumbnailWorkerProcess::processorTime() const
{
    clockid_t clock;
    struct timespec time
    {
    };
    if (clock_getcpuclockid(m_pid, &clock) != 0 || clock_gettime(clock, &time) != 0)
        return -1;
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}
