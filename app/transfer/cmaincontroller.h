#pragma once

#include <QNetworkAccessManager>
#include <QObject>

#include "cdirecttransferserver.h"
#include "csendfileitem.h"
#include "ctransferconfig.h"

class CDirectFileSender;
class CIMClient;
class CRelayClient;
class CSendFileTask;
class CTaskItem;

// Runs the device transfer: keeps the account registered at the relay,
// listens for phones on the local network, sends files to a phone directly
// (after an "exchange" through the relay) or, when that cannot work, through
// the service by upload, and fetches files phones offer by address, with
// retries. Every change of a transfer is emitted as a copy for the list.
// Main thread only.
class CMainController : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultDirectPort = 9394;

    explicit CMainController(const CTransferConfig &config, QObject *parent = nullptr);
    ~CMainController() override;

    // After a login: the account's folders and history, then registration.
    void setLogin(const QString &account, const QString &token);
    void setRegistered(bool on);
    bool isLoggedIn() const { return m_loggedIn; }
    QString account() const { return m_account; }
    // download path + account + "/".
    QString userFolder() const { return m_userFolder; }
    quint16 directPort() const { return m_server->port(); }

    // A file to a phone of the account: false unless registered at the relay.
    bool sendFile(const QString &peer, const QString &fileName, const QString &filePath, const QString &fileDesc,
                  const QString &url, bool overDirect, QString *guid);
    bool answerFileRequest(const QString &guid, const QString &from, bool accept, bool isP2P, const QString &fileName);
    void downloadFile(const QString &guid, const QString &from, const QString &url, const QString &fileName);
    void reconnectRelay(const QString &host, quint16 port);
    void setLocalAddress(const QString &address, quint16 port);

signals:
    void userRegister(bool bSuccess, int errNo);
    void userUnregister(bool bSuccess, int errNo);
    void fileSendReponse(QString strGUID, int nReponse);
    // A phone offers a file: answer with answerFileRequest(strGUID, strFrom, accept, bP2P, strFilename).
    void fileSendRequest(QString strGUID, QString strFrom, QString strFilename, int nFileSize, QString strFileDesc,
                         QString strUrl, bool bP2P);
    void uploadProgress(QString strTag, qint64 bytesSent, qint64 bytesTotal);
    void uploadFinish(QString strTag, bool bSuccess, QString strUrl);
    void downloadProgress(QString strTag, qint64 bytesReceived, qint64 bytesTotal);
    // A received file is complete (or failed) at strFilePath.
    void downloadFinish(QString strTag, bool bSuccess, QString strFilePath);
    // The transfer list, for CSendFileModel's slots of the same names.
    void addSendFile(CSendFileItem item, bool bAppend);
    void addSendFiles(QList<CSendFileItem> listItems);
    void updateSendFile(CSendFileItem item);
    void clearSendFiles();

private:
    void onRegistered(bool ok, int status);
    void onRelayOffer(const QString &guid, const QString &from, const QString &fileName, int fileSize,
                      const QString &fileDesc, const QString &url);
    void onSendAnswered(const QString &guid, int status);
    void onExchangeAnswered(const QString &exchangeId, int status, const QString &ipaddr, quint16 ipport);
    void onDirectOffer(const QString &guid, const QString &from, const QString &fileName, int fileSize);
    void onDirectReceived(const QString &guid, const QString &path);
    void onDirectFailed(const QString &guid);
    void connectPeer(CTaskItem *item, const QString &ipaddr, quint16 ipport);
    void onDirectSent(const QString &guid, bool ok, int status);
    void uploadFile(const QString &guid);
    void onUploadFinish(const QString &guid, bool ok, const QString &url);
    void startDownload(const QString &guid);
    void onDownloadFinish(const QString &guid, bool ok, const QString &partPath);
    void finishReceive(const QString &guid, bool ok, const QString &path);
    void offerUploaded(CTaskItem *item);
    void emitUpdate(const CSendFileItem &item);
    QString receiveFolder() const;
    void setFolders(const QString &account);

    CTransferConfig m_config;
    bool m_loggedIn = false;
    QString m_account = QStringLiteral("anonymous");
    QString m_token;
    QString m_userFolder;
    QString m_userFileFolder;
    bool m_historyOpen = false;
    QNetworkAccessManager m_network;
    CIMClient *m_imClient;
    CRelayClient *m_relay;
    CDirectTransferServer *m_server;
    CSendFileTask *m_tasks;
};
