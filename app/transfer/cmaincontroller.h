#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QObject>
#include <QVariantMap>

#include "cdirecttransferserver.h"
#include "csendfileitem.h"
#include "ctransferconfig.h"
#include "itransfercontrol.h"
#include "online/controllerconfig.h"

class CDirectFileSender;
class CIMClient;
class CNetworkUtility;
class COnlineImageFunctions;
class CRelayClient;
class CSendFileTask;
class CTaskItem;

// Runs the device transfer: keeps the account registered at the relay,
// listens for phones on the local network, sends files to a phone directly
// (after an "exchange" through the relay) or, when that cannot work, through
// the service by upload, and fetches files phones offer by address, with
// retries. Every change of a transfer is emitted as a copy for the list.
// It also owns the service's REST client: the session's account and online
// image calls go through it and their replies come back as its signals; a
// login or user information sets the transfer's account.
// Main thread only.
class CMainController : public QObject, public ITransferControl
{
    Q_OBJECT
public:
    static constexpr int kDefaultDirectPort = 9394;

    explicit CMainController(const ControllerConfig &config, QObject *parent = nullptr);
    // transfer: the transfer's part of config, for callers (tests) that tune it.
    CMainController(const ControllerConfig &config, const CTransferConfig &transfer, QObject *parent = nullptr);
    ~CMainController() override;
    // The transfer's part of a controller configuration.
    static CTransferConfig transferConfig(const ControllerConfig &config);

    // The service's account calls; replies come as userLogin, userInfo and the reply… signals.
    void login(const QString &account, const QString &hashedPassword);
    void getUserInfo(const QString &token);
    void getUserMessageList(const QString &token, int id);
    void viewUserMessage(const QString &token, int id);
    void queryParamByName(const QString &name, const QString &systype);
    // The online image functions, with the user's token (fields as COnlineImageFunctions reads them).
    void doOnlineImageProcess(int nType, const QString &strJson);
    void doRetouchSkin(const QString &imgFile, int retouchDegree, int whiteningDegree);
    void doLiquifyFace(const QString &imgFile, int slimDegree);
    void doFaceBeauty(const QString &imgFile, int sharp, int smooth, int white);
    void doFaceTidyup(const QString &imgFile, const QString &param);
    void doFaceMakeup(const QString &imgFile, const QString &resourceType, int strength, const QString &makeupType);
    void doGetAIGCStyleList();
    void doGetAIGCRandom();
    void doAIGCTxtGenerateImg(const QVariantMap &params);
    void doAIGCImgGenerateImg(const QVariantMap &params);

    // After a login: the account's folders and history, then registration.
    void setLogin(const QString &account, const QString &token);
    // Registers (true) the account at the relay, or unregisters and falls
    // back to the anonymous account.
    void setRegistered(bool on);
    bool isLoggedIn() const { return m_loggedIn; }
    QString account() const { return m_account; }
    // download path + account + "/".
    QString userFolder() const { return m_userFolder; }
    quint16 directPort() const { return m_server->port(); }

