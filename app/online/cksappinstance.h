#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>

#include "controllerconfig.h"

class CAutoReceive;
class CAvatarFetch;
class CKSAppSetting;
class CLoginRequests;
class CMainController;
class CSendFileModel;
class CTransferSettings;
class ITransferControl;

// The QML user interface's way to the account ("appInstance"): logging in by
// password or one-time code (the login dialog's requests) or by loginUser,
// the user's information, logout, and the logged-on state and name the header
// binds to. Tokens from the replies go straight to the settings' secret store
// and never pass through QML.
// Also the transfer session: the pairing QR text and the address it offers,
// the file chosen for sending and its target, recent targets, taking offered
// files without asking, and what arrived (the "mobile pic" dot, opening
// received pictures). The session makes the transfer controller from
// controllerConfig(); the account and online image calls go through it, the
// transfers through its ITransferControl side, and it reports to the on…
// slots and the transfer list model. Main thread only.
class CKSAppInstance : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString appVersion READ appVersion CONSTANT)
    Q_PROPERTY(QString qrcodeString READ qrcodeString NOTIFY qrcodeStringChanged)
    Q_PROPERTY(QString selectFile READ selectFile NOTIFY selectFileChanged)
    Q_PROPERTY(QStringList recentTarget READ recentTarget NOTIFY recentTargetChanged)
    Q_PROPERTY(QStringList localIPList READ localIPList CONSTANT)
    Q_PROPERTY(int localIPIndex READ localIPIndex WRITE setLocalIPIndex NOTIFY localIPIndexChanged)
    Q_PROPERTY(int currentSendType READ currentSendType WRITE setCurrentSendType NOTIFY currentSendTypeChanged)
    Q_PROPERTY(QString currentTarget READ currentTarget WRITE setCurrentTarget NOTIFY currentTargetChanged)
    Q_PROPERTY(int autoReceive READ autoReceive WRITE setAutoReceive NOTIFY autoReceiveChanged)
    Q_PROPERTY(bool autoOpen READ autoOpen WRITE setAutoOpen NOTIFY autoOpenChanged)
    Q_PROPERTY(bool userIMLogined READ userIMLogined NOTIFY userIMLoginedChanged)
    Q_PROPERTY(bool userLogined READ userLogined NOTIFY userLoginedChanged)
    Q_PROPERTY(QString loginUserName READ loginUserName NOTIFY loginUserNameChanged)
    // The nick name when the service gave one, else the account: what the header shows.
    Q_PROPERTY(QString displayName READ displayName NOTIFY loginUserNameChanged)
    // The user's picture as a file URL the header shows; empty when there is none.
    Q_PROPERTY(QString avatarFile READ avatarFile NOTIFY avatarFileChanged)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY usernameChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)

