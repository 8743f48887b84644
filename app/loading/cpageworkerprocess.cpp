#include "cpageworkerprocess.h"

#include <QDebug>
#include <QFile>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cpageworker.h"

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

std::unique_ptr<CPageWorkerProcess> CPageWorkerProcess::start(const QString &program, const QString &library,
                                                              const Limits &limits)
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
    const QByteArray file = QFile::encodeName(library);
    const QByteArray memory = QByteArray::number(limits.memoryBytes);
    const QByteArray seconds = QByteArray::number(limits.cpuSeconds);
    char *const argv[] = {const_cast<char *>(path.constData()),    const_cast<char *>(CPageWorker::kOption),
                          const_cast<char *>(file.constData()),    const_cast<char *>(memory.constData()),
                          const_cast<char *>(seconds.constData()), nullptr};
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, path.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(sockets[1]);
    if (failed != 0) {
        qWarning().noquote() << "page worker not started:" << program << strerror(failed);
        close(sockets[0]);
        return nullptr;
    }
    return std::unique_ptr<CPageWorkerProcess>(new CPageWorkerProcess(pid, sockets[0], library, limits.stallMs));
}

CPageWorkerProcess::CPageWorkerProcess(pid_t pid, int socket, const QString &library, int stallMs)
    : m_pid(pid)
    , m_socket(socket)
    , m_library(library)
    , m_stallMs(stallMs)
{ }

CPageWorkerProcess::~CPageWorkerProcess()
{
    // A worker holds nothing worth keeping: it is killed, never waited on to finish.
    end();
    close(m_socket);
    while (!m_reaped && waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) { }
}

bool CPageWorkerProcess::isAlive()
{
    if (m_alive && waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
        m_alive = false;
        m_reaped = true;
    }
    return m_alive;
}

// A process once reaped is never signalled: its number may be another's by now.
void CPageWorkerProcess::end()
{
    if (m_alive && !m_reaped)
        kill(m_pid, SIGKILL);
    m_alive = false;
}

bool CPageWorkerProcess::call(const CPageWorkerProtocol::Request &request, CPageWorkerProtocol::Reply *reply)
{
    m_deadline = now() + m_stallMs;
    m_used = processorTime();
    const bool answered = m_alive && sendAll(CPageWorkerProtocol::frame(CPageWorkerProtocol::request(request)))
        && CPageWorkerProtocol::readReply([this](char *into, qint64 size) { return receive(into, size); }, reply);
    if (!answered)
        end();
    return answered;
}

bool CPageWorkerProcess::sendAll(const QByteArray &bytes)
{
    qint64 sent = 0;
    while (sent < bytes.size()) {
        if (!waitFor(m_socket, POLLOUT, m_deadline))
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

bool CPageWorkerProcess::receive(char *into, qint64 size)
{
    qint64 received = 0;
    while (received < size) {
        if (!waitFor(m_socket, POLLIN, m_deadline) && !isStillWorking())
            return false;
        const ssize_t done = recv(m_socket, into + received, size_t(size - received), MSG_DONTWAIT);
        if (done == 0 || (done < 0 && errno != EINTR && errno != EAGAIN))
            return false;
        received += qMax<ssize_t>(done, 0);
    }
    return true;
}

// A worker on a loaded machine may get the processor seldom: the stall limit
// is for one that stops, so it starts again while the worker has used
// processor time since (a runaway page meets its processor limit).
bool CPageWorkerProcess::isStillWorking()
{
    const qint64 used = processorTime();
    if (used <= m_used)
        return false;
    m_used = used;
    m_deadline = now() + m_stallMs;
    return true;
}

// The processor time of all the worker's threads, in nanoseconds; -1 when it
// cannot be read.
qint64 CPageWorkerProcess::processorTime() const
{
    clockid_t clock;
    struct timespec time
    {
    };
    if (clock_getcpuclockid(m_pid, &clock) != 0 || clock_gettime(clock, &time) != 0)
        return -1;
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}
