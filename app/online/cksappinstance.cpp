/*
 * Application-wide object that links the shell settings, the login dialog requests and the main
 * controller. The constructor builds the controller's configuration from settings, then
 * initTransfer creates the controller and send-file model, and only then connectController wires
 * their signals. It keeps login state, the pairing QR text, the auto-receive and auto-open
 * choices, inbox polling and a delayed message dialog. Every login path ends by storing the user
 * token, which makes the settings emit userLogin and so calls getUserInfo. Image functions are
 * forwarded to the controller, and their replies come back as re-emitted controller signals.
 */
#include "cksappinstance.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QSettings>
#include <QUrl>

#include "cautoreceive.h"
#include "cavatarfetch.h"
#include "cloginrequests.h"
#include "cmaincontroller.h"
#include "controllerconfig.h"
#include "cpairingcode.h"
#include "crecenttargets.h"
#include "creplyenvelope.h"
#include "csendfilemodel.h"
#include "ctransfersettings.h"
#include "itransfercontrol.h"
#include "loading/cfilekinds.h"
#include "onlinelog.h"
#include "shell/cksappsetting.h"
#include "shell/cksprivatefiles.h"
#include "shell/ckstranslator.h"
#include "shell/kslog.h"

namespace {

// The service answers this for an ended token; the request frame has told the user already.
const int kTokenExpiredCode = 12;

// How often a failed relay upload or download is tried again.
const int kTransferRetryLimit = 5;

// Fills only the endpoints and the terminal code; the relay, port, address and download fields are
// added in initTransfer.
ControllerConfig configFor(CKSAppSetting *setting)
{
    ControllerConfig config;
    config.setEndpoints(setting->getBackEndUrl());
    config.terminalCode = setting->getTerminalCode();
    return config;
}

// Received files open by themselves only when they lie in the download folder
// and are pictures the viewer decodes itself: not documents, which run through
// plug-ins, nor editor files, and never a file whose content no image reader
// recognises.
bool isReadablePicture(const QString &path, const QString &downloadFolder)
{
    // Links and non-files are refused before any path is compared.
    const QFileInfo file(path);
    if (!file.isFile() || file.isSymLink() || !CFileKinds::supportFileFormat(path))
        return false;
    // canonicalPath is empty when the folder does not exist, and then nothing opens.
    const QString folder = QDir(downloadFolder).canonicalPath();
    // The trailing '/' keeps a sibling such as "Downloads2" from matching "Downloads", and
    // canonical paths stop "../" segments from passing.
    if (folder.isEmpty() || !file.canonicalFilePath().startsWith(folder + QLatin1Char('/')))
        return false;
    static const QStringList kNotPictures{"pdf", "ai", "eps", "zpd", "zpt", "zmd", "zmt", "zpg"};
    if (kNotPictures.contains(file.suffix().toLower()))
        return false;
    QImageReader reader(path);
    // Judging by the bytes means a renamed non-image file with a ".png" suffix fails canRead.
    reader.setDecideFormatFromContent(true);
    return reader.canRead();
}

// The port phones connect to on the local network: the program's setting
// "transfer/p2pport" when a deployment (or a test) moves it, else 9394.
int directPort(const QString &programSettingFile)
{
    const QSettings ini(programSettingFile, QSettings::IniFormat);
    bool ok = false;
    const int port = ini.value(QStringLiteral("transfer/p2pport")).toInt(&ok);
    // "abc", "0" or "70000" all fall back to the default port.
    return ok && port > 0 && port <= 65535 ? port : CMainController::kDefaultDirectPort;
}

} // namespace

CKSAppInstance *CKSAppInstance::s_instance = nullptr;

CKSAppInstance *CKSAppInstance::instance()
{
    // Created lazily. It is deleted with the settings object, and because the pointer is reset, a
    // later call builds a fresh instance.
    if (!s_instance) {
        CKSAppSetting *setting = CKSAppSetting::instance();
        s_instance = new CKSAppInstance(setting);
        connect(setting, &QObject::destroyed, s_instance, [] { destroyInstance(); });
    }
    return s_instance;
}