public:
    static const int kMessageDelayMs = 100;
    static const int kDefaultPollMs = 600000;
    // The shortest polling the service's "messagetimer" may ask for.
    static const int kMinimumPollMs = 5000;
    static const int kMaximumPollMs = 24 * 3600 * 1000;

    // The process-wide session, made on first call for the process-wide
    // settings; it goes with those settings at the latest.
    static CKSAppInstance *instance();
    static void destroyInstance();

    explicit CKSAppInstance(CKSAppSetting *setting, QObject *parent = nullptr);
    ~CKSAppInstance() override;

    // The program's arguments, given at start-up.
    void setArguments(const QStringList &arguments) { m_arguments = arguments; }
    QStringList arguments() const { return m_arguments; }
    // What the transfer controller is made with.
    const ControllerConfig &controllerConfig() const { return m_config; }
    // The controller the session made (owned).
    CMainController *controller() const { return m_controller; }
    // The transfer list the controller's reports fill.
    CSendFileModel *sendFileModel() const { return m_sendFileModel; }
    // Transfers go to control instead of the session's controller (not owned).
    void setTransferControl(ITransferControl *control) { m_transfer = control; }

    QString appVersion() const { return QStringLiteral("V "); }
    QString qrcodeString() const { return m_qrcodeString; }
    QString selectFile() const { return m_selectFile; }
    QStringList recentTarget() const { return m_recentTarget; }
    QStringList localIPList() const { return m_localIPList; }
    int localIPIndex() const { return m_localIPIndex; }
    void setLocalIPIndex(int index);
    int currentSendType() const { return m_currentSendType; }
    void setCurrentSendType(int type);
    QString currentTarget() const { return m_currentTarget; }
    void setCurrentTarget(const QString &target);
    int autoReceive() const;
    void setAutoReceive(int mode);
    bool autoOpen() const { return m_autoOpen; }
    void setAutoOpen(bool on);
    bool userIMLogined() const { return m_userIMLogined; }
    QString currentGuid() const { return m_currentGuid; }

    Q_INVOKABLE void sendSelectedFile();
    Q_INVOKABLE bool acceptFile(const QString &guid, const QString &from, bool bAccepted, bool isP2P,
                                const QString &filename, const QString &url);
    Q_INVOKABLE void resetCurrentSend();
    Q_INVOKABLE void reconnectServer();
    Q_INVOKABLE bool newDownload() const { return m_newDownload; }
    Q_INVOKABLE void setNewDownload(bool arrived);
    Q_INVOKABLE void setFilePath(const QString &path);
    Q_INVOKABLE void clearFilePath() { setFilePath(QString()); }
    // Shows a received file in the viewer when it is a picture this program reads.
    Q_INVOKABLE bool openReceivedFile(const QString &path);

    bool userLogined() const { return m_userLogined; }
    QString loginUserName() const { return m_loginUserName; }
    QString displayName() const;
    QString avatarFile() const { return m_avatarFile; }
    QString username() const { return m_username; }
    void setUsername(const QString &name);
    QString password() const { return m_password; }
    void setPassword(const QString &password);

    Q_INVOKABLE void loginUser();
    Q_INVOKABLE void getUserInfo();
    // Logs out here and marks the user logged out in the settings.
    Q_INVOKABLE void logoutUser();

    // The login dialog's checks and requests (the dialog shows the texts).
    Q_INVOKABLE bool isMobileNumber(const QString &account) const;
    Q_INVOKABLE bool isEmailAddress(const QString &account) const;
    Q_INVOKABLE bool sendCommonCode(const QString &account);
    Q_INVOKABLE bool loginByPassword(const QString &account, const QString &password);
    Q_INVOKABLE bool loginByCode(const QString &account, const QString &code);
    Q_INVOKABLE bool isLoginBusy() const;

    // The online image functions, through the controller; replies as the signals of the same names.
    Q_INVOKABLE void doOnlineImageProcess(int nType, const QString &strJson);
    Q_INVOKABLE void doRetouchSkin(const QString &imgFile, int retouchDegree, int whiteningDegree);
    Q_INVOKABLE void doLiquifyFace(const QString &imgFile, int slimDegree);
    Q_INVOKABLE void doFaceBeauty(const QString &imgFile, int sharp, int smooth, int white);
    Q_INVOKABLE void doFaceTidyup(const QString &imgFile, const QString &param);
    Q_INVOKABLE void doFaceMakeup(const QString &imgFile, const QString &resourceType, int strength,
                                  const QString &makeupType);
    Q_INVOKABLE void doGetAIGCStyleList();
    Q_INVOKABLE void doGetAIGCRandom();
    Q_INVOKABLE void doAIGCTxtGenerateImg(const QVariantMap &params);
    Q_INVOKABLE void doAIGCImgGenerateImg(const QVariantMap &params);

    // Asks the service's "messagetimer" and starts the inbox polling.
    void startMessagePolling();
    Q_INVOKABLE void getUserMessageList(int id = 0);
    Q_INVOKABLE void viewUserMessage(int id);
    int maxMessageId() const { return m_maxMessageId; }
    int messagePollInterval() const { return m_messagePoll.interval(); }
    // The polling interval a "messagetimer" parameter asks for (its value in
    // seconds), held between the minimum and the maximum; -1 when the value
    // is no positive number, which keeps the interval as it is: the service
    // cannot make the program poll it flat out.
    static int pollIntervalMs(const QJsonObject &param);

public slots:
    // The start-up thread's automatic login.
    void applyAutoLogin(int code, const QJsonObject &data);

    // The transfer controller's reports.
    void onUserRegister(bool bSuccess, int errNo);
    void onUserUnregister(bool bSuccess, int errNo);
    void onFileSendRequest(const QString &strGUID, const QString &strFrom, const QString &strFilename, int nFileSize,
                           const QString &strFileDesc, const QString &strUrl, bool bP2P);
    void onFileSendReponse(const QString &strGUID, int nReponse);
    void onP2PConnected(const QString &strGUID, bool bConnected);
    // A file has arrived: the "mobile pic" dot shows, and with auto-open on
    // ("transfer/auto_open" of the settings) a picture is shown.
    void onDownloadFinish(const QString &strTag, bool bSuccess, const QString &strFilePath);

