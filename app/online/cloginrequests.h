#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

class CReplyEnvelope;

// The login dialog's requests: a one-time code for a mobile number or e-mail
// address, and the login by password or by that code. One login at a time.
// Each reply comes back as a signal with the text to show for its code
// (empty for codes the dialog does not explain); server text is plain text.
// Main thread only.
class CLoginRequests : public QObject
{
    Q_OBJECT
public:
    static const int kMobileCountdown = 59;
    static const int kEmailCountdown = 299;

    CLoginRequests(const QString &backEndUrl, const QString &terminalCode, QObject *parent = nullptr);

    // "1", then 3-9, then nine digits.
    Q_INVOKABLE static bool isMobileNumber(const QString &account);
    Q_INVOKABLE static bool isEmailAddress(const QString &account);
    // Lower-case hexadecimal MD5 of the password's Latin-1 bytes, as the service expects it.
    Q_INVOKABLE static QString hashPassword(const QString &password);
    // The translated text for a reply code (-1: no answer), empty when the dialog shows none.
    static QString loginText(int code);
    static QString sendCodeText(int code);

    // False when the account can take no code (the dialog asks for the password instead).
    Q_INVOKABLE bool sendCommonCode(const QString &account);
    // False while another login is under way.
    Q_INVOKABLE bool loginByPassword(const QString &account, const QString &password);
    // False while another login is under way or when the code is not 4 characters.
    Q_INVOKABLE bool loginByCode(const QString &account, const QString &code);
    Q_INVOKABLE bool isBusy() const { return m_busy; }

signals:
    // countdown: seconds until another code may be asked, 0 on failure.
    void codeRequested(int code, int countdown, QString message);
    // data: the reply's "data" on success (token, nickName, headimgurl, userId, flag, createTime).
    void loginReplied(int code, QString message, QJsonObject data);

private:
    void post(const QString &path, const QJsonObject &body, void (CLoginRequests::*handler)(const CReplyEnvelope &));
    void login(const QString &path, const QJsonObject &body);
    void onCodeReply(const CReplyEnvelope &reply);
    void onLoginReply(const CReplyEnvelope &reply);

    const QString m_backEndUrl;
    const QString m_terminalCode;
    QString m_codeAccount;
    bool m_busy = false;
};
