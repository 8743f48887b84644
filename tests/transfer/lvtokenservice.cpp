/*
 * Serves a minimal HTTP endpoint that answers token lookups. Each connection waits until the
 * request head is complete, looks up the token query item in m_accounts, replies with JSON and
 * closes. m_requests counts the answered requests. The method and body are not looked at.
 */
#include "lvtokenservice.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QUrlQuery>

LvTokenService::LvTokenService()
{
    // Port 0, so url() reports whatever port was chosen.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &LvTokenService::onNewConnection);
}

QString LvTokenService::url() const
{
    return QStringLiteral("http://127.0.0.1:%1/api/v1/pc/getUserInfo").arg(m_server.serverPort());
}

void LvTokenService::onNewConnection()
{
    // Takes every pending connection on each signal.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // The socket is freed after either side closes.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // Peeking leaves an incomplete head buffered until the next readyRead.
            const QByteArray head = socket->peek(8192);
            if (!head.contains("\r\n\r\n"))
                return;
            socket->readAll();
            ++m_requests;
            // For "POST /api/v1/pc/getUserInfo?token=tok-alice HTTP/1.1", the second
            // space-separated word is the path with its query.
            const QByteArray target = head.split(' ').value(1);
            const QUrlQuery query(QUrl::fromEncoded(target).query());
            const QByteArray token = query.queryItemValue("token", QUrl::FullyDecoded).toUtf8();
            // Missing and unknown tokens both get code 12.
            QJsonObject reply{{"code", 12}, {"result", "token has expired"}};
            if (m_accounts.contains(token))
                reply = {{"code", 0}, {"data", QJsonObject{{"account", m_accounts.value(token)}}}, {"result", "ok"}};
            const QByteArray body = QJsonDocument(reply).toJson(QJsonDocument::Compact);
            // Content-Length is that of the compact body. Connection: close matches the disconnect
            // that follows.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\n\r\n" + body);
            socket->disconnectFromHost();
        });
    }
}