void CKSAppInstance::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

CKSAppInstance::CKSAppInstance(CKSAppSetting *setting, QObject *parent)
    : QObject(parent)
    , m_setting(setting)
    , m_loginRequests(new CLoginRequests(setting->getBackEndUrl(), setting->getTerminalCode(), this))
    , m_avatar(new CAvatarFetch(setting->getAppDataPath(false) + QStringLiteral("avatar"), this))
    , m_config(configFor(setting))
    , m_autoReceive(new CAutoReceive(this))
{
    // An avatar only shows while logged in, as a file URL for the UI; an empty file or a
    // logged-out user clears it.
    connect(m_avatar, &CAvatarFetch::fetched, this, [this](const QString &file) {
        setAvatarFile(file.isEmpty() || !m_userLogined ? QString() : QUrl::fromLocalFile(file).toString());
    });
    // QTimer::start restarts a running single-shot timer, so several messages in quick succession
    // show only the last one.
    m_messageTimer.setSingleShot(true);
    m_messageTimer.setInterval(kMessageDelayMs);
    connect(&m_messageTimer, &QTimer::timeout, this,
            [this] { emit showMessageDialog(m_pendingTitle, m_pendingMessage); });
    connect(m_loginRequests, &CLoginRequests::codeRequested, this, &CKSAppInstance::codeRequested);
    connect(m_loginRequests, &CLoginRequests::loginReplied, this, &CKSAppInstance::onDialogLogin);
    // Every way of logging on ends here: the user's information follows.
    connect(m_setting, &CKSAppSetting::userLogin, this, &CKSAppInstance::getUserInfo);
    connect(m_setting, &CKSAppSetting::afterUserLogout, this, &CKSAppInstance::onUserLogout);
    // The inbox of whoever logged on is asked for at once.
    connect(m_setting, &CKSAppSetting::afterUserLogin, this, [this] { getUserMessageList(0); });
    m_messagePoll.setInterval(kDefaultPollMs);
    // Each tick asks only from the highest message id seen so far, and skips while nobody is
    // logged on.
    connect(&m_messagePoll, &QTimer::timeout, this, [this] {
        if (m_setting->getUserLogon())
            getUserMessageList(m_maxMessageId);
    });
    // Must come before connectController, which connects to the controller and model created here.
    initTransfer();
    connectController();
}

CKSAppInstance::~CKSAppInstance() = default;

void CKSAppInstance::connectController()
{
    using C = CMainController;
    connect(m_controller, &C::userLogin, this, &CKSAppInstance::onUserLogin);
    connect(m_controller, &C::userInfoData, this, &CKSAppInstance::storeUserData);
    connect(m_controller, &C::userInfo, this, &CKSAppInstance::onUserInfo);
    connect(m_controller, &C::updateUserInfo, this, &CKSAppInstance::updateUserInfo);
    connect(m_controller, &C::replyQueryParamByName, this, &CKSAppInstance::onMessageParams);
    connect(m_controller, &C::replyUserMessageList, this, &CKSAppInstance::onMessageList);
    connect(m_controller, &C::replyViewUserMessage, this, &CKSAppInstance::onViewMessage);
    connect(m_controller, &C::onlineImageProcess, this, &CKSAppInstance::onlineImageProcess);
    connect(m_controller, &C::onlineUserImageProcess, this, &CKSAppInstance::onlineUserImageProcess);
    connect(m_controller, &C::replyRetouchSkin, this, &CKSAppInstance::replyRetouchSkin);
    connect(m_controller, &C::replyAIGCStyleList, this, &CKSAppInstance::replyAIGCStyleList);
    connect(m_controller, &C::replyAIGCRandom, this, &CKSAppInstance::replyAIGCRandom);
    connect(m_controller, &C::replyAIGCTxtGenerateImg, this, &CKSAppInstance::replyAIGCTxtGenerateImg);
    connect(m_controller, &C::replyAIGCImgGenerateImg, this, &CKSAppInstance::replyAIGCImgGenerateImg);

    connect(m_controller, &C::userRegister, this, &CKSAppInstance::onUserRegister);
    connect(m_controller, &C::userUnregister, this, &CKSAppInstance::onUserUnregister);
    connect(m_controller, &C::fileSendRequest, this, &CKSAppInstance::onFileSendRequest);
    connect(m_controller, &C::fileSendReponse, this, &CKSAppInstance::onFileSendReponse);
    connect(m_controller, &C::p2pConnected, this, &CKSAppInstance::onP2PConnected);
    connect(m_controller, &C::downloadFinish, this, &CKSAppInstance::onDownloadFinish);
    // Changes to the send-file list go straight to the model, bypassing this class.
    connect(m_controller, &C::addSendFile, m_sendFileModel, &CSendFileModel::addSendFile);
    connect(m_controller, &C::addSendFiles, m_sendFileModel, &CSendFileModel::addSendFiles);
    connect(m_controller, &C::updateSendFile, m_sendFileModel, &CSendFileModel::updateSendFile);
    connect(m_controller, &C::removeSendFile, m_sendFileModel, &CSendFileModel::removeSendFile);
    connect(m_controller, &C::clearSendFiles, m_sendFileModel, &CSendFileModel::clearSendFiles);
}

