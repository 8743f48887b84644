#include "ccopydatawindow.h"

#include "cnamedscope.h"
#include "cpeercredentials.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>

namespace {
constexpr int kWaitMs = 2000;
constexpr quint32 kMaxData = 64 * 1024 * 1024;
} // namespace

QString CCopyDataWindow::socketPath(const QString &title)
{
    // Titles may hold any character; the socket is named by a digest of it.
    const QByteArray digest = QCryptographicHash::hash(title.toUtf8(), QCryptographicHash::Sha1).toHex();
    return CNamedScope::runtimeDir("lumivue-windows") + "/" + CNamedScope::name(QString::fromLatin1(digest));
}

CCopyDataWindow::CCopyDataWindow(const QString &title, QObject *parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
{
    const QString path = socketPath(title);
    QLocalServer::removeServer(path);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server->listen(path))
        connect(m_server, &QLocalServer::newConnection, this, &CCopyDataWindow::onNewConnection);
}

CCopyDataWindow::~CCopyDataWindow()
{
    m_server->close();
}

bool CCopyDataWindow::isListening() const
{
    return m_server->isListening();
}

bool CCopyDataWindow::find(const QString &title)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath(title));
    const bool found = socket.waitForConnected(kWaitMs);
    socket.abort();
    return found;
}

bool CCopyDataWindow::send(const QString &title, quint64 dataKind, const QByteArray &data)
{
    if (quint64(data.size()) > kMaxData)
        return false;
    QLocalSocket socket;
    socket.connectToServer(socketPath(title));
    if (!socket.waitForConnected(kWaitMs))
        return false;
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << dataKind << quint32(data.size());
    message.append(data);
    socket.write(message);
    // The receiver answers with one byte once it has the whole block.
    const bool taken = socket.waitForBytesWritten(kWaitMs) && socket.waitForReadyRead(kWaitMs);
    socket.disconnectFromServer();
    return taken;
}

void CCopyDataWindow::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (!CPeerCredentials::of(socket->socketDescriptor()).isThisUser()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() < 12)
                return;
            QDataStream in(socket->peek(12));
            in.setByteOrder(QDataStream::LittleEndian);
            quint64 dataKind = 0;
            quint32 length = 0;
            in >> dataKind >> length;
            if (length > kMaxData) {
                socket->abort();
                return;
            }
            if (socket->bytesAvailable() < 12 + qint64(length))
                return;
            socket->read(12);
            const QByteArray data = socket->read(length);
            socket->write("\1", 1);
            emit copyData(dataKind, data);
        });
    }
}
