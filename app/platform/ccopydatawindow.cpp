/*
 * Passes data blocks between processes of one user over a local socket named after a window title.
 * A receiver builds a CCopyDataWindow, which listens and emits copyData for each whole frame;
 * senders use the static find and send, which need no instance. Each block is framed by
 * CCopyDataFrame and acknowledged with one byte, which send waits for.
 */
#include "ccopydatawindow.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

#include "ccopydataframe.h"
#include "cnamedscope.h"
#include "cpeercredentials.h"

namespace {
constexpr int kWaitMs = 2000;
} // namespace

QString CCopyDataWindow::socketPath(const QString &title)
{
    // Titles may hold any character; the socket is named by a digest of it.
    const QByteArray digest = QCryptographicHash::hash(title.toUtf8(), QCryptographicHash::Sha1).toHex();
    // An empty runtime folder makes the path empty, and then listening and connecting both fail.
    const QString dir = CNamedScope::runtimeDir("lumivue-windows");
    return dir.isEmpty() ? QString() : dir + "/" + CNamedScope::name(QString::fromLatin1(digest));
}

CCopyDataWindow::CCopyDataWindow(const QString &title, QObject *parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
{
    const QString path = socketPath(title);
    if (path.isEmpty())
        return;
    // A socket file already at the path is deleted first, so a second window with the same title
    // takes the name over.
    QLocalServer::removeServer(path);
    // Only this user may connect; peers are checked again in onNewConnection.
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
    // Only the connection is tested; nothing is written.
    const bool found = socket.waitForConnected(kWaitMs);
    socket.abort();
    return found;
}

bool CCopyDataWindow::send(const QString &title, quint64 dataKind, const QByteArray &data)
{
    // encode refuses data over kMaxData, so oversized blocks fail here without connecting.
    const QByteArray message = CCopyDataFrame::encode(dataKind, data);
    if (message.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(socketPath(title));
    if (!socket.waitForConnected(kWaitMs))
        return false;
    socket.write(message);
    // The receiver answers with one byte once it has the whole block.
    const bool taken = socket.waitForBytesWritten(kWaitMs) && socket.waitForReadyRead(kWaitMs);
    socket.disconnectFromServer();
    return taken;
}

void CCopyDataWindow::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // Connections from another user are dropped before any of their bytes are read.
        if (!CPeerCredentials::of(socket->socketDescriptor()).isThisUser()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { takeBlocks(socket); });
    }
}

void CCopyDataWindow::takeBlocks(QLocalSocket *socket)
{
    // A sender may write several blocks before the first is answered: all
    // that are whole are taken now, as no further signal comes for them.
    quint64 dataKind = 0;
    quint32 length = 0;
    while (socket->bytesAvailable() >= CCopyDataFrame::kHeaderSize) {
        // peek leaves the header in the buffer, so a block not yet whole is read again on the next
        // readyRead.
        if (!CCopyDataFrame::readHeader(socket->peek(CCopyDataFrame::kHeaderSize), &dataKind, &length)) {
            // A length over kMaxData closes the connection instead of waiting for bytes that could
            // fill memory.
            socket->abort();
            return;
        }
        // Example: length 100 needs 112 bytes available before anything is consumed.
        if (socket->bytesAvailable() < CCopyDataFrame::kHeaderSize + qint64(length))
            return;
        socket->read(CCopyDataFrame::kHeaderSize);
        const QByteArray data = socket->read(length);
        // The acknowledgement goes before copyData, so a slow handler does not run out the
        // sender's wait.
        socket->write("\1", 1);
        emit copyData(dataKind, data);
    }
}
