/*
 * Each listener owns a local socket named by its pid, in a per-name folder of the runtime
 * directory. post connects to every socket there in turn and writes one 16-byte little-endian
 * message of two 64-bit values. The listener reads each connection's message, checks through peer
 * credentials that the sender runs as this user, and emits received with the sender's pid. Sockets
 * that refuse connections are removed.
 */
#include "cwindowmessage.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include "cnamedscope.h"
#include "cpeercredentials.h"

namespace {
// Two 8-byte integers: wParam, then lParam.
constexpr int kMessageBytes = 16;
// Each connect, write and read wait stops after this many milliseconds.
constexpr int kWaitMs = 200;
} // namespace

QString CWindowMessage::busDir(const QString &name)
{
    return CNamedScope::runtimeDir("lumivue-bus/" + CNamedScope::name(name));
}

CWindowMessage::CWindowMessage(const QString &name, QObject *parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
{
    const QString dir = busDir(name);
    if (dir.isEmpty())
        return;
    const QString path = dir + "/" + QString::number(QCoreApplication::applicationPid());
    // A socket file left by an earlier process with this pid would otherwise make listen fail.
    QLocalServer::removeServer(path);
    // Restricts the socket file to this user.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server->listen(path))
        connect(m_server, &QLocalServer::newConnection, this, &CWindowMessage::onNewConnection);
}

CWindowMessage::~CWindowMessage()
{
    m_server->close();
}

bool CWindowMessage::isListening() const
{
    return m_server->isListening();
}

void CWindowMessage::onNewConnection()
{
    // Take connections in the order they were made and read each at once: a
    // poster writes before it opens its next connection, so this keeps order.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // Waits in 200 ms steps until a full message arrives or the sender stops writing; a short
        // message is dropped.
        while (socket->bytesAvailable() < kMessageBytes && socket->waitForReadyRead(kWaitMs)) {
        }
        const CPeerCredentials sender = CPeerCredentials::of(socket->socketDescriptor());
        if (sender.isThisUser() && socket->bytesAvailable() >= kMessageBytes) {
            QDataStream in(socket);
            in.setByteOrder(QDataStream::LittleEndian);
            quint64 wParam = 0;
            qint64 lParam = 0;
            in >> wParam >> lParam;
            emit received(wParam, lParam, sender.pid());
        }
        socket->deleteLater();
    }
}

int CWindowMessage::post(const QString &name, quint64 wParam, qint64 lParam)
{
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << wParam << lParam;

    // Without a private folder there is nobody to reach (and "" would be the working folder).
    const QString folder = busDir(name);
    if (folder.isEmpty())
        return 0;
    const QDir dir(folder);
    int delivered = 0;
    // Socket files are listed only under QDir::System.
    for (const QString &entry : dir.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        const QString path = dir.filePath(entry);
        QLocalSocket socket;
        socket.connectToServer(path, QIODevice::WriteOnly);
        if (!socket.waitForConnected(kWaitMs)) {
            // A listener that died without closing leaves its socket behind.
            if (socket.error() == QLocalSocket::ConnectionRefusedError)
                QFile::remove(path);
            continue;
        }
        socket.write(message);
        if (socket.waitForBytesWritten(kWaitMs))
            ++delivered;
        socket.disconnectFromServer();
    }
    return delivered;
}
