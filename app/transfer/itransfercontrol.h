#pragma once

#include <QString>

// What the session asks of the transfer controller: sending, answering and
// fetching offered files, and the relay and direct addresses. The controller
// implements it; the session holds it without owning it.
class ITransferControl
{
public:
    virtual ~ITransferControl() = default;

    // overDirect: the peer is connected directly and guid names that transfer;
    // otherwise guid receives the new transfer's id. False when it cannot start.
    virtual bool sendFile(const QString &peer, const QString &fileName, const QString &filePath,
                          const QString &fileDesc, const QString &url, bool overDirect, QString &guid) = 0;
    virtual bool answerFileRequest(const QString &guid, const QString &from, bool accept, bool isP2P,
                                   const QString &fileName) = 0;
    virtual bool downloadFile(const QString &guid, const QString &from, const QString &url,
                              const QString &fileName) = 0;
    virtual void reconnectRelay(const QString &host, int port) = 0;
    virtual void setLocalAddress(const QString &address, int port) = 0;
};