    // A file to a phone of the account: false unless registered at the relay,
    // or (overDirect) unless transfer guid's direct connection is up and free.
    bool sendFile(const QString &peer, const QString &fileName, const QString &filePath, const QString &fileDesc,
                  const QString &url, bool overDirect, QString &guid) override;
    bool answerFileRequest(const QString &guid, const QString &from, bool accept, bool isP2P,
                           const QString &fileName) override;
    bool downloadFile(const QString &guid, const QString &from, const QString &url, const QString &fileName) override;
    void reconnectRelay(const QString &host, int port) override;
    void setLocalAddress(const QString &address, int port) override;

signals:
    // strLoginName: the nick name, else the account given to login.
    void userLogin(bool bSuccess, int nCode, QString strMsg, QString strLoginName, QString strToken);
    // The user information's data object, before userInfo (the session keeps the user's data).
    void userInfoData(QJsonObject infoObj);
    void userInfo(bool bSuccess, int nCode, QString strMsg, QString strLoginName);
    // strFilePath: the user's folder + "file/".
    void updateUserInfo(QString strTag, bool bSuccess, QString strFilePath);
    void replyUserMessageList(int retCode, QJsonArray userMessageObj);
    void replyViewUserMessage(int retCode);
    void replyQueryParamByName(int retCode, QJsonArray arrParam);
    // Face separation and style transfer (nType 0, 1).
    void onlineImageProcess(int nType, int nCode, QString strFilePath, QString strResultFile);
    // Cut-out, super-resolution and sky segmentation (nType 2, 3, 4).
    void onlineUserImageProcess(int nType, int nCode, QJsonObject objResult);
    void replyRetouchSkin(int nCode, QJsonObject objResult);
    void replyAIGCStyleList(int nCode, QJsonObject objData, QJsonArray arrStyle);
    void replyAIGCRandom(int nCode, QJsonObject objData);
    void replyAIGCTxtGenerateImg(int nCode, QJsonObject objResult);
    void replyAIGCImgGenerateImg(int nCode, QJsonObject objResult);
    void onlineProcessProgress(QString strTag, qint64 nDone, qint64 nTotal);

    void userRegister(bool bSuccess, int errNo);
    void userUnregister(bool bSuccess, int errNo);
    void fileSendReponse(QString strGUID, int nReponse);
    // A connection this program opened to a phone for no transfer of its own
    // is up (or has ended): sendFile(overDirect = true, strGUID) sends over it.
    void p2pConnected(QString strGUID, bool bConnected);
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
    void removeSendFile(QString strGUID);
    void clearSendFiles();

private:
    void connectNetwork();
    void onLogined(bool bSuccess, int nCode, const QString &strNickName, const QString &token, const QString &strMsg);
    void onGetUserInfo(int code, const QJsonObject &data);
    void setLoggedOut();
    void openAccount(const QString &account, const QString &token);
    void onRegistered(bool ok, int status);
    void onRelayOffer(const QString &guid, const QString &from, const QString &fileName, int fileSize,
                      const QString &fileDesc, const QString &url);
    void onSendAnswered(const QString &guid, int status);
    void onExchangeAnswered(const QString &exchangeId, int status, const QString &ipaddr, quint16 ipport);
    void onDirectOffer(const QString &guid, const QString &from, const QString &fileName, int fileSize);
    void onDirectReceived(const QString &guid, const QString &path);
    void onDirectFailed(const QString &guid);
    bool sendOverDirect(const QString &peer, const QString &fileName, const QString &filePath, const QString &fileDesc,
                        const QString &url, QString &guid);
    bool offerOverDirect(const QString &guid, const QString &seqid, const QByteArray &frame, const QString &filePath,
                         qint64 size);
    void connectPeer(const QString &exchangeId, const QString &ipaddr, quint16 ipport);
    void onP2PConnected(CDirectFileSender *link);
    void onP2PError(CDirectFileSender *link);
    void onP2PDisconnected(CDirectFileSender *link);
    void onServerDisconnected(const QStringList &guids);
    void forgetConnection(const QString &guid, bool outgoing);
    void endDirectConnections();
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
    CNetworkUtility *m_network;
    COnlineImageFunctions *m_onlineFunctions;
    bool m_loggedIn = false;
    QString m_loginAccount;
    QString m_account = QStringLiteral("anonymous");
    QString m_token;
    // The token of the user information asked for last.
    QString m_infoToken;
    QString m_userFolder;
    QString m_userFileFolder;
    bool m_historyOpen = false;
    // Uploads and downloads of transferred files.
    QNetworkAccessManager m_transferNetwork;
    CIMClient *m_imClient;
    CRelayClient *m_relay;
    CDirectTransferServer *m_server;
    CSendFileTask *m_tasks;
    // The connections this program opened to phones, by the transfers they carry.
    QHash<QString, CDirectFileSender *> m_links;
};
