/*
 * Maps a token to its account by POSTing an empty form to the configured URL, with the token
 * percent-encoded into the query. Good answers are kept for kKeepMs, measured on a monotonic
 * clock. A cached token calls done before check returns; otherwise done runs later from answered.
 * Status 0 or 500 and above gives Unavailable. Any other reply must be JSON with a numeric code of
 * 0 and a non-empty data.account, or it gives Refused.
 */
#include "ctokenchecker.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>

namespace {
constexpr qint64 kKeepMs = 60000;
constexpr int kMaxKnown = 4096;
constexpr int kTimeoutMs = 5000;
constexpr qint64 kMaxReplyBytes = 64 * 1024;
} // namespace

CTokenChecker::CTokenChecker(const QUrl &url, QObject *parent)
    : QObject(parent)
    , m_url(url)
{
    m_clock.start();
}

void CTokenChecker::check(const QString &token, const Done &done)
{
    const auto known = m_known.constFind(token);
    if (known != m_known.constEnd() && known->until > m_clock.elapsed()) {
        done(Result::Account, known->account);
        return;
    }
    QUrl url = m_url;
    QString query = url.query(QUrl::FullyEncoded);
    if (!query.isEmpty())
        query += '&';
    // An existing query is kept and joined with '&', e.g. "?v=2" becomes "?v=2&token=…".
    url.setQuery(query + QStringLiteral("token=") + QString::fromLatin1(QUrl::toPercentEncoding(token)),
                 QUrl::StrictMode);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setTransferTimeout(kTimeoutMs);
    QNetworkReply *reply = m_network.post(request, QByteArray());
    connect(reply, &QNetworkReply::finished, this, [this, reply, token, done] { answered(reply, token, done); });
}

void CTokenChecker::answered(QNetworkReply *reply, const QString &token, const Done &done)
{
    reply->deleteLater();
    // No answer, or a failing server, says nothing about the token.
    const int httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (httpStatus == 0 || httpStatus >= 500) {
        done(Result::Unavailable, QString());
        return;
    }
    // At most 64 KiB is read; a longer body is cut off, fails to parse as JSON and so gives
    // Refused.
    const QJsonObject envelope = QJsonDocument::fromJson(reply->read(kMaxReplyBytes)).object();
    const QString account = envelope.value("data").toObject().value("account").toString();
    if (!envelope.value("code").isDouble() || envelope.value("code").toInt() != 0 || account.isEmpty()) {
        done(Result::Refused, QString());
        return;
    }
    // At 4096 entries the whole cache is cleared at once rather than evicting single tokens.
    if (m_known.size() >= kMaxKnown)
        m_known.clear();
    m_known.insert(token, Known{account, m_clock.elapsed() + kKeepMs});
    done(Result::Account, account);
}