void CKSAppInstance::initTransfer()
{
    CKSPrivateFiles::protectFile(m_setting->getTransferSettingFile());
    m_transferSettings = std::make_unique<CTransferSettings>(m_setting->getTransferSettingFile());
    // Stored choices are read first. The mode the auto-receive object actually accepted is then
    // written back, so the file holds the value in effect.
    m_recentTarget = m_transferSettings->recentTargets();
    m_autoReceive->setMode(m_transferSettings->autoReceive());
    m_autoOpen = m_transferSettings->autoOpen();
    m_transferSettings->setAutoReceive(m_autoReceive->mode());
    m_transferSettings->setAutoOpen(m_autoOpen);
    // Offers that auto-receive accepts are answered as accepted through acceptFile.
    connect(m_autoReceive, &CAutoReceive::accept, this,
            [this](const QString &guid, const QString &from, bool bP2P, const QString &fileName, const QString &url) {
                acceptFile(guid, from, true, bP2P, fileName, url);
            });

    m_localIPList = CPairingCode::machineAddresses();
    m_localIPIndex = CPairingCode::initialIndex(m_localIPList);
    m_config.relayHost = m_setting->getRelayServerHost();
    m_config.relayPort = m_setting->getRelayServerPort();
    m_config.p2pPort = directPort(m_setting->getProgramSettingFile());
    m_config.localAddress = m_localIPList.value(m_localIPIndex, QStringLiteral("0.0.0.0"));
    m_config.downloadAppUrl = m_setting->getDownloadAppUrl();
    m_config.retryLimit = kTransferRetryLimit;
    m_config.downloadPath = m_setting->getDownloadPath();
    // The folder must exist for received files, and also for isReadablePicture, whose
    // canonical-path check fails on a missing folder.
    QDir().mkpath(m_config.downloadPath);
    rebuildQrcode();
    m_sendFileModel = new CSendFileModel(this);
    // The controller gets the completed configuration; m_transfer is the same object seen through
    // the transfer interface.
    m_controller = new CMainController(m_config, this);
    m_transfer = m_controller;
}

void CKSAppInstance::rebuildQrcode()
{
    // Without any address, the old QR text stays and no change is signalled.
    if (m_localIPList.isEmpty())
        return;
    // Depends on the download URL, the chosen address, the direct port and the account, so each
    // change to one of these calls here.
    m_qrcodeString =
        CPairingCode::text(m_config.downloadAppUrl, m_localIPList.at(m_localIPIndex), m_config.p2pPort, m_account);
    emit qrcodeStringChanged();
}

