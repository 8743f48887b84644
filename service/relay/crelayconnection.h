#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include "ctransferframereader.h"
#include "immessage.h"

class QTcpSocket;

// One client of the relay: its socket, what it has sent so far and what it is
// registered as. Everything it holds is bounded: the frame reader, the bytes
// waiting to be written, the time it may stay silent and the garbage it may
// send. A client that oversteps is dropped. Main thread only.
class CRelayConnection : public QObject
{
    Q_OBJECT
public:
    struct Limits
    {
        int idleMs = 180000;
        int maxPayload = CTransferFrame::kDefaultMaxPayload;
        qint64 maxQueuedBytes = 1024 * 1024;
    };

    CRelayConnection(quint64 id, QTcpSocket *socket, const Limits &limits, QObject *parent);

    quint64 id() const { return m_id; }
    QString peerAddress() const { return m_peerAddress; }
    void send(const IMMessage &message);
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
    QTimer m_idle;
    int m_invalidFrames = 0;
    bool m_paused = false;
    bool m_closing = false;
    QString m_account;
    int m_platform = 0;
    QString m_uid;
    bool m_verified = false;
};
