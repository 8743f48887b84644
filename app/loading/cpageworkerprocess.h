#pragma once

#include <QString>
#include <memory>

#include "cpageworkerprotocol.h"
#include "cworkerchild.h"

// One page worker: the program started in page-worker mode (CPageWorker) with
// a socket to it as its standard input and output. It serves one call at a
// time; the caller that holds the object is its only user. A worker that
// dies, uses no processor time for the stall limit (it is stopped or
// blocked) or answers out of bounds is killed at once and costs the page
// asked for.
class CPageWorkerProcess
{
public:
    struct Limits
    {
        // The worker's address space.
        qint64 memoryBytes;
        // Processor time one page may use before the kernel ends the worker.
        int cpuSeconds;
        // How long the worker may use no processor time before it counts as stalled.
        int stallMs;
    };

    // Starts program in page-worker mode for the plug-in library; null when
    // it cannot be started.
    static std::unique_ptr<CPageWorkerProcess> start(const QString &program, const QString &library,
                                                     const Limits &limits);
    ~CPageWorkerProcess();
    CPageWorkerProcess(const CPageWorkerProcess &) = delete;
    CPageWorkerProcess &operator=(const CPageWorkerProcess &) = delete;

    const QString &library() const { return m_library; }
    // Not killed and not ended by itself.
    bool isAlive();
    // Sends the request and reads the reply; false, with the worker killed,
    // when it does not answer soundly.
    bool call(const CPageWorkerProtocol::Request &request, CPageWorkerProtocol::Reply *reply);

private:
    CPageWorkerProcess(std::unique_ptr<CWorkerChild> child, const QString &library, int stallMs);
    void end();

    const std::unique_ptr<CWorkerChild> m_child;
    const QString m_library;
    const int m_stallMs;
    bool m_alive = true;
};
