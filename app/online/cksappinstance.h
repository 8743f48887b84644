#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>

class CKSAppSetting;
class CLoginRequests;
class CNetworkUtility;

// The QML user interface's way to the account ("appInstance"): logging in by
// password or one-time code (the login dialog's requests) or by loginUser,
// the user's information, logout, and the logged-on state and name the header
// binds to. Tokens from the replies go straight to the settings' secret store
// and never pass through QML. Main thread only.
class CKSAppInstance : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool userLogined READ userLogined NOTIFY userLoginedChanged)
    Q_PROPERTY(QString loginUserName READ loginUserName NOTIFY loginUserNameChanged)
    // The nick name when the service gave one, else the account: what the header shows.
    Q_PROPERTY(QString displayName READ displayName NOTIFY loginUserNameChanged)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY usernameChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)

public:
    static const int kMessageDelayMs = 100;

    explicit CKSAppInstance(CKSAppSetting *setting, QObject *parent = nullptr);

    bool userLogined() const { return m_userLogined; }
    QString loginUserName() const { return m_loginUserName; }
    QString displayName() const;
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

public slots:
    // The start-up thread's automatic login.
    void applyAutoLogin(int code, const QJsonObject &data);

signals:
    void userLoginedChanged();
    void loginUserNameChanged();
    void usernameChanged();
    void passwordChanged();
    void showMessageDialog(QString strTitle, QString strMessage);
    // countdown: seconds until another code may be asked (0 on failure); message: the text to show.
    void codeRequested(int code, int countdown, QString message);
    // code 0: logged on; otherwise message is the text to show (may be empty).
    void dialogLoginReplied(int code, QString message);

private:
    void onLogined(bool bSuccess, int nCode, const QString &strNickName, const QString &token, const QString &strMsg);
    void onUserInfo(int code, const QJsonObject &data);
    void onDialogLogin(int code, const QString &message, const QJsonObject &data);
    void onUserLogout();
    void storeUserData(const QJsonObject &data);
    void setLogined(bool logined, const QString &name);
    void showDeferredMessage(const QString &key);

    CKSAppSetting *const m_setting;
    CNetworkUtility *m_network;
    CLoginRequests *m_loginRequests;
    QTimer m_messageTimer;
    QString m_pendingTitle;
    QString m_pendingMessage;
    QString m_dialogAccount;
    QString m_username;
    QString m_password;
    QString m_hashedPassword;
    QString m_loginUserName;
    bool m_userLogined = false;
};