void CKSAppInstance::setLocalIPIndex(int index)
{
    // With two addresses, index 2 or -1 is ignored, as is the current index.
    if (index == m_localIPIndex || index < 0 || index >= m_localIPList.size())
        return;
    m_localIPIndex = index;
    m_config.localAddress = m_localIPList.at(index);
    emit localIPIndexChanged();
    // A running transfer learns the new address before the QR text is rebuilt.
    if (m_transfer)
        m_transfer->setLocalAddress(m_config.localAddress, m_config.p2pPort);
    rebuildQrcode();
}

void CKSAppInstance::setCurrentSendType(int type)
{
    if (type == m_currentSendType)
        return;
    m_currentSendType = type;
    emit currentSendTypeChanged();
}

void CKSAppInstance::setCurrentTarget(const QString &target)
{
    if (target == m_currentTarget)
        return;
    m_currentTarget = target;
    emit currentTargetChanged();
}

int CKSAppInstance::autoReceive() const
{
    return m_autoReceive->mode();
}

void CKSAppInstance::setAutoReceive(int mode)
{
    // When setMode refuses the value, nothing is stored and nothing is signalled.
    if (mode == m_autoReceive->mode() || !m_autoReceive->setMode(mode))
        return;
    m_transferSettings->setAutoReceive(mode);
    emit autoReceiveChanged();
}

void CKSAppInstance::setAutoOpen(bool on)
{
    if (on == m_autoOpen)
        return;
    m_autoOpen = on;
    m_transferSettings->setAutoOpen(on);
    emit autoOpenChanged();
}

void CKSAppInstance::setUserIMLogined(bool logined)
{
    if (logined == m_userIMLogined)
        return;
    m_userIMLogined = logined;
    emit userIMLoginedChanged();
}

void CKSAppInstance::setFilePath(const QString &path)
{
    if (path == m_selectFile)
        return;
    m_selectFile = path;
    emit selectFileChanged();
}

void CKSAppInstance::setNewDownload(bool arrived)
{
    if (arrived == m_newDownload)
        return;
    m_newDownload = arrived;
    emit newDownloadChanged();
}

void CKSAppInstance::addRecentTarget(const QString &name)
{
    const QStringList targets = CRecentTargets::added(m_recentTarget, name);
    // Settings are written only when the list actually changed.
    if (targets == m_recentTarget)
        return;
    m_recentTarget = targets;
    emit recentTargetChanged();
    m_transferSettings->setRecentTargets(m_recentTarget);
}

void CKSAppInstance::sendSelectedFile()
{
    if (m_selectFile.isEmpty() || m_currentTarget.isEmpty())
        return;
    const QString fileName = QFileInfo(m_selectFile).fileName();
    const QString desc = QStringLiteral("Image file");
    // Type 1 is set only by onP2PConnected for the current guid. In that case the file goes over
    // the direct connection even when the IM server is not logged on.
    if (m_transfer && m_currentSendType == 1) {
        addRecentTarget(m_currentTarget);
        m_transfer->sendFile(m_currentTarget, fileName, m_selectFile, desc, QString(), true, m_currentGuid);
        return;
    }
    // Every other send type needs the IM server login.
    if (!m_transfer || !m_userIMLogined) {
        showDeferredMessage(QStringLiteral("LANG_LOGINIMSERVERFAILED"));
        return;
    }
    addRecentTarget(m_currentTarget);
    m_transfer->sendFile(m_currentTarget, fileName, m_selectFile, desc, QString(), false, m_currentGuid);
}

bool CKSAppInstance::acceptFile(const QString &guid, const QString &from, bool bAccepted, bool isP2P,
                                const QString &filename, const QString &url)
{
    if (!m_transfer)
        return false;
    // The answer is always sent. For an accepted relay offer the result is then the download's,
    // and the answer's result is dropped.
    const bool answered = m_transfer->answerFileRequest(guid, from, bAccepted, isP2P, filename);
    if (!bAccepted || isP2P)
        return answered;
    return m_transfer->downloadFile(guid, from, url, filename);
}

void CKSAppInstance::resetCurrentSend()
{
    setCurrentSendType(0);
    setFilePath(QString());
    setCurrentTarget(QString());
    m_currentGuid.clear();
}

