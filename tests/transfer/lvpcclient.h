#pragma once

#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include "ctransferframereader.h"
#include "immessage.h"

// The PC's side of the transfer as the tests need it, made from the message
// library: a relay connection that registers an account and answers what the
// relay brings, and a direct port that takes one file. Waiting spins the
// test's event loop, so servers of the test keep answering meanwhile.
class LvPcClient : public QObject
{
    Q_OBJECT
public:
    explicit LvPcClient(const QString &account);

    bool connectRelay(quint16 port);
    bool isConnected() const { return m_relay.state() == QAbstractSocket::ConnectedState; }
    // The register answer's status, or 0 without one.
    int registerAccount(const QString &token = QString());
    void send(const IMMessage &message);
    // The next message from the relay that satisfies accept (any when null).
    bool waitMessage(IMMessage *message, int timeoutMs = 10000,
                     const std::function<bool(const IMMessage &)> &accept = {});
    bool waitRequest(const QString &method, IMMessage *request, int timeoutMs = 10000);
    bool waitAnswer(const QString &seqid, IMMessage *answer, int timeoutMs = 10000);
    void answer(const IMMessage &request, int status);
    // Whether the relay sent anything but whole valid messages since connectRelay.
    bool sawGarbage() const { return m_badFrames > 0 || m_reader.droppedBytes() > 0; }

    // The direct port: listens on 127.0.0.1 and answers one "send" with
    // status, then reads the file's bytes.
    quint16 listenDirect();
    bool receiveDirect(IMMessage *offer, QByteArray *bytes, int status = 200, int timeoutMs = 10000);
    // Connects to a phone and sends a file after its 200 to "send".
    int sendDirect(const QString &host, quint16 port, const QString &fileName, const QByteArray &bytes);

    IMMessage makeRequest(const QString &method) const;

private:
    void onReadyRead();

    QString m_account;
    QTcpSocket m_relay;
    CTransferFrameReader m_reader;
    QList<IMMessage> m_received;
    int m_badFrames = 0;
    QTcpServer m_direct;
};
