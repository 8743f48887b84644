#pragma once

#include <QObject>
#include <QTcpSocket>
#include <QTimer>

#include "ctransferframereader.h"
#include "immessage.h"

class CIMClient;

// The program's connection to the relay server: it registers the signed-in
// account (again every minute; after a lost connection it reconnects every
// ten seconds), hands up the offers and exchanges that phones send through
// the relay, and writes the answers. Main thread only.
class CRelayClient : public QObject
{
    Q_OBJECT
public:
    static constexpr int kRegisterIntervalMs = 60000;
    static constexpr int kRetryIntervalMs = 10000;

    CRelayClient(CIMClient *imClient, QObject *parent = nullptr);
    ~CRelayClient() override;

    void connectToRelay(const QString &host, quint16 port);
    // Switches to another relay when the host or the port differ.
    void reconnectRelay(const QString &host, quint16 port);
    // Tests shorten the timers.
    void setIntervals(int registerMs, int retryMs);
    // The address a phone is told to connect to for a direct transfer.
    void setLocalAddress(const QString &address, quint16 port);

    void setLogin(const QString &account, const QString &token);
    void setRegistered(bool on);
    // No more registering of the account (the sign-in has ended); a later
    // setRegistered(false) still unregisters it.
    void stopRegistering() { m_loggedIn = false; }
    bool isConnected() const { return m_connected; }
    QString account() const { return m_account; }

    // Accepts (200) or refuses (500) an offer that came through the relay.
    bool answerFileRequest(const QString &guid, bool accept);
    // Offers a file already uploaded to url; false when not registered.
    bool sendFileOffer(const QString &peer, const QString &fileName, int fileSize, const QString &fileDesc,
                       const QString &url, QString *guid);
    // Asks the phones of peer for their direct address; the answer comes as
    // exchangeAnswered. guid (when given) receives the request's seqid.
    bool sendExchange(const QString &peer, const QString &ipaddr, quint16 ipport, QString *guid);

signals:
    void userRegister(bool bSuccess, int errNo);
    void userUnregister(bool bSuccess, int errNo);
    void fileSendRequest(const QString &strGUID, const QString &strFrom, const QString &strFilename, int nFileSize,
                         const QString &strFileDesc, const QString &strUrl, bool bP2P);
    void fileSendReponse(const QString &strGUID, int nReponse);
    // A phone's answer to the program's "exchange": where to connect.
    void exchangeAnswered(const QString &guid, int status, const QString &ipaddr, quint16 ipport);

private slots:
    void onIMConnected();
    void onIMDisconnected();
    void onIMReadyRead();
    void onRegisterTimeout();

private:
    void handleMessage(const IMMessage &message);
    void handleResponse(const IMMessage &message);
    void handleRequest(const IMMessage &message);

    CIMClient *m_imClient;
    QTcpSocket m_socket;
    CTransferFrameReader m_reader;
    QTimer m_registerTimer;
    int m_registerMs = kRegisterIntervalMs;
    int m_retryMs = kRetryIntervalMs;
    QString m_host;
    quint16 m_port = 0;
    QString m_localAddress;
    quint16 m_localPort = 0;
    bool m_connected = false;
    bool m_loggedIn = false;
    QString m_account = QStringLiteral("anonymous");
    // The account signed out, whose unregister answer is still to come.
    QString m_leavingAccount;
    QString m_token;
};