void CKSAppInstance::reconnectServer()
{
    m_transferSettings->setServer(m_config.relayHost, m_config.relayPort);
    if (m_transfer)
        m_transfer->reconnectRelay(m_config.relayHost, m_config.relayPort);
}

bool CKSAppInstance::openReceivedFile(const QString &path)
{
    if (!isReadablePicture(path, m_config.downloadPath))
        return false;
    emit openReceivedPicture(path);
    return true;
}

void CKSAppInstance::onUserRegister(bool bSuccess, int errNo)
{
    // The registration result alone sets the IM login state.
    Q_UNUSED(errNo)
    setUserIMLogined(bSuccess);
}

void CKSAppInstance::onUserUnregister(bool bSuccess, int errNo)
{
    // Any unregister, successful or not, counts as logged out.
    Q_UNUSED(bSuccess)
    Q_UNUSED(errNo)
    setUserIMLogined(false);
}

void CKSAppInstance::onFileSendRequest(const QString &strGUID, const QString &strFrom, const QString &strFilename,
                                       int nFileSize, const QString &strFileDesc, const QString &strUrl, bool bP2P)
{
    qDebug().noquote() << "onFileSendRequest strGUID=" + strGUID + " ,strFrom=" + strFrom
            + " ,strFilename=" + strFilename + " ,nFileSize=" + QString::number(nFileSize)
            + " ,strFileDesc=" + strFileDesc + " ,strUrl=" + strUrl + " ,bP2P=" + (bP2P ? "true" : "false");
    // Auto-receive decides by its mode; accepted offers return through its accept signal.
    m_autoReceive->offer(strGUID, strFrom, strFilename, strUrl, bP2P);
}

void CKSAppInstance::onFileSendReponse(const QString &strGUID, int nReponse)
{
    qDebug().noquote() << "onFileSendReponse nReponse=" + QString::number(nReponse);
    // Replies for other sends are ignored, and an empty guid never matches even when no send is
    // current.
    if (strGUID.isEmpty() || strGUID != m_currentGuid)
        return;
    emit iphoneSendEnd(QStringLiteral("iphoneSendEnd"), nReponse);
    setCurrentSendType(0);
}

void CKSAppInstance::onP2PConnected(const QString &strGUID, bool bConnected)
{
    // A connection for the current send switches to the direct type 1; losing it goes back to 0.
    if (!strGUID.isEmpty() && strGUID == m_currentGuid)
        setCurrentSendType(bConnected ? 1 : 0);
}

void CKSAppInstance::onDownloadFinish(const QString &strTag, bool bSuccess, const QString &strFilePath)
{
    // Set on every finish, failed ones included.
    setNewDownload(true);
    emit downloadFinish(strTag, bSuccess, strFilePath);
    // Reads the shell setting "transfer/auto_open"; openReceivedFile still refuses anything that
    // is not a readable picture in the download folder.
    if (bSuccess && m_setting->value(QStringLiteral("transfer/auto_open"), false).toBool())
        openReceivedFile(strFilePath);
}

QString CKSAppInstance::displayName() const
{
    const QString nickName = m_setting->getUserName();
    // The nickname is shown while logged in, otherwise the last login name.
    return m_userLogined && !nickName.isEmpty() ? nickName : m_loginUserName;
}

void CKSAppInstance::setUsername(const QString &name)
{
    if (m_username == name)
        return;
    m_username = name;
    emit usernameChanged();
}

void CKSAppInstance::setPassword(const QString &password)
{
    if (m_password == password)
        return;
    m_password = password;
    emit passwordChanged();
}

void CKSAppInstance::loginUser()
{
    // The hash is kept, so a later call with the password cleared reuses it; with neither a
    // username nor a hash, nothing is sent.
    if (!m_password.isEmpty())
        m_hashedPassword = CLoginRequests::hashPassword(m_password);
    if (m_username.isEmpty() || m_hashedPassword.isEmpty())
        return;
    m_controller->login(m_username, m_hashedPassword);
}

