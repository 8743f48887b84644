#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QWaitCondition>
#include <memory>

#include "cworkerchild.h"

// One thumbnail worker: the program started in worker mode, with a socket to
// it as its standard input and output. Requests may be sent ahead of the
// replies: the worker answers them in order, so it starts its next decode the
// moment it has sent a reply instead of waiting for the program to ask. A
// worker that dies, uses no processor time for the time limit (it is stopped
// or blocked) or answers out of bounds is killed at once; it costs the reply being read, and the requests queued
// behind it are not served (their senders go to another worker).
// Threading: any thread sends and then reads its own reply when its turn
// comes; m_mutex guards the counts of requests and replies and whether the
// worker lives, and serialises the writes; only the thread whose turn it is
// reads the socket, which stays open until the last holder lets go.
class CThumbnailWorkerProcess
{
public:
    // Starts program in worker mode with the given address-space limit; null
    // when it cannot be started.
    static std::shared_ptr<CThumbnailWorkerProcess> start(const QString &program, qint64 memoryLimit);
    ~CThumbnailWorkerProcess();
    CThumbnailWorkerProcess(const CThumbnailWorkerProcess &) = delete;
    CThumbnailWorkerProcess &operator=(const CThumbnailWorkerProcess &) = delete;

    pid_t pid() const { return m_child->pid(); }
    bool isAlive();
    // Requests sent and not yet answered.
    int queued();
    // Sends one request behind those queued; its turn number, or -1 when
    // the worker is gone.
    qint64 send(const QByteArray &request);
    // Waits until the replies before turn are read; false when the worker
    // went before serving it.
    bool awaitTurn(qint64 turn);
    // On the turn's thread: waits for the whole reply body, up to timeoutMs
    // after the worker last used the processor. A failure kills the worker.
    bool receive(int timeoutMs, QByteArray *reply);
    // The reply read was sound: the next turn may read.
    void passTurn();
    // Kills the worker; the turns waiting see it gone.
    void end();

private:
    explicit CThumbnailWorkerProcess(std::unique_ptr<CWorkerChild> child);

    const std::unique_ptr<CWorkerChild> m_child;
    QMutex m_mutex;
    QWaitCondition m_turnPassed;
    bool m_alive = true;
    qint64 m_sent = 0;
    qint64 m_answered = 0;
};
