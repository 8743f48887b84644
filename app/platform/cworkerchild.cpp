#include "cworkerchild.h"

#include <QFile>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {
// Waits until the socket is ready for events or the deadline has passed.
bool waitFor(int socket, short events, qint64 deadline)
{
    for (;;) {
        const qint64 left = deadline - CWorkerChild::now();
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

std::unique_ptr<CWorkerChild> CWorkerChild::spawn(const QString &program, const QList<QByteArray> &arguments,
                                                  QString *error)
{
    // Close-on-exec: no child inherits another's socket, so a child's end is
    // seen as the end of its own socket.
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        *error = QString::fromLocal8Bit(strerror(errno));
        return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], STDOUT_FILENO);
    const QByteArray path = QFile::encodeName(program);
    std::vector<char *> argv{const_cast<char *>(path.constData())};
    for (const QByteArray &argument : arguments)
        argv.push_back(const_cast<char *>(argument.constData()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, path.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(sockets[1]);
    if (failed != 0) {
        *error = QString::fromLocal8Bit(strerror(failed));
        close(sockets[0]);
        return nullptr;
    }
    return std::unique_ptr<CWorkerChild>(new CWorkerChild(pid, sockets[0]));
}

CWorkerChild::CWorkerChild(pid_t pid, int socket)
    : m_pid(pid)
    , m_socket(socket)
{ }

CWorkerChild::~CWorkerChild()
{
    kill();
    close(m_socket);
    while (!m_reaped && waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) { }
}

qint64 CWorkerChild::now()
{
    struct timespec time
    {
    };
    clock_gettime(CLOCK_MONOTONIC, &time);
    return qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

bool CWorkerChild::hasEnded()
{
    if (!m_reaped && waitpid(m_pid, nullptr, WNOHANG) == m_pid)
        m_reaped = true;
    return m_reaped;
}

void CWorkerChild::kill()
{
    if (!m_reaped)
        ::kill(m_pid, SIGKILL);
}

bool CWorkerChild::sendAll(const QByteArray &bytes, qint64 deadline) const
{
    qint64 sent = 0;
    while (sent < bytes.size()) {
        if (!waitFor(m_socket, POLLOUT, deadline))
            return false;
        // No SIGPIPE when the child has died: that would end the program.
        const ssize_t done =
            ::send(m_socket, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (done < 0 && errno != EINTR && errno != EAGAIN)
            return false;
        sent += qMax<ssize_t>(done, 0);
    }
    return true;
}

CWorkerChild::Patience CWorkerChild::patience(int timeoutMs) const
{
    return Patience{timeoutMs, now() + timeoutMs, processorTime()};
}

bool CWorkerChild::receive(char *into, qint64 size, Patience &patience) const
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

// A child on a loaded machine may get the processor seldom: the patience is
// for one that stops, so it starts again while the child has used processor
// time since (a runaway job meets the child's own processor limit).
bool CWorkerChild::isStillWorking(Patience &patience) const
{
    const qint64 used = processorTime();
    if (used <= patience.used)
        return false;
    patience.used = used;
    patience.deadline = now() + patience.timeoutMs;
    return true;
}

// The processor time of all the child's threads, in nanoseconds; -1 when it
// cannot be read.
qint64 CWorkerChild::processorTime() const
{
    clockid_t clock;
    struct timespec time
    {
    };
    if (clock_getcpuclockid(m_pid, &clock) != 0 || clock_gettime(clock, &time) != 0)
        return -1;
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}
