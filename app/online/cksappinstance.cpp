#include "cksappinstance.h"

#include "cloginrequests.h"
#include "cnetworkutility.h"
#include "controllerconfig.h"
#include "creplyenvelope.h"
#include "onlinelog.h"
#include "shell/cksappsetting.h"
#include "shell/ckstranslator.h"

namespace {

// The service answers this for an ended token; the request frame has told the user already.
const int kTokenExpiredCode = 12;

ControllerConfig configFor(CKSAppSetting *setting)
{
    ControllerConfig config;
    config.setEndpoints(setting->getBackEndUrl());
    config.terminalCode = setting->getTerminalCode();
    return config;
}

} // namespace

CKSAppInstance::CKSAppInstance(CKSAppSetting *setting, QObject *parent)
    : QObject(parent)
    , m_setting(setting)
    , m_network(new CNetworkUtility(configFor(setting), this))
    , m_loginRequests(new CLoginRequests(setting->getBackEndUrl(), setting->getTerminalCode(), this))
{
    m_messageTimer.setSingleShot(true);
    m_messageTimer.setInterval(kMessageDelayMs);
    connect(&m_messageTimer, &QTimer::timeout, this,
            [this] { emit showMessageDialog(m_pendingTitle, m_pendingMessage); });
    connect(m_network, &CNetworkUtility::logined, this, &CKSAppInstance::onLogined);
    connect(m_network, qOverload<int, QJsonObject>(&CNetworkUtility::getUserInfo), this, &CKSAppInstance::onUserInfo);
    connect(m_loginRequests, &CLoginRequests::codeRequested, this, &CKSAppInstance::codeRequested);
    connect(m_loginRequests, &CLoginRequests::loginReplied, this, &CKSAppInstance::onDialogLogin);
    // Every way of logging on ends here: the user's information follows.
    connect(m_setting, &CKSAppSetting::userLogin, this, &CKSAppInstance::getUserInfo);
    connect(m_setting, &CKSAppSetting::afterUserLogout, this, &CKSAppInstance::onUserLogout);
}

QString CKSAppInstance::displayName() const
{
    const QString nickName = m_setting->getUserName();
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
    if (!m_password.isEmpty())
        m_hashedPassword = CLoginRequests::hashPassword(m_password);
    if (m_username.isEmpty() || m_hashedPassword.isEmpty())
        return;
    m_network->login(m_username, m_hashedPassword);
}

void CKSAppInstance::onLogined(bool bSuccess, int nCode, const QString &strNickName, const QString &token,
                               const QString &strMsg)
{
    Q_UNUSED(nCode)
    Q_UNUSED(strMsg)
    const QString loginName = strNickName.isEmpty() ? m_username : strNickName;
    if (!bSuccess) {
        setLogined(false, loginName);
        showDeferredMessage(QStringLiteral("LANG_LOGINFAILED"));
        return;
    }
    setUsername(loginName);
    setLogined(true, loginName);
    // Marks the user logged on, which asks for the user's information.
    m_setting->setUserToken(token);
}

void CKSAppInstance::getUserInfo()
{
    const QString token = m_setting->getUserToken();
    if (!token.isEmpty())
        m_network->getUserInfo(token);
}

void CKSAppInstance::onUserInfo(int code, const QJsonObject &data)
{
    const QString account = data.value(QStringLiteral("account")).toString();
    qCDebug(lcOnline) << "onUserInfo bSuccess=" << (code == 0) << " ,nCode=" << code << " ,strMsg="
                      << " ,strLoginName=" << account;
    if (code != 0) {
        setLogined(false, m_loginUserName);
        if (code != kTokenExpiredCode)
            showDeferredMessage(QStringLiteral("LANG_LOGINFAILED"));
        return;
    }
    storeUserData(data);
    setUsername(account);
    setLogined(true, account);
}

void CKSAppInstance::logoutUser()
{
    setLogined(false, QString());
    m_setting->setUserLogon(false);
}

void CKSAppInstance::onUserLogout()
{
    setLogined(false, QString());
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
    if (code == 0 && !token.isEmpty()) {
        QJsonObject user = data;
        user.insert(QStringLiteral("account"), m_dialogAccount);
        storeUserData(user);
        m_setting->setUserToken(token);
    }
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
    if (data.contains(QStringLiteral("headimgurl")))
        m_setting->setUserAvatar(text("headimgurl"));
    if (data.contains(QStringLiteral("nickName")))
        m_setting->setUserName(text("nickName"));
    if (data.contains(QStringLiteral("account")))
        m_setting->setAccountNo(text("account"));
    if (data.value(QStringLiteral("userId")).isDouble())
        m_setting->setUserId(QString::number(data.value(QStringLiteral("userId")).toVariant().toLongLong()));
    m_setting->setUserFlag(QString::number(data.value(QStringLiteral("flag")).toInt(0)));
    emit loginUserNameChanged();
}

void CKSAppInstance::setLogined(bool logined, const QString &name)
{
    if (m_userLogined != logined) {
        m_userLogined = logined;
        emit userLoginedChanged();
    }
    m_loginUserName = name;
    emit loginUserNameChanged();
}

void CKSAppInstance::showDeferredMessage(const QString &key)
{
    CKSTranslator *translator = CKSTranslator::instance();
    m_pendingTitle = translator->getString(QStringLiteral("LANG_APP_NAME")) + QLatin1Char(' ')
        + translator->getString(QStringLiteral("LANG_MSGBOX_INFO"));
    m_pendingMessage = translator->getString(key);
    m_messageTimer.start();
}
