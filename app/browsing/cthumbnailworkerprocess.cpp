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

std::unique_ptr<CThumbnailWorkerProcess> CThumbnailWorkerProcess::start(const QString &program, qint64 memoryLimit)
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
    return std::unique_ptr<CThumbnailWorkerProcess>(new CThumbnailWorkerProcess(pid, sockets[0]));
}

CThumbnailWorkerProcess::CThumbnailWorkerProcess(pid_t pid, int socket)
    : m_pid(pid)
    , m_socket(socket)
{ }

CThumbnailWorkerProcess::~CThumbnailWorkerProcess()
{
    end();
}

// A worker holds nothing worth keeping between jobs: it is killed, never
// waited on to finish.
void CThumbnailWorkerProcess::end()
{
    if (m_socket < 0)
        return;
    close(m_socket);
    m_socket = -1;
    kill(m_pid, SIGKILL);
    while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) { }
}

bool CThumbnailWorkerProcess::exchange(const QByteArray &request, int timeoutMs, QByteArray *reply)
{
    if (m_socket < 0)
        return false;
    const qint64 deadline = now() + timeoutMs;
    char header[CThumbnailWorkerProtocol::kHeaderBytes];
    qint64 length = -1;
    if (sendAll(CThumbnailWorkerProtocol::frame(request), deadline) && receive(header, sizeof header, deadline))
        length = CThumbnailWorkerProtocol::bodyLength(header, CThumbnailWorkerProtocol::kMaxReplyBytes);
    if (length >= 0) {
        reply->resize(int(length));
        if (receive(reply->data(), length, deadline))
            return true;
    }
    end();
    return false;
}

bool CThumbnailWorkerProcess::sendAll(const QByteArray &bytes, qint64 deadline)
{
    qint64 sent = 0;
    while (sent < bytes.size()) {
        if (!waitFor(m_socket, POLLOUT, deadline))
            return false;
        // No SIGPIPE when the worker has died: that would end the program.
        const ssize_t done =
            send(m_socket, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (done < 0 && errno != EINTR && errno != EAGAIN)
            return false;
        sent += qMax<ssize_t>(done, 0);
    }
    return true;
}

bool CThumbnailWorkerProcess::receive(char *into, qint64 size, qint64 deadline)
{
    qint64 received = 0;
    while (received < size) {
        if (!waitFor(m_socket, POLLIN, deadline))
            return false;
        const ssize_t done = recv(m_socket, into + received, size_t(size - received), MSG_DONTWAIT);
        if (done == 0 || (done < 0 && errno != EINTR && errno != EAGAIN))
            return false;
        received += qMax<ssize_t>(done, 0);
    }
    return true;
}