void CKSAppInstance::onUserLogin(bool bSuccess, int nCode, const QString &strMsg, const QString &strLoginName,
                                 const QString &strToken)
{
    Q_UNUSED(nCode)
    Q_UNUSED(strMsg)
    if (!bSuccess) {
        setLogined(false, strLoginName);
        showDeferredMessage(QStringLiteral("LANG_LOGINFAILED"));
        return;
    }
    // The account in the QR text is the name as typed; the username then becomes the name the
    // service returned.
    m_account = m_username;
    rebuildQrcode();
    setUsername(strLoginName);
    setLogined(true, strLoginName);
    m_controller->setRegistered(true);
    // Marks the user logged on, which asks for the user's information.
    m_setting->setUserToken(strToken);
}

void CKSAppInstance::getUserInfo()
{
    const QString token = m_setting->getUserToken();
    if (!token.isEmpty())
        m_controller->getUserInfo(token);
}

void CKSAppInstance::onUserInfo(bool bSuccess, int nCode, const QString &strMsg, const QString &strLoginName)
{
    qCDebug(lcOnline) << "onUserInfo bSuccess=" << bSuccess << " ,nCode=" << nCode << " ,strMsg=" << strMsg
                      << " ,strLoginName=" << strLoginName;
    if (!bSuccess) {
        setLogined(false, m_loginUserName);
        if (nCode != kTokenExpiredCode)
            showDeferredMessage(QStringLiteral("LANG_LOGINFAILED"));
        return;
    }
    m_account = strLoginName;
    rebuildQrcode();
    setUsername(strLoginName);
    setLogined(true, strLoginName);
    m_controller->setRegistered(true);
}

void CKSAppInstance::logoutUser()
{
    // onUserLogout follows once the settings report afterUserLogout.
    setLogined(false, QString());
    m_setting->setUserLogon(false);
}

void CKSAppInstance::onUserLogout()
{
    setLogined(false, QString());
    setUserIMLogined(false);
    // Also after a user information that failed, whose account is still open.
    if (m_controller->account() != QLatin1String("anonymous"))
        m_controller->setRegistered(false);
    m_avatar->forget();
    setAvatarFile(QString());
    // Reset so the next login's getUserMessageList(0) is not skipped by the guard that skips a
    // full reload.
    m_maxMessageId = 0;
    emit updateUserMessage(QJsonArray());
}

void CKSAppInstance::startMessagePolling()
{
    m_controller->queryParamByName(QStringLiteral("messagetimer"), QStringLiteral("5"));
    // Polling starts at once with the current interval; a "messagetimer" reply may change it
    // later.
    m_messagePoll.start();
}

void CKSAppInstance::onMessageParams(int code, const QJsonArray &params)
{
    if (code != 0)
        return;
    // A reply containing "ai_model" is passed on whole and ends the loop, so a "messagetimer"
    // entry after it in the same array is not applied.
    for (const QJsonValue &value : params) {
        const QJsonObject param = value.toObject();
        const QString name = param.value(QStringLiteral("name")).toString();
        if (name == QLatin1String("ai_model")) {
            emit queryParamByName(0, params);
            return;
        }
        const int interval = name == QLatin1String("messagetimer") ? pollIntervalMs(param) : -1;
        if (interval < 0)
            continue;
        m_messageInterval = interval;
        m_messagePoll.setInterval(m_messageInterval);
    }
}

// "value" holds seconds as text; non-numbers and values of zero or less give -1, which callers
// ignore. Seconds are capped at kMaximumPollMs/1000 before multiplying, so huge values cannot
// overflow, and the result is then bounded to [kMinimumPollMs, kMaximumPollMs]. For example "30"
// gives 30000 when that lies inside the bounds.
int CKSAppInstance::pollIntervalMs(const QJsonObject &param)
{
    bool ok = false;
    const qint64 seconds = param.value(QStringLiteral("value")).toString().toLongLong(&ok);
    if (!ok || seconds <= 0)
        return -1;
    return int(qBound<qint64>(kMinimumPollMs, qMin<qint64>(seconds, kMaximumPollMs / 1000) * 1000, kMaximumPollMs));
}

