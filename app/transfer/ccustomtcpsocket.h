#pragma once

#include <QTcpSocket>
#include <QTimer>

// A socket towards a phone that gives up connecting after a time-out and
// reports it as SocketTimeoutError, so that a peer behind a firewall costs
// two seconds rather than the system's minutes.
class CCustomTcpSocket : public QTcpSocket
{
    Q_OBJECT
public:
    static constexpr int kConnectTimeoutMs = 2000;

    explicit CCustomTcpSocket(QObject *parent = nullptr);

    void connectWithTimeout(const QString &host, quint16 port, int timeoutMs = kConnectTimeoutMs);

signals:
    void timedOut();

private slots:
    void onP2PConnected();
    void onTimeout();

private:
    QTimer m_timer;
};
