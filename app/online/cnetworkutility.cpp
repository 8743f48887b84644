/*
 * Wraps the service endpoints named in ControllerConfig. Each public call builds its URL, with a
 * token or query appended, sends a JSON POST or a GET through a new CHttpItem child, and routes
 * the parsed CReplyEnvelope to a private on… handler that re-emits it as a signal. Only onLogin
 * does more: it writes the profile fields to the process-wide CKSAppSetting and passes the token
 * on only in its signal.
 */
#include "cnetworkutility.h"

#include <QJsonDocument>
#include <QPointer>
#include <QUrl>

#include "chttpitem.h"
#include "creplyenvelope.h"
#include "shell/cksappsetting.h"

namespace {

// Used only by the message-list request; every other request here uses kDefaultTimeout.
const int kMessageListTimeout = 120;

const CHttpItem::Headers &jsonHeaders()
{
    // Built once and returned by reference, so every request shares the same header list.
    static const CHttpItem::Headers headers{{QStringLiteral("Accept"), QStringLiteral("application/json")}};
    return headers;
}

QString queryValue(const QString &value)
{
    // Percent-encodes everything except unreserved characters: "a b&c" becomes "a%20b%26c".
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

CNetworkUtility::CNetworkUtility(const ControllerConfig &config, QObject *parent)
    : QObject(parent)
    , m_config(config)
{ }

QString CNetworkUtility::withToken(const QString &endpoint, const QString &token)
{
    // Adds "?" directly, so the endpoint must not already carry a query; withToken("/u", "x y")
    // gives "/u?token=x%20y".
    return endpoint + QStringLiteral("?token=") + queryValue(token);
}

QString CNetworkUtility::withQuery(const QString &endpoint, const QMap<QString, QString> &parameters)
{
    // QMap iterates in key order, so "name" comes before "systype"; only the values are encoded,
    // and an empty map leaves a bare "?" at the end.
    QStringList pairs;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        pairs << it.key() + QLatin1Char('=') + queryValue(it.value());
    return endpoint + QLatin1Char('?') + pairs.join(QLatin1Char('&'));
}

std::function<void(QNetworkReply::NetworkError, const QByteArray &)> CNetworkUtility::replyTo(ReplyHandler handler)
{
    // The item may outlive a utility that is being torn down.
    QPointer<CNetworkUtility> self(this);
    // The network error is dropped; the handler sees only the envelope parsed from the body.
    return [self, handler](QNetworkReply::NetworkError, const QByteArray &body) {
        if (self)
            (self->*handler)(CReplyEnvelope::parse(body));
    };
}

void CNetworkUtility::postJson(const QString &url, const QVariantMap &parameters, int timeoutSeconds,
                               ReplyHandler handler)
{
    // An empty map sends an empty body rather than "{}"; getUserInfo depends on this and carries
    // only the token in its URL.
    const QString body = parameters.isEmpty()
        ? QString()
        : QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(parameters)).toJson(QJsonDocument::Compact));
    auto *item = new CHttpItem(this);
    item->sendRequest(true, url, jsonHeaders(), QStringLiteral("application/json"), body, replyTo(handler), nullptr,
                      timeoutSeconds);
}

void CNetworkUtility::get(const QString &url, ReplyHandler handler)
{
    auto *item = new CHttpItem(this);
    // A GET with no body and no content type.
    item->sendRequest(false, url, jsonHeaders(), QString(), QString(), replyTo(handler), nullptr, kDefaultTimeout);
}

void CNetworkUtility::login(const QString &account, const QString &hashedPassword)
{
    // The password must already be hashed by the caller; it is sent as given.
    postJson(m_config.loginUrl,
             {{QStringLiteral("account"), account},
              {QStringLiteral("password"), hashedPassword},
              {QStringLiteral("source"), QStringLiteral("1")},
              {QStringLiteral("terminalCode"), m_config.terminalCode}},
             kDefaultTimeout, &CNetworkUtility::onLogin);
}

void CNetworkUtility::getUserInfo(const QString &token)
{
    postJson(withToken(m_config.userInfoUrl, token), {}, kDefaultTimeout, &CNetworkUtility::onGetUserInfo);
}

void CNetworkUtility::getUserMessageList(const QString &token, int id)
{
    // Always asks for the first page of 10 entries, starting from the given id.
    postJson(withToken(m_config.messageListUrl, token),
             {{QStringLiteral("id"), id},
              {QStringLiteral("page"), 1},
              {QStringLiteral("limit"), 10},
              {QStringLiteral("source"), QStringLiteral("1")}},
             kMessageListTimeout, &CNetworkUtility::onGetUserMessageList);
}

void CNetworkUtility::viewUserMessage(const QString &token, int id)
{
    postJson(withToken(m_config.viewMessageUrl, token),
             {{QStringLiteral("id"), id}, {QStringLiteral("source"), QStringLiteral("1")}}, kDefaultTimeout,
             &CNetworkUtility::onViewUserMessage);
}

void CNetworkUtility::queryParamByName(const QString &name, const QString &systype)
{
    get(withQuery(m_config.queryParamUrl, {{QStringLiteral("name"), name}, {QStringLiteral("systype"), systype}}),
        &CNetworkUtility::onQueryParamByName);
}

void CNetworkUtility::onLogin(const CReplyEnvelope &reply)
{
    // A reply that is not valid as an envelope reports failure with code 0, while a service
    // refusal carries its nonzero code and message.
    if (!reply.valid) {
        emit logined(false, 0, QString(), QString(), QString());
        return;
    }
    if (reply.code != 0) {
        // The service's message travels in the last argument, which is empty on success.
        emit logined(false, reply.code, QString(), QString(), reply.message);
        return;
    }
    const QJsonObject data = reply.dataObject();
    // The token goes to the caller only: it is kept in the secret store, not in the settings file.
    const QString token = data.value(QStringLiteral("token")).toString();
    // The nick name and account go through plainText before they are stored; the token and the
    // picture URL are used as received.
    const QString nickName = CReplyEnvelope::plainText(data.value(QStringLiteral("nickName")).toString());
    CKSAppSetting *setting = CKSAppSetting::instance();
    setting->setUserAvatar(data.value(QStringLiteral("headimgurl")).toString());
    setting->setUserName(nickName);
    setting->setAccountNo(CReplyEnvelope::plainText(data.value(QStringLiteral("account")).toString()));
    // The flag is stored only when it is numeric: a flag of 2 is stored as "2", and a missing or
    // text flag leaves the earlier value in place.
    if (data.value(QStringLiteral("flag")).isDouble())
        setting->setUserFlag(QString::number(data.value(QStringLiteral("flag")).toInt()));
    emit logined(true, 0, nickName, token, QString());
}

void CNetworkUtility::onGetUserInfo(const CReplyEnvelope &reply)
{
    // Forwarded without checking the code; listeners must check it themselves, as with the other
    // forwarding handlers below.
    emit getUserInfo(reply.code, reply.dataObject());
}

void CNetworkUtility::onGetUserMessageList(const CReplyEnvelope &reply)
{
    emit getUserMessageList(reply.code, reply.dataArray());
}

void CNetworkUtility::onViewUserMessage(const CReplyEnvelope &reply)
{
    emit replyViewUserMessage(reply.code);
}

void CNetworkUtility::onQueryParamByName(const CReplyEnvelope &reply)
{
    emit queryParamByName(reply.code, reply.dataArray());
}