void CKSAppInstance::getUserMessageList(int id)
{
    KSLog::write(QStringLiteral("getUserMessageList id=%1 maxMessageId=%2").arg(id).arg(m_maxMessageId));
    // Id 0 is the full load after login. Once any message has been seen it is skipped, and polling
    // continues from the highest id.
    if (id == 0 && m_maxMessageId > 0)
        return;
    // The shown list is emptied before a full load refills it.
    if (id == 0)
        emit updateUserMessage(QJsonArray());
    const QString token = m_setting->getUserToken();
    if (!token.isEmpty())
        m_controller->getUserMessageList(token, id);
}

void CKSAppInstance::onMessageList(int code, const QJsonArray &messages)
{
    // Replies arriving after logout are dropped.
    if (code != 0 || !m_setting->getUserLogon())
        return;
    bool unread = false;
    for (const QJsonValue &value : messages) {
        const QJsonObject message = value.toObject();
        m_maxMessageId = qMax(m_maxMessageId, message.value(QStringLiteral("id")).toInt());
        // Status 0 means unread; a missing status counts as read because of the -1 default.
        unread = unread || message.value(QStringLiteral("status")).toInt(-1) == 0;
    }
    // An empty reply leaves the shown list and the unread flag as they were.
    if (messages.isEmpty())
        return;
    emit updateUserMessage(messages);
    emit updateUserMessageStatus(unread);
    m_setting->setUserMessageNotRead(unread);
}

void CKSAppInstance::viewUserMessage(int id)
{
    const QString token = m_setting->getUserToken();
    if (token.isEmpty() || id <= 0)
        return;
    // Kept for userMessagesRead, since the view reply carries only a code.
    m_viewedMessageId = id;
    m_controller->viewUserMessage(token, id);
}

void CKSAppInstance::onViewMessage(int code)
{
    if (code != 0)
        return;
    m_setting->setUserMessageNotRead(false);
    emit updateUserMessageStatus(false);
    emit userMessagesRead(m_viewedMessageId);
}

bool CKSAppInstance::isMobileNumber(const QString &account) const
{
    return CLoginRequests::isMobileNumber(account);
}

bool CKSAppInstance::isEmailAddress(const QString &account) const
{
    return CLoginRequests::isEmailAddress(account);
}

bool CKSAppInstance::sendCommonCode(const QString &account)
{
    return m_loginRequests->sendCommonCode(account);
}

bool CKSAppInstance::loginByPassword(const QString &account, const QString &password)
{
    if (!m_loginRequests->loginByPassword(account, password))
        return false;
    m_dialogAccount = account;
    return true;
}

bool CKSAppInstance::loginByCode(const QString &account, const QString &code)
{
    if (!m_loginRequests->loginByCode(account, code))
        return false;
    m_dialogAccount = account;
    return true;
}

bool CKSAppInstance::isLoginBusy() const
{
    return m_loginRequests->isBusy();
}

void CKSAppInstance::onDialogLogin(int code, const QString &message, const QJsonObject &data)
{
    const QString token = data.value(QStringLiteral("token")).toString();
    // The dialog's account is added because the reply may lack it. The token is stored last, so
    // the user data is in place when the login chain starts.
    if (code == 0 && !token.isEmpty()) {
        QJsonObject user = data;
        user.insert(QStringLiteral("account"), m_dialogAccount);
        storeUserData(user);
        m_setting->setUserToken(token);
    }
    // Success without a token is reported as failure code -1.
    if (code == 0 && token.isEmpty())
        emit dialogLoginReplied(-1, CLoginRequests::loginText(-1)); // no token: not logged on
    else
        emit dialogLoginReplied(code, message);
}

void CKSAppInstance::applyAutoLogin(int code, const QJsonObject &data)
{
    if (code < 0)
        return; // no answer: the user stays logged out, the token stays for the next start
    if (code != 0) {
        // Any error code from the service logs the user out.
        m_setting->setUserLogon(false);
        return;
    }
    storeUserData(data);
    m_setting->setUserLogon(true);
}

