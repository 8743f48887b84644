#pragma once

#include <QByteArray>
#include <QtGlobal>

// The worker's end of the socket pair CWorkerChild hands over as standard
// input and output: requests are read a whole frame at a time (a length
// header, then the body) and replies written whole. Reads and writes go on
// through interrupted calls and end at the first real error or at the
// program's end of the socket.
// Threading: one thread.
class CWorkerChannel
{
public:
    // The body length a header announces, negative when over max or malformed.
    using BodyLength = qint64 (*)(const char *header, quint32 max);
    static constexpr int kMaxHeaderBytes = 16;

    // Moves the socket to a descriptor of its own and gives standard input
    // /dev/null and standard output standard error's place: decoders and the
    // toolkit may print to standard output. Invalid when that fails.
    static CWorkerChannel takeStandardStreams();

    bool isValid() const { return m_socket >= 0; }
    // The body of the next frame; false at the end of the socket, on an error
    // or when bodyLength refuses the header.
    bool readFrame(int headerBytes, BodyLength bodyLength, quint32 maxBody, QByteArray *body) const;
    bool writeAll(const char *bytes, qint64 size) const;
    bool writeAll(const QByteArray &bytes) const { return writeAll(bytes.constData(), bytes.size()); }

private:
    explicit CWorkerChannel(int socket)
        : m_socket(socket)
    { }
    bool readAll(char *into, qint64 size) const;

    int m_socket;
};
