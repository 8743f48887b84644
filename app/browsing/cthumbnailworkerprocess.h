#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <sys/types.h>

// One thumbnail worker: the program started in worker mode, with a socket to
// it as its standard input and output. A worker that dies, stalls past the
// time limit or answers out of bounds is killed at once; it costs the one
// exchange in flight and is to be dropped.
// Threading: used by one thread at a time (the pool lends it out); not copied.
class CThumbnailWorkerProcess
{
public:
    // Starts program in worker mode with the given address-space limit; null
    // when it cannot be started.
    static std::unique_ptr<CThumbnailWorkerProcess> start(const QString &program, qint64 memoryLimit);
    ~CThumbnailWorkerProcess();
    CThumbnailWorkerProcess(const CThumbnailWorkerProcess &) = delete;
    CThumbnailWorkerProcess &operator=(const CThumbnailWorkerProcess &) = delete;

    pid_t pid() const { return m_pid; }
    bool isAlive() const { return m_socket >= 0; }
    // Sends one request and waits up to timeoutMs for the whole reply body.
    bool exchange(const QByteArray &request, int timeoutMs, QByteArray *reply);

private:
    CThumbnailWorkerProcess(pid_t pid, int socket);
    bool sendAll(const QByteArray &bytes, qint64 deadline);
    bool receive(char *into, qint64 size, qint64 deadline);
    void end();

    pid_t m_pid;
    int m_socket;
};