// The user's data as the settings keep it; texts from the service are made plain.
void CKSAppInstance::storeUserData(const QJsonObject &data)
{
    const auto text = [&data](const char *key) {
        return CReplyEnvelope::plainText(data.value(QLatin1String(key)).toString());
    };
    // Only keys present in the reply overwrite settings, and the avatar is fetched again each time
    // "headimgurl" is present.
    if (data.contains(QStringLiteral("headimgurl"))) {
        m_setting->setUserAvatar(text("headimgurl"));
        m_avatar->fetch(m_setting->getUserAvatar());
    }
    if (data.contains(QStringLiteral("nickName")))
        m_setting->setUserName(text("nickName"));
    if (data.contains(QStringLiteral("account")))
        m_setting->setAccountNo(text("account"));
    if (data.value(QStringLiteral("userId")).isDouble())
        m_setting->setUserId(QString::number(data.value(QStringLiteral("userId")).toVariant().toLongLong()));
    // The flag is always written, as "0" when missing.
    m_setting->setUserFlag(QString::number(data.value(QStringLiteral("flag")).toInt(0)));
    emit loginUserNameChanged();
}

void CKSAppInstance::setLogined(bool logined, const QString &name)
{
    // Leaving the logged-in state resets the account to "anonymous" and rebuilds the QR text once;
    // later calls find it already reset.
    if (!logined && m_account != QLatin1String("anonymous")) {
        m_account = QStringLiteral("anonymous");
        rebuildQrcode();
    }
    if (m_userLogined != logined) {
        m_userLogined = logined;
        emit userLoginedChanged();
    }
    // The name is set and signalled on every call, even when it is unchanged.
    m_loginUserName = name;
    emit loginUserNameChanged();
}

void CKSAppInstance::showDeferredMessage(const QString &key)
{
    CKSTranslator *translator = CKSTranslator::instance();
    m_pendingTitle = translator->getString(QStringLiteral("LANG_APP_NAME")) + QLatin1Char(' ')
        + translator->getString(QStringLiteral("LANG_MSGBOX_INFO"));
    m_pendingMessage = translator->getString(key);
    // The dialog appears only after kMessageDelayMs.
    m_messageTimer.start();
}

void CKSAppInstance::setAvatarFile(const QString &file)
{
    if (m_avatarFile == file)
        return;
    m_avatarFile = file;
    emit avatarFileChanged();
}

void CKSAppInstance::doOnlineImageProcess(int nType, const QString &strJson)
{
    // Results come back through the controller signals connected in connectController, as do those
    // of the calls below.
    m_controller->doOnlineImageProcess(nType, strJson);
}

void CKSAppInstance::doRetouchSkin(const QString &imgFile, int retouchDegree, int whiteningDegree)
{
    m_controller->doRetouchSkin(imgFile, retouchDegree, whiteningDegree);
}

void CKSAppInstance::doLiquifyFace(const QString &imgFile, int slimDegree)
{
    m_controller->doLiquifyFace(imgFile, slimDegree);
}

void CKSAppInstance::doFaceBeauty(const QString &imgFile, int sharp, int smooth, int white)
{
    m_controller->doFaceBeauty(imgFile, sharp, smooth, white);
}

void CKSAppInstance::doFaceTidyup(const QString &imgFile, const QString &param)
{
    m_controller->doFaceTidyup(imgFile, param);
}

void CKSAppInstance::doFaceMakeup(const QString &imgFile, const QString &resourceType, int strength,
                                  const QString &makeupType)
{
    m_controller->doFaceMakeup(imgFile, resourceType, strength, makeupType);
}

void CKSAppInstance::doGetAIGCStyleList()
{
    m_controller->doGetAIGCStyleList();
}

void CKSAppInstance::doGetAIGCRandom()
{
    m_controller->doGetAIGCRandom();
}

void CKSAppInstance::doAIGCTxtGenerateImg(const QVariantMap &params)
{
    m_controller->doAIGCTxtGenerateImg(params);
}

void CKSAppInstance::doAIGCImgGenerateImg(const QVariantMap &params)
{
    m_controller->doAIGCImgGenerateImg(params);
}
