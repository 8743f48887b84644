#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <sys/types.h>

// A child program started with one end of a socket pair as its standard input
// and output, as the thumbnail and page workers are. Reads wait with a
// patience that starts again while the child uses the processor, so a child
// that works slowly on a loaded machine is waited for and one that stops
// (blocked or stopped) is not. The child is killed, never waited on to finish,
// when the object goes. Threading: one sendAll and one receive may run at once
// on two threads; the owner serialises everything else.
class CWorkerChild
{
public:
    struct Patience
    {
        int timeoutMs;
        qint64 deadline;
        qint64 used;
    };

    // Starts program with arguments (argv[0] is added); null, with the reason
    // in error, when it cannot be started.
    static std::unique_ptr<CWorkerChild> spawn(const QString &program, const QList<QByteArray> &arguments,
                                               QString *error);
    ~CWorkerChild();
    CWorkerChild(const CWorkerChild &) = delete;
    CWorkerChild &operator=(const CWorkerChild &) = delete;

    // Milliseconds on the monotonic clock.
    static qint64 now();

    pid_t pid() const { return m_pid; }
    // True once the child has ended by itself (it is then reaped).
    bool hasEnded();
    // Kills the child unless it has already been reaped (its number may be another's by now).
    void kill();

    // Writes all bytes by deadline; false when the child has gone or the time is up.
    bool sendAll(const QByteArray &bytes, qint64 deadline) const;
    Patience patience(int timeoutMs) const;
    // Reads exactly size bytes; false when the child ended, or stalled for the patience's time.
    bool receive(char *into, qint64 size, Patience &patience) const;

private:
    CWorkerChild(pid_t pid, int socket);
    bool isStillWorking(Patience &patience) const;
    qint64 processorTime() const;

    const pid_t m_pid;
    const int m_socket;
    bool m_reaped = false;
};
