#pragma once

#include <QString>
#include <QTcpSocket>

#include "ctransferframereader.h"
#include "immessage.h"

// A phone played by the test on a direct connection to the program: it offers
// any name and size under any seqid, writes whatever bytes it is told to and
// reads the answers that come back.
class LvRawPeer
{
public:
    bool connectTo(quint16 port);
    // A "send" offer from phone@example.com.
    static IMMessage offerOf(const QString &file, qint32 size, const QString &seqid = QString());
    // Offers and waits for the answer: its status, -1 without one.
    int offer(const QString &file, qint32 size, const QString &seqid = QString());
    // The next message that comes back within timeoutMs.
    bool readMessage(IMMessage *message, int timeoutMs = 5000);
    void write(const QByteArray &bytes);
    bool waitClosed(int timeoutMs);
    void close() { m_socket.disconnectFromHost(); }
    // Gone at once, with whatever is unread.
    void abort() { m_socket.abort(); }

private:
    QTcpSocket m_socket;
    CTransferFrameReader m_reader;
};
