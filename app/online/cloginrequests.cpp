/*
 * Sends the login dialog's requests as JSON POSTs to the back-end URL plus a path, each through a
 * new CHttpItem child of this object, and turns each reply, parsed by CReplyEnvelope, into
 * codeRequested or loginReplied with a translated text from a per-request code table. m_busy is
 * set by login() and cleared only by onLoginReply, and it gates both login calls. m_codeAccount
 * keeps the last account a code was asked for, so the reply's countdown fits that account's kind.
 */
#include "cloginrequests.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>

#include "chttpitem.h"
#include "creplyenvelope.h"
#include "shell/ckstranslator.h"

namespace {

// Passed to every request as its timeout, in the same place CNetworkUtility passes its timeout in
// seconds.
const int kTimeout = 45;

// One row of a reply-code table: the code, the translation key, and the English fallback handed to
// the translator.
struct CodeText
{
    int code;
    const char *key;
    const char *text;
};

// Linear search where the first matching row wins; no match gives an empty string, which is how
// codes without a row (0, for example) produce no text.
QString textFor(const CodeText *table, int size, int code)
{
    for (int i = 0; i < size; ++i) {
        if (table[i].code == code)
            return CKSTranslator::instance()->getString(QLatin1String(table[i].key), QLatin1String(table[i].text));
    }
    return QString();
}

} // namespace

CLoginRequests::CLoginRequests(const QString &backEndUrl, const QString &terminalCode, QObject *parent)
    : QObject(parent)
    , m_backEndUrl(backEndUrl)
    , m_terminalCode(terminalCode)
{ }

bool CLoginRequests::isMobileNumber(const QString &account)
{
    // Compiled once and shared by every call; "13812345678" matches, "12812345678" fails on its
    // second digit.
    static const QRegularExpression mobile(QStringLiteral("^1[3-9][0-9]{9}$"));
    return mobile.match(account).hasMatch();
}

bool CLoginRequests::isEmailAddress(const QString &account)
{
    static const QRegularExpression email(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return email.match(account).hasMatch();
}

QString CLoginRequests::hashPassword(const QString &password)
{
    // The result is always 32 hex characters, whatever the password's length.
    return QString::fromLatin1(QCryptographicHash::hash(password.toLatin1(), QCryptographicHash::Md5).toHex());
}

QString CLoginRequests::loginText(int code)
{
    static const CodeText table[] = {
        {110, "IDS_LOGIN_ERROR_UNKNOWN", "Unknown error."},
        {115, "IDS_LOGIN_ERROR_ACCOUNTORPWD", "Account or password error."},
        {117, "IDS_LOGIN_ERROR_ACCOUNTORPWD", "Account or password error."},
        {118, "IDS_LOGIN_ERROR_EMAIL_ADDRESS", "Email address error."},
        {119, "IDS_LOGIN_ERROR_MOBILE_INVALID", "Mobile number error."},
        {123, "IDS_LOGIN_ERROR_VERIFYCODE", "Verify code error."},
        {-1, "IDS_LOGIN_ERROR_RETRY", "Login error, please retry later."},
    };
    return textFor(table, int(std::size(table)), code);
}

QString CLoginRequests::sendCodeText(int code)
{
    static const CodeText table[] = {
        {118, "IDS_LOGIN_ERROR_EMAIL_ADDRESS", "Email address error."},
        {119, "IDS_LOGIN_ERROR_MOBILE_FORMAT", "Mobile number error."},
        {211, "IDS_LOGIN_ERROR_MOBILE_INVALID", "Mobile number error."},
        {212, "IDS_LOGIN_ERROR_BUSINESS_LIMIT", "Business limit."},
        {-1, "IDS_LOGIN_ERROR_VERIFYCODE", "Verify code error."},
    };
    return textFor(table, int(std::size(table)), code);
}

void CLoginRequests::post(const QString &path, const QJsonObject &body,
                          void (CLoginRequests::*handler)(const CReplyEnvelope &))
{
    // The reply callback checks this guard and drops the reply once this object has been
    // destroyed.
    QPointer<CLoginRequests> self(this);
    auto *item = new CHttpItem(this);
    // The transport's network error is ignored: only the envelope parsed from the body decides
    // what the handler sees.
    item->sendRequest(
        true, m_backEndUrl + path, {}, QStringLiteral("application/json;"),
        QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)),
        [self, handler](QNetworkReply::NetworkError, const QByteArray &reply) {
            if (self)
                (self->*handler)(CReplyEnvelope::parse(reply));
        },
        nullptr, kTimeout);
}

bool CLoginRequests::sendCommonCode(const QString &account)
{
    // Refused before any request is made, and m_codeAccount keeps its earlier value.
    if (!isMobileNumber(account) && !isEmailAddress(account))
        return false;
    // Stored before posting so onCodeReply chooses the countdown by kind; a second call before the
    // first reply overwrites it.
    m_codeAccount = account;
    post(QStringLiteral("/api/v1/pc/sendCommonCode"), {{QStringLiteral("account"), account}},
         &CLoginRequests::onCodeReply);
    return true;
}

void CLoginRequests::onCodeReply(const CReplyEnvelope &reply)
{
    // Example: code 0 for "13812345678" gives 59 seconds, for an e-mail address 299; any nonzero
    // code gives 0.
    const int countdown = reply.code != 0 ? 0 : isMobileNumber(m_codeAccount) ? kMobileCountdown : kEmailCountdown;
    emit codeRequested(reply.code, countdown, sendCodeText(reply.code));
}

void CLoginRequests::login(const QString &path, const QJsonObject &body)
{
    // Set before the request goes out; onLoginReply is the only place that clears it.
    m_busy = true;
    post(path, body, &CLoginRequests::onLoginReply);
}

bool CLoginRequests::loginByPassword(const QString &account, const QString &password)
{
    if (m_busy)
        return false;
    login(QStringLiteral("/api/v1/pc/pclogin"),
          {{QStringLiteral("account"), account},
           {QStringLiteral("password"), hashPassword(password)},
           {QStringLiteral("source"), QStringLiteral("15")},
           {QStringLiteral("terminalCode"), m_terminalCode}});
    return true;
}

bool CLoginRequests::loginByCode(const QString &account, const QString &code)
{
    // Length counts QChars: "12345" is refused with no request sent and m_busy untouched.
    if (m_busy || code.size() != 4)
        return false;
    login(QStringLiteral("/api/v1/pc/checkcode"),
          {{QStringLiteral("account"), account},
           {QStringLiteral("code"), code},
           {QStringLiteral("source"), QStringLiteral("15")},
           {QStringLiteral("terminalCode"), m_terminalCode}});
    return true;
}

void CLoginRequests::onLoginReply(const CReplyEnvelope &reply)
{
    // Cleared before emitting, so a slot reacting to loginReplied can start another login at once.
    m_busy = false;
    // A failed reply always carries an empty data object, so listeners never see data from a
    // refused login.
    emit loginReplied(reply.code, loginText(reply.code), reply.code == 0 ? reply.dataObject() : QJsonObject());
}
