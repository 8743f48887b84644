/*
 * Owns a time-limited socket, a frame reader and a CDirectOutgoing writing to that socket. Answers
 * read from the socket go to the outgoing offer, whose progress and finished signals are passed
 * on. m_connected is set once the connection is up, m_ended once an error or disconnect has been
 * handled, and m_closing once closeWhenIdle has asked for an end. onError serves both errors and
 * disconnects but acts only the first time.
 */
#include "cdirectfilesender.h"

#include <QDebug>

CDirectFileSender::CDirectFileSender(QObject *parent)
    : QObject(parent)
    , m_outgoing(&m_socket)
{
    connect(&m_socket, &QTcpSocket::connected, this, [this] {
        m_connected = true;
        emit connected(true);
    });
    connect(&m_socket, &QTcpSocket::readyRead, this, &CDirectFileSender::onReadyRead);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &CDirectFileSender::onError);
    connect(&m_socket, &QTcpSocket::disconnected, this, &CDirectFileSender::onError);
    connect(&m_outgoing, &CDirectOutgoing::progress, this, &CDirectFileSender::progress);
    connect(&m_outgoing, &CDirectOutgoing::finished, this, &CDirectFileSender::fileSent);
    // A close asked for during a transfer is carried out as soon as that transfer finishes.
    connect(&m_outgoing, &CDirectOutgoing::finished, this, [this] {
        if (m_closing)
            close();
    });
}

// The socket is a member: its last signals must not reach the members gone before it.
CDirectFileSender::~CDirectFileSender()
{
    m_socket.disconnect(this);
    m_socket.abort();
}

void CDirectFileSender::connectTo(const QString &host, quint16 port)
{
    m_socket.connectWithTimeout(host, port);
}

bool CDirectFileSender::offerFile(const QString &seqid, const QByteArray &frame, const QString &filePath, qint64 size)
{
    return m_connected && !m_ended && !m_closing && m_outgoing.start(seqid, frame, filePath, size);
}

void CDirectFileSender::close()
{
    m_socket.disconnectFromHost();
}

void CDirectFileSender::closeWhenIdle()
{
    m_closing = true;
    if (!m_connected) {
        m_socket.abort();
        // A connection still being made is aborted and reported through onError as
        // connected(false); if it had already ended, onError does nothing.
        onError();
    } else if (!m_outgoing.isBusy()) {
        close();
    }
}

void CDirectFileSender::onReadyRead()
{
    // Only answers to this program's offers are read on this connection.
    m_reader.readMessages(&m_socket, [this](const IMMessage &message) { m_outgoing.takeAnswer(message); });
}

void CDirectFileSender::onError()
{
    if (m_ended)
        return;
    m_ended = true;
    if (!m_connected) {
        qDebug() << "onP2PError socketError=" << m_socket.error();
        emit connected(false);
        return;
    }
    // The offer under way learns of the loss before closed is emitted.
    m_outgoing.connectionLost();
    m_connected = false;
    qDebug() << "onP2PDisconnected";
    emit closed();
}
