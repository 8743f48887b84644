/*
 * Each connection attempt starts a single-shot timer, which is stopped on connected. If the timer
 * fires first, the socket is closed and the time-out is reported both as errorOccurred and as
 * timedOut.
 */
#include "ccustomtcpsocket.h"

#include <QDebug>

CCustomTcpSocket::CCustomTcpSocket(QObject *parent)
    : QTcpSocket(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CCustomTcpSocket::onTimeout);
    connect(this, &QTcpSocket::connected, this, &CCustomTcpSocket::onP2PConnected);
}

void CCustomTcpSocket::connectWithTimeout(const QString &host, quint16 port, int timeoutMs)
{
    m_timer.start(timeoutMs);
    connectToHost(host, port);
}

void CCustomTcpSocket::onP2PConnected()
{
    m_timer.stop();
}

void CCustomTcpSocket::onTimeout()
{
    disconnectFromHost();
    close();
    qDebug() << "onTimeout disconnected and close";
    // Set so that slots handling errorOccurred read the time-out from error().
    setSocketError(QAbstractSocket::SocketTimeoutError);
    emit errorOccurred(QAbstractSocket::SocketTimeoutError);
    emit timedOut();
}
