#pragma once

#include <QHostAddress>
#include <QTcpSocket>

#include "ctransferframereader.h"
#include "immessage.h"

// A blocking message connection for the phone on the command line: connect,
// write a message, wait for the next valid one.
class CPhoneLink
{
public:
    bool connectTo(const QString &host, quint16 port, int timeoutMs = 5000);
    bool send(const IMMessage &message);
    bool writeRaw(const QByteArray &bytes);
    // Up to max raw bytes (what came after the last message first); empty
    // when nothing arrives within timeoutMs.
    QByteArray readRaw(qint64 max, int timeoutMs = 10000);
    // The next valid message within timeoutMs; invalid frames are skipped.
    bool wait(IMMessage *message, int timeoutMs = 10000);
    // Waits for the next answer to the request seqid, skipping other messages.
    bool waitAnswer(const QString &seqid, IMMessage *answer, int timeoutMs = 10000);
    QTcpSocket &socket() { return m_socket; }

private:
    QTcpSocket m_socket;
    CTransferFrameReader m_reader;
};
