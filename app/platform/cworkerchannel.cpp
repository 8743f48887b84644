/*
 * Reads length-prefixed frames and writes replies over the socket handed in as standard input,
 * looping over partial reads and writes and retrying calls that were interrupted.
 */
#include "cworkerchannel.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

CWorkerChannel CWorkerChannel::takeStandardStreams()
{
    // F_DUPFD_CLOEXEC with 3 takes the lowest free descriptor from 3 up, so the socket no longer
    // sits on a standard stream.
    const int socket = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const bool moved =
        socket >= 0 && nothing >= 0 && dup2(nothing, STDIN_FILENO) >= 0 && dup2(STDERR_FILENO, STDOUT_FILENO) >= 0;
    if (nothing >= 0)
        close(nothing);
    return CWorkerChannel(moved ? socket : -1);
}

bool CWorkerChannel::readFrame(int headerBytes, BodyLength bodyLength, quint32 maxBody, QByteArray *body) const
{
    char header[kMaxHeaderBytes];
    if (headerBytes <= 0 || headerBytes > kMaxHeaderBytes || !readAll(header, headerBytes))
        return false;
    const qint64 length = bodyLength(header, maxBody);
    if (length < 0)
        return false;
    body->resize(int(length));
    return readAll(body->data(), length);
}

bool CWorkerChannel::readAll(char *into, qint64 size) const
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = read(m_socket, into + done, size_t(size - done));
        // A zero read means the program closed its end, so a half-read frame counts as a failure.
        if (got == 0 || (got < 0 && errno != EINTR))
            return false;
        done += qMax<ssize_t>(got, 0);
    }
    return true;
}

bool CWorkerChannel::writeAll(const char *bytes, qint64 size) const
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t put = write(m_socket, bytes + done, size_t(size - done));
        if (put < 0 && errno != EINTR)
            return false;
        done += qMax<ssize_t>(put, 0);
    }
    return true;
}
