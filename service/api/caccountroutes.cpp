/*
 * Installs the account HTTP routes on a cpp-httplib server and implements them against the service
 * context's database: sending one-time codes, password and code login, user info, and the message
 * inbox. Routes that take fields parse the JSON body through withForm before their handler runs.
 * Both logins end in loggedIn, which stores the hash of a fresh random token with an expiry and
 * returns the token with the user's fields. The user-info and message routes first resolve the
 * caller through m_context.authenticate.
 */
#include "caccountroutes.h"

#include <httplib.h>
#include <limits>
#include <openssl/rand.h>

#include "cpasswordhash.h"
#include "cservicecontext.h"
#include "cserviceform.h"
#include "cservicereply.h"

namespace {

// A code is valid for 300 seconds, and a new code for the same account is refused within 60
// seconds of the last one.
constexpr qint64 kCodeLifetime = 300;
constexpr qint64 kCodeInterval = 60;

QString fourDigits()
{
    quint32 value = 0;
    do {
        // Draws 32 random bits from OpenSSL. A failed draw returns an empty code, which sendCode
        // answers as an unknown error.
        if (RAND_bytes(reinterpret_cast<uchar *>(&value), sizeof value) != 1)
            return {};
    } while (value >= 4294960000u); // a multiple of 10000 keeps the digits even
    // The value is printed as four digits with leading zeros, so 42 becomes 0042.
    return QStringLiteral("%1").arg(value % 10000, 4, 10, QLatin1Char('0'));
}

// A stored hash to check against when the account does not exist, so an
// unknown account costs the same time as a wrong password.
const QString &dummyHash()
{
    // Built on first use, so the first login to an unknown account also pays for making this hash.
    static const QString hash = CPasswordHash::make(QStringLiteral("no such account"));
    return hash;
}

// Reads the request's fields; a malformed body is answered here.
template <typename Handle> httplib::Server::Handler withForm(Handle handle)
{
    return [handle](const httplib::Request &req, httplib::Response &res) {
        CServiceForm form;
        // An empty body is parsed as {}, so a route still runs when the body is empty.
        if (!CServiceForm::fromJson(QByteArray::fromStdString(req.body.empty() ? "{}" : req.body), &form)) {
            CServiceReply::fail(res, CServiceReply::BadRequest, QStringLiteral("the body is not a JSON object"));
            return;
        }
        handle(req, form, res);
    };
}

} // namespace

void CAccountRoutes::install(httplib::Server &server)
{
    using Req = const httplib::Request &;
    using Res = httplib::Response &;
    server.Post("/api/v1/pc/sendCommonCode",
                withForm([this](Req, const CServiceForm &f, Res res) { sendCode(f, res); }));
    server.Post("/api/v1/pc/pclogin", withForm([this](Req, const CServiceForm &f, Res res) { passwordLogin(f, res); }));
    server.Post("/api/v1/pc/checkcode", withForm([this](Req, const CServiceForm &f, Res res) { codeLogin(f, res); }));
    server.Post("/api/v1/pc/getUserInfo", [this](Req req, Res res) { userInfo(req, res); });
    server.Post("/api/v1/user/message/getmessagelist",
                withForm([this](Req req, const CServiceForm &f, Res res) { messageList(req, f, res); }));
    server.Post("/api/v1/user/message/viewmessage",
                withForm([this](Req req, const CServiceForm &f, Res res) { viewMessage(req, f, res); }));
}

void CAccountRoutes::sendCode(const CServiceForm &form, httplib::Response &res)
{
    const QString account = form.text("account", 256);
    // Only a well-formed mobile number or email gets a code. A bad email has its own error, and
    // every other kind is reported as a mobile number error.
    switch (CServiceForm::classifyAccount(account)) {
    case CServiceForm::AccountKind::Mobile:
    case CServiceForm::AccountKind::Email:
        break;
    case CServiceForm::AccountKind::BadEmail:
        return CServiceReply::fail(res, CServiceReply::EmailAddress, QStringLiteral("email address error"));
    default:
        return CServiceReply::fail(res, CServiceReply::MobileFormat, QStringLiteral("mobile number error"));
    }
    const qint64 now = CServiceContext::now();
    // Rate limit: a request within kCodeInterval seconds of the last code stored for this account
    // is refused.
    if (now - m_context.database().lastCodeTime(account) < kCodeInterval)
        return CServiceReply::fail(res, CServiceReply::BusinessLimit, QStringLiteral("business limit"));
    const QString code = fourDigits();
    // The code is stored with expiry now + kCodeLifetime and with now as its issue time.
    if (code.isEmpty() || !m_context.database().storeCode(account, code, now + kCodeLifetime, now))
        return CServiceReply::fail(res, CServiceReply::UnknownError, QStringLiteral("unknown error"));
    m_context.log(QStringLiteral("one-time code for %1: %2").arg(account, code));
    CServiceReply::ok(res);
}

