#pragma once

#include <QDir>
#include <QHash>
#include <QObject>
#include <QTcpServer>

#include "cphonelink.h"

class QFile;
class QTcpSocket;

// The phone's receiving side: registered at the relay for its account, it
// answers "exchange" with its own listening address (or the status it is told
// to give) and accepts offers; files sent over a direct connection land in
// the output folder under a safe name of their own, never over another file.
// Ends after the given number of files. Main thread only.
class CPhoneReceiver : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QString account;
        QString relayHost;
        quint16 relayPort = 0;
        QString listenAddress = QStringLiteral("127.0.0.1");
        // Told to a PC's exchange instead of the listening address, when set.
        QString announceHost;
        quint16 announcePort = 0;
        // Offers with a download address are fetched.
        bool fetch = false;
        QString outDir;
        int exchangeStatus = 200;
        // An exchange is answered this late (the PC may have moved on).
        int answerDelayMs = 0;
        int count = 1;
        qint64 maxFileBytes = 512 * 1024 * 1024;
    };

    explicit CPhoneReceiver(const Options &options);
    ~CPhoneReceiver() override;

    bool start();

private:
    struct Incoming
    {
        CTransferFrameReader reader;
        QFile *file = nullptr;
        QString name;
        qint64 remaining = 0;
    };

    void onRelayReadyRead();
    void onRelayMessage(const IMMessage &message);
    void onNewConnection();
    void onDirectReadyRead(QTcpSocket *socket);
    void fetchOffered(const IMMessage &offer);
    void acceptOffer(QTcpSocket *socket, Incoming &incoming, const IMMessage &offer);
    void writeFileBytes(Incoming &incoming, const QByteArray &bytes);
    void finished();

    Options m_options;
    QTcpServer m_server;
    QTcpSocket *m_relay = nullptr;
    CTransferFrameReader m_relayReader;
    QHash<QTcpSocket *, Incoming *> m_incoming;
    int m_done = 0;
};
