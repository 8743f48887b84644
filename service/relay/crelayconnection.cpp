#include "crelayconnection.h"

#include <QDateTime>
#include <QHostAddress>
#include <QTcpSocket>
#include <sys/socket.h>

#include "ctransferframe.h"

namespace {
// A client speaking the protocol sends no bytes outside frames and no frame
// that fails to parse; a little slack covers a cut connection's remains.
constexpr qint64 kMaxGarbageBytes = 4096;
constexpr int kMaxInvalidFrames = 8;
} // namespace

CRelayConnection::CRelayConnection(quint64 id, QTcpSocket *socket, const Limits &limits, QObject *parent)
    : QObject(parent)
    , m_id(id)
    , m_socket(socket)
    , m_peerAddress(socket->peerAddress().toString())
    , m_limits(limits)
    , m_reader(limits.maxPayload)
{
    socket->setParent(this);
    // Messages are small and answered at once: Nagle's wait for the peer's
    // acknowledgement would hold each second message on a connection.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Only whole messages count as activity: a client dribbling bytes is idle.
    m_sinceMessage.start();
    connect(socket, &QTcpSocket::readyRead, this, &CRelayConnection::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, &CRelayConnection::close);
    connect(socket, &QAbstractSocket::errorOccurred, this, &CRelayConnection::close);
}

void CRelayConnection::send(const IMMessage &message)
{
    if (!m_closing)
        sendJson(message.toJson(QDateTime::currentSecsSinceEpoch()));
}

void CRelayConnection::sendJson(const QByteArray &json)
{
    if (m_closing)
        return;
    const QByteArray frame = CTransferFrame::wrap(json);
    if (m_socket->bytesToWrite() + frame.size() > m_limits.maxQueuedBytes) {
        close();
        return;
    }
    // Straight to the socket when nothing waits before it: the toolkit's
    // socket turns its write notifier on and off for every message, and each
    // turn costs the event loop a walk over all sockets. What the socket does
    // not take at once, and any error, is left to the toolkit.
    qint64 sent = 0;
    if (m_socket->bytesToWrite() == 0) {
        const ssize_t n = ::send(int(m_socket->socketDescriptor()), frame.constData(), size_t(frame.size()),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        sent = qMax<qint64>(0, n);
    }
    if (sent < frame.size())
        m_socket->write(frame.constData() + sent, frame.size() - sent);
}

void CRelayConnection::close()
{
    if (m_closing)
        return;
    m_closing = true;
    m_socket->abort();
    emit closed(this);
}

void CRelayConnection::resume()
{
    m_paused = false;
    takeFrames();
    if (!m_paused)
        onReadyRead();
}

void CRelayConnection::setRegistration(const QString &account, int platform, const QString &uid, bool verified)
{
    m_account = account;
    m_platform = platform;
    m_uid = uid;
    m_verified = verified;
}

void CRelayConnection::onReadyRead()
{
    while (!m_closing && !m_paused && m_socket->bytesAvailable() > 0) {
        m_reader.append(m_socket->read(m_reader.room()));
        takeFrames();
    }
}

void CRelayConnection::takeFrames()
{
    QByteArray payload;
    while (!m_closing && !m_paused && m_reader.next(&payload)) {
        IMMessage message{IMMessage::Blank()};
        if (!IMMessage::parse(payload, &message)) {
            if (++m_invalidFrames > kMaxInvalidFrames)
                close();
            continue;
        }
        m_sinceMessage.start();
        emit messageReceived(this, message);
    }
    if (m_reader.oversizeFrames() > 0 || m_reader.droppedBytes() > kMaxGarbageBytes)
        close();
}
