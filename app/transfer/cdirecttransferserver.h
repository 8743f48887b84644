#pragma once

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

#include "cdirectlimits.h"
#include "immessage.h"

class CDirectReceiveConnection;

// The program's listening port for phones on the local network: each
// accepted connection may offer files, which land in the download folder.
// Offers are handed up by their guid and answered with answer(). At most
// limits.maxConnections peers are served at once. Main thread only.
class CDirectTransferServer : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kDefaultPort = 9394;

    explicit CDirectTransferServer(const CDirectLimits &limits = CDirectLimits(), QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port = kDefaultPort);
    quint16 port() const { return m_server.serverPort(); }
    QString errorString() const { return m_server.errorString(); }
    // Where accepted files go; created when missing.
    void setDownloadFolder(const QString &folder);
    QString downloadFolder() const { return m_folder; }
    int connectionCount() const { return m_connections.size(); }

    // Accepts (200) or refuses (500) the offer with that guid.
    bool answer(const QString &guid, bool accept);
    // Whether the connection that carried transfer guid can take an offer of ours now.
    bool canOffer(const QString &guid) const;
    // Offers the phone of transfer guid's connection a file under seqid
    // (guid itself or a new transfer on the same connection).
    bool offerFile(const QString &guid, const QString &seqid, const QByteArray &frame, const QString &filePath,
                   qint64 size);
    // Ends every connection now open, each once the file under way on it is
    // through; later phones are served as before.
    void closeConnectionsWhenIdle();

signals:
    void fileOffered(const QString &guid, const QString &from, const QString &fileName, int fileSize);
    void fileReceived(const QString &guid, const QString &path);
    void fileFailed(const QString &guid);
    void progress(const QString &guid, qint64 done, qint64 total);
    void sendProgress(const QString &seqid, qint64 sent, qint64 total);
    void fileSent(const QString &seqid, bool ok, int status);
    // A phone's connection ended; guids: the transfers it carried.
    void connectionClosed(const QStringList &guids);

private:
    void onNewConnection();
    void onOffered(CDirectReceiveConnection *connection, const IMMessage &offer);
    void onClosed(CDirectReceiveConnection *connection);

    CDirectLimits m_limits;
    QTcpServer m_server;
    QString m_folder;
    QList<CDirectReceiveConnection *> m_connections;
    QHash<QString, CDirectReceiveConnection *> m_offers;
    // Every transfer of a connection, both ways, until it closes.
    QHash<QString, CDirectReceiveConnection *> m_transfers;
};