signals:
    void userLoginedChanged();
    void loginUserNameChanged();
    void usernameChanged();
    void avatarFileChanged();
    void passwordChanged();
    void showMessageDialog(QString strTitle, QString strMessage);
    // countdown: seconds until another code may be asked (0 on failure); message: the text to show.
    void codeRequested(int code, int countdown, QString message);
    // code 0: logged on; otherwise message is the text to show (may be empty).
    void dialogLoginReplied(int code, QString message);
    void updateUserMessage(QJsonArray userMessageObj);
    void updateUserMessageStatus(bool bMsgNotRead);
    // The service marked message id and every older one read.
    void userMessagesRead(int id);
    // The server parameters for the AI panels ("ai_model").
    void queryParamByName(int retCode, QJsonArray arrParam);
    void updateUserInfo(QString m_strUsername, bool bSuccess, QString strFilePath);
    void onlineImageProcess(int nType, int nCode, QString strFilePath, QString strResultFile);
    void onlineUserImageProcess(int nType, int nCode, QJsonObject objResult);
    void replyRetouchSkin(int nCode, QJsonObject objResult);
    void replyAIGCStyleList(int nCode, QJsonObject objData, QJsonArray arrStyle);
    void replyAIGCRandom(int nCode, QJsonObject objData);
    void replyAIGCTxtGenerateImg(int nCode, QJsonObject objResult);
    void replyAIGCImgGenerateImg(int nCode, QJsonObject objResult);

    void qrcodeStringChanged();
    void selectFileChanged();
    void recentTargetChanged();
    void localIPIndexChanged();
    void currentSendTypeChanged();
    void currentTargetChanged();
    void autoReceiveChanged();
    void autoOpenChanged();
    void userIMLoginedChanged();
    void newDownloadChanged();
    void downloadFinish(QString strTag, bool bSuccess, QString strFilePath);
    void iphoneSendEnd(QString apiType, int nReponse);
    // The main window shows this received picture.
    void openReceivedPicture(QString strFilePath);

private:
    void connectController();
    void onUserLogin(bool bSuccess, int nCode, const QString &strMsg, const QString &strLoginName,
                     const QString &strToken);
    void onUserInfo(bool bSuccess, int nCode, const QString &strMsg, const QString &strLoginName);
    void onDialogLogin(int code, const QString &message, const QJsonObject &data);
    void onUserLogout();
    void onMessageParams(int code, const QJsonArray &params);
    void onMessageList(int code, const QJsonArray &messages);
    void onViewMessage(int code);
    void storeUserData(const QJsonObject &data);
    void setLogined(bool logined, const QString &name);
    void showDeferredMessage(const QString &key);
    void initTransfer();
    void rebuildQrcode();
    void addRecentTarget(const QString &name);
    void setUserIMLogined(bool logined);
    void setAvatarFile(const QString &file);

    CKSAppSetting *const m_setting;
    CLoginRequests *m_loginRequests;
    CAvatarFetch *m_avatar;
    QString m_avatarFile;
    QTimer m_messageTimer;
    QTimer m_messagePoll;
    int m_maxMessageId = 0;
    int m_messageInterval = -1;
    int m_viewedMessageId = 0;
    QString m_pendingTitle;
    QString m_pendingMessage;
    QString m_dialogAccount;
    QString m_username;
    QString m_password;
    QString m_hashedPassword;
    QString m_loginUserName;
    bool m_userLogined = false;

    static CKSAppInstance *s_instance;
    QStringList m_arguments;
    ControllerConfig m_config;
    CMainController *m_controller = nullptr;
    CSendFileModel *m_sendFileModel = nullptr;
    ITransferControl *m_transfer = nullptr;
    std::unique_ptr<CTransferSettings> m_transferSettings;
    CAutoReceive *m_autoReceive;
    // The account the QR code offers: "anonymous" until logged in.
    QString m_account = QStringLiteral("anonymous");
    QString m_qrcodeString;
    QString m_selectFile;
    QStringList m_recentTarget;
    QStringList m_localIPList;
    int m_localIPIndex = -1;
    int m_currentSendType = 0;
    QString m_currentTarget;
    QString m_currentGuid;
    bool m_autoOpen = true;
    bool m_userIMLogined = false;
    bool m_newDownload = false;
};
