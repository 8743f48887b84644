/*
 * Accepts phones' TCP connections on the direct port and wraps each one in a
 * CDirectReceiveConnection that the server owns. The connection's signals are forwarded up
 * unchanged, except offers and closing, which pass through onOffered and onClosed. Two hashes map
 * a transfer's guid or seqid to its connection. m_offers holds offers not yet answered, and
 * answer() takes the entry out. m_transfers keeps every transfer a connection has carried, in both
 * directions, so that later offers of ours can find that connection. When a connection closes,
 * both hashes drop its entries, it is deleted later, and the guids of its transfers are reported.
 */
#include "cdirecttransferserver.h"

#include <QDebug>
#include <QDir>
#include <QTcpSocket>

#include "cdirectreceiveconnection.h"

CDirectTransferServer::CDirectTransferServer(const CDirectLimits &limits, QObject *parent)
    : QObject(parent)
    , m_limits(limits)
{
    connect(&m_server, &QTcpServer::newConnection, this, &CDirectTransferServer::onNewConnection);
    // Accept errors are only logged here.
    connect(&m_server, &QTcpServer::acceptError, this,
            [this] { qDebug() << "direct accept failed:" << m_server.errorString(); });
}

bool CDirectTransferServer::listen(const QHostAddress &address, quint16 port)
{
    // On failure the reason stays readable through errorString().
    if (m_server.listen(address, port))
        return true;
    qDebug() << "direct port not open:" << m_server.errorString();
    return false;
}

void CDirectTransferServer::setDownloadFolder(const QString &folder)
{
    m_folder = folder;
    // mkpath also makes any missing parent folders; the folder is stored even when it cannot be
    // made.
    QDir().mkpath(folder);
}

void CDirectTransferServer::onNewConnection()
{
    // Drains every pending socket in one go, since one newConnection signal can stand for several
    // sockets.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // When the server is full or has no download folder, abort() drops the socket without
        // flushing and deleteLater frees it once control is back in the event loop.
        if (m_connections.size() >= m_limits.maxConnections || m_folder.isEmpty()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The server is the parent, so the connection lives until onClosed deletes it or the
        // server goes.
        auto *connection = new CDirectReceiveConnection(socket, m_folder, m_limits, this);
        m_connections << connection;
        // The lambdas capture the connection so that onOffered and onClosed know which peer spoke.
        connect(connection, &CDirectReceiveConnection::offered, this,
                [this, connection](const IMMessage &offer) { onOffered(connection, offer); });
        connect(connection, &CDirectReceiveConnection::closed, this, [this, connection] { onClosed(connection); });
        connect(connection, &CDirectReceiveConnection::fileReceived, this, &CDirectTransferServer::fileReceived);
        connect(connection, &CDirectReceiveConnection::fileFailed, this, &CDirectTransferServer::fileFailed);
        connect(connection, &CDirectReceiveConnection::progress, this, &CDirectTransferServer::progress);
        connect(connection, &CDirectReceiveConnection::sendProgress, this, &CDirectTransferServer::sendProgress);
        connect(connection, &CDirectReceiveConnection::fileSent, this, &CDirectTransferServer::fileSent);
    }
}

void CDirectTransferServer::onOffered(CDirectReceiveConnection *connection, const IMMessage &offer)
{
    // A guid already in use is another connection's: this offer is not taken.
    if (m_offers.contains(offer.seqid) && m_offers.value(offer.seqid) != connection)
        return;
    // The same connection repeating a guid only rewrites its own entry, and the offer goes up
    // again.
    m_offers.insert(offer.seqid, connection);
    // Kept in m_transfers as well, so offers of ours can later reach this connection by the same
    // guid.
    m_transfers.insert(offer.seqid, connection);
    emit fileOffered(offer.seqid, offer.userfrom, offer.file, offer.filesize);
}

bool CDirectTransferServer::answer(const QString &guid, bool accept)
{
    // take() removes the entry, so each offer is answered once; a second answer, or an unknown
    // guid, returns false.
    CDirectReceiveConnection *connection = m_offers.take(guid);
    return connection && connection->answer(guid, accept);
}

bool CDirectTransferServer::canOffer(const QString &guid) const
{
    const CDirectReceiveConnection *connection = m_transfers.value(guid);
    return connection && connection->canOffer();
}

bool CDirectTransferServer::offerFile(const QString &guid, const QString &seqid, const QByteArray &frame,
                                      const QString &filePath, qint64 size)
{
    CDirectReceiveConnection *connection = m_transfers.value(guid);
    // A seqid in use on another connection would hand that one's answers here.
    if (!connection || (m_transfers.contains(seqid) && m_transfers.value(seqid) != connection)
        || !connection->offerFile(seqid, frame, filePath, size))
        return false;
    // Only a successful offer maps seqid; when seqid equals guid this re-inserts the same pair.
    m_transfers.insert(seqid, connection);
    return true;
}

void CDirectTransferServer::closeConnectionsWhenIdle()
{
    // A connection may close at once, which takes it off the list.
    const QList<CDirectReceiveConnection *> connections = m_connections;
    for (CDirectReceiveConnection *connection : connections)
        connection->closeWhenIdle();
}

void CDirectTransferServer::onClosed(CDirectReceiveConnection *connection)
{
    // Every entry that names the connection goes, so no pointer to it outlives the deleteLater
    // below.
    m_connections.removeOne(connection);
    for (auto it = m_offers.begin(); it != m_offers.end();) {
        if (it.value() == connection)
            it = m_offers.erase(it);
        else
            ++it;
    }
    QStringList guids;
    for (auto it = m_transfers.begin(); it != m_transfers.end();) {
        if (it.value() == connection) {
            guids << it.key();
            it = m_transfers.erase(it);
        } else {
            ++it;
        }
    }
    // Deleted later because this runs inside the connection's own closed signal.
    connection->deleteLater();
    // A connection that carried no transfer is not reported.
    if (!guids.isEmpty())
        emit connectionClosed(guids);
}