void CAccountRoutes::passwordLogin(const CServiceForm &form, httplib::Response &res)
{
    const QString account = form.text("account", 256);
    const QString password = form.text("password", 256);
    switch (CServiceForm::classifyAccount(account)) {
    case CServiceForm::AccountKind::BadEmail:
        return CServiceReply::fail(res, CServiceReply::EmailAddress, QStringLiteral("email address error"));
    case CServiceForm::AccountKind::BadMobile:
        return CServiceReply::fail(res, CServiceReply::MobileFormat, QStringLiteral("mobile number error"));
    default:
        break;
    }
    CServiceDatabase::User user;
    const bool known = m_context.database().findUser(account, &user) && !user.passwordHash.isEmpty();
    // The password is verified even for an unknown account, against dummyHash, and known is tested
    // only afterwards. Both failures therefore cost one verification.
    const bool good = CPasswordHash::verify(password, known ? user.passwordHash : dummyHash()) && known;
    // An empty password is refused even if it matched the stored hash.
    if (!good || password.isEmpty())
        return CServiceReply::fail(res, CServiceReply::AccountOrPassword, QStringLiteral("account or password error"));
    loggedIn(user, res);
}

void CAccountRoutes::codeLogin(const CServiceForm &form, httplib::Response &res)
{
    const QString account = form.text("account", 256);
    const QString code = form.text("code", 16);
    const CServiceForm::AccountKind kind = CServiceForm::classifyAccount(account);
    if (kind == CServiceForm::AccountKind::BadEmail)
        return CServiceReply::fail(res, CServiceReply::EmailAddress, QStringLiteral("email address error"));
    if (kind != CServiceForm::AccountKind::Mobile && kind != CServiceForm::AccountKind::Email)
        return CServiceReply::fail(res, CServiceReply::MobileFormat, QStringLiteral("mobile number error"));
    // The code must be exactly four characters and must be accepted for this account at the
    // current time. Every other result gives the same error.
    if (code.size() != 4
        || m_context.database().checkCode(account, code, CServiceContext::now())
            != CServiceDatabase::CodeCheck::Accepted)
        return CServiceReply::fail(res, CServiceReply::VerifyCode, QStringLiteral("verify code error"));
    CServiceDatabase::User user;
    // Code login creates the account when it does not exist yet. An id of 0 is treated as failure.
    const qint64 id = m_context.database().ensureUser(account);
    if (id == 0 || !m_context.database().findUser(id, &user))
        return CServiceReply::fail(res, CServiceReply::UnknownError, QStringLiteral("unknown error"));
    loggedIn(user, res);
}

void CAccountRoutes::loggedIn(const CServiceDatabase::User &user, httplib::Response &res)
{
    const QString token = CServiceContext::randomHex(32);
    const qint64 expires = CServiceContext::now() + m_context.options().tokenLifetimeSeconds;
    // The client receives the token itself, while the database gets only
    // CServiceContext::tokenHash of it, with the user and the expiry.
    if (!m_context.database().addToken(CServiceContext::tokenHash(token), user.id, expires))
        return CServiceReply::fail(res, CServiceReply::UnknownError, QStringLiteral("unknown error"));
    m_context.log(QStringLiteral("login of %1").arg(user.account));
    QJsonObject data = userData(user);
    data.insert("token", token);
    CServiceReply::ok(res, data);
}

QJsonObject CAccountRoutes::userData(const CServiceDatabase::User &user)
{
    return QJsonObject{{"userId", user.id},         {"account", user.account}, {"nickName", user.nickName},
                       {"headimgurl", user.avatar}, {"flag", user.flag},       {"createTime", user.createTime}};
}

void CAccountRoutes::userInfo(const httplib::Request &req, httplib::Response &res)
{
    qint64 userId = 0;
    // authenticate writes the error reply itself, so a false return just ends the handler.
    if (!m_context.authenticate(req, res, &userId))
        return;
    CServiceDatabase::User user;
    // A token whose user can no longer be found is answered as an expired token.
    if (!m_context.database().findUser(userId, &user))
        return CServiceReply::fail(res, CServiceReply::TokenExpired, QStringLiteral("token has expired"));
    CServiceReply::ok(res, userData(user));
}

void CAccountRoutes::messageList(const httplib::Request &req, const CServiceForm &form, httplib::Response &res)
{
    qint64 userId = 0;
    if (!m_context.authenticate(req, res, &userId))
        return;
    const qint64 after = form.integer("id", 0, std::numeric_limits<qint64>::max(), 0);
    const int page = int(form.integer("page", 1, 100000, 1));
    // Each field is read with bounds and a fallback; for example, limit is held to 1..100 and
    // falls back to 10.
    const int limit = int(form.integer("limit", 1, 100, 10));
    CServiceReply::ok(res, m_context.database().messages(userId, after, page, limit));
}

// The program sends the newest message it shows when the inbox is opened:
// that one and every older one are read then.
void CAccountRoutes::viewMessage(const httplib::Request &req, const CServiceForm &form, httplib::Response &res)
{
    qint64 userId = 0;
    if (!m_context.authenticate(req, res, &userId))
        return;
    const qint64 id = form.integer("id", 1, std::numeric_limits<qint64>::max(), 0);
    // A result of 0, the fallback given to form.integer, is refused as a missing id.
    if (id == 0)
        return CServiceReply::fail(res, CServiceReply::BadRequest, QStringLiteral("id required"));
    const int marked = m_context.database().markMessagesRead(userId, id);
    // A negative result is answered as a server error. Otherwise the number marked is returned
    // with the id.
    if (marked < 0)
        return CServiceReply::fail(res, CServiceReply::ServerError, QStringLiteral("server error"));
    CServiceReply::ok(res, QJsonObject{{"id", id}, {"marked", marked}});
}
