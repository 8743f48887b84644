#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include "ctransferframereader.h"
#include "immessage.h"

class QTcpSocket;

// One client of the relay: its socket, what it has sent so far and what it is
// registered as. Everything it holds is bounded: the frame reader, the bytes
// waiting to be written and the garbage it may send; how long it has been
// silent is asked by the server's sweep. A client that oversteps is dropped.
// Main thread only.
class CRelayConnection : public QObject
{
    Q_OBJECT
public:
    struct Limits
    {
        int maxPayload = CTransferFrame::kDefaultMaxPayload;
        qint64 maxQueuedBytes = 1024 * 1024;
    };

    CRelayConnection(quint64 id, QTcpSocket *socket, const Limits &limits, QObject *parent);

    quint64 id() const { return m_id; }
    // Time since the last whole message (or since it connected).
    qint64 silentMs() const { return m_sinceMessage.elapsed(); }
    QString peerAddress() const { return m_peerAddress; }
    void send(const IMMessage &message);
    // Sends a message already written as JSON (IMMessage::toJson).
    void sendJson(const QByteArray &json);
    void close();
    // Holds back the messages already read until resume(): the answer of a
    // token check must come before what the client sent after its register.
    void pause() { m_paused = true; }
    void resume();

    bool isRegistered() const { return !m_account.isEmpty(); }
    QString account() const { return m_account; }
    int platform() const { return m_platform; }
    QString uid() const { return m_uid; }
    bool isVerified() const { return m_verified; }
    void setRegistration(const QString &account, int platform, const QString &uid, bool verified);

signals:
    void messageReceived(CRelayConnection *connection, const IMMessage &message);
    void closed(CRelayConnection *connection);

private:
    void onReadyRead();
    void takeFrames();

    quint64 m_id;
    QTcpSocket *m_socket;
    QString m_peerAddress;
    Limits m_limits;
    CTransferFrameReader m_reader;
    // Not a timer per client: restarting one for every message costs the
    // toolkit a walk over all timers.
    QElapsedTimer m_sinceMessage;
    int m_invalidFrames = 0;
    bool m_paused = false;
    bool m_closing = false;
    QString m_account;
    int m_platform = 0;
    QString m_uid;
    bool m_verified = false;
};
