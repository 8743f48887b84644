/*
 * Makes one upgrade query at a time as a GET with the version, package kind and source in the
 * query string. It collects the body up to CReplyEnvelope::kBodyLimit and hands a decoded answer
 * to the caller's callback when the reply finishes. A single-shot timer, restarted on each chunk,
 * ends a silent request. refuse() records the reason and aborts, and onFinished turns a refusal, a
 * network error or the body into the answer.
 */
#include "fileupdaterequestcontroller.h"

#include <QDebug>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSysInfo>
#include <QUrl>

#include "creplyenvelope.h"

namespace {

QString queryValue(const QString &value)
{
    // Percent-encodes the whole value, so an '&' or '=' inside it cannot add query fields.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

FileUpdateRequestController::FileUpdateRequestController(QObject *parent)
    : QObject(parent)
{
    m_silence.setSingleShot(true);
    m_silence.setInterval(kTimeoutSeconds * 1000);
    connect(&m_silence, &QTimer::timeout, this, [this] { refuse(QStringLiteral("no answer in time")); });
}

QString FileUpdateRequestController::requestUrl(const QString &baseUrl, const QString &versionNum,
                                                const QString &osType, const QString &source)
{
    return baseUrl + QStringLiteral("?versionNum=") + queryValue(versionNum) + QStringLiteral("&osType=")
        + queryValue(osType) + QStringLiteral("&source=") + queryValue(source);
}

QString FileUpdateRequestController::osType()
{
    return QStringLiteral("linux-") + QSysInfo::currentCpuArchitecture();
}

FileUpdateRequestRsp_S FileUpdateRequestController::decode(const QByteArray &body)
{
    qDebug("json Msg:\n %s\n", body.left(4096).constData());
    const CReplyEnvelope envelope = CReplyEnvelope::parse(body);
    FileUpdateRequestRsp_S rsp;
    // An unparseable envelope gives code -1. The error fields are filled only when the code is not
    // 0, while the data fields are read either way and stay empty without data.
    rsp.code = envelope.valid ? envelope.code : -1;
    if (rsp.code != 0) {
        rsp.result = envelope.message;
        rsp.httpStatus = envelope.top.value(QStringLiteral("httpStatus")).toInt();
        rsp.time = envelope.top.value(QStringLiteral("time")).toString();
    }
    const QJsonObject data = envelope.dataObject();
    rsp.versionNum = data.value(QStringLiteral("versionNum")).toString();
    rsp.versionMsg = data.value(QStringLiteral("versionMsg")).toString();
    rsp.update = data.value(QStringLiteral("update")).toInt();
    rsp.url = data.value(QStringLiteral("url")).toString();
    rsp.eReadme = data.value(QStringLiteral("EReadme")).toString();
    // A "time" inside data overrides the top-level one.
    if (data.contains(QStringLiteral("time")))
        rsp.time = data.value(QStringLiteral("time")).toString();
    return rsp;
}

void FileUpdateRequestController::checkUpgrade(const QString &baseUrl, const QString &versionNum, const QString &osType,
                                               const QString &source, AnswerCallback callback)
{
    // While a check is running, a second call does nothing and its callback is never called.
    if (!m_finished)
        return;
    qDebug() << "start to checkUpgradeInfo,current version =" << versionNum;
    m_url = requestUrl(baseUrl, versionNum, osType, source);
    m_callback = std::move(callback);
    m_body.clear();
    m_refusal.clear();
    m_finished = false;
    QNetworkRequest request{QUrl(m_url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setRawHeader("Accept", "application/json");
    m_reply = m_manager.get(request);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &FileUpdateRequestController::onMetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, &FileUpdateRequestController::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &FileUpdateRequestController::onFinished);
    m_silence.start();
}

void FileUpdateRequestController::onMetaData()
{
    // A missing Content-Length converts to 0, so only an announced oversize is refused here;
    // onReadyRead checks the real size.
    if (m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > CReplyEnvelope::kBodyLimit)
        refuse(QStringLiteral("reply larger than the limit"));
}

void FileUpdateRequestController::onReadyRead()
{
    // Any arriving data restarts the silence timer, so only a pause longer than kTimeoutSeconds
    // ends the request.
    m_silence.start();
    if (!m_refusal.isEmpty())
        return;
    m_body += m_reply->readAll();
    if (m_body.size() > CReplyEnvelope::kBodyLimit)
        refuse(QStringLiteral("reply larger than the limit"));
}

void FileUpdateRequestController::refuse(const QString &why)
{
    // Only the first reason counts, and nothing happens once onFinished has taken the reply.
    if (!m_refusal.isEmpty() || !m_reply)
        return;
    m_refusal = why;
    m_body.clear();
    m_reply->abort(); // finishes the reply
}

void FileUpdateRequestController::onFinished()
{
    m_silence.stop();
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    // deleteLater keeps the reply usable for the rest of this method.
    reply->deleteLater();
    FileUpdateRequestRsp_S rsp;
    if (!m_refusal.isEmpty()) {
        qDebug("reply error. %s", qPrintable(m_refusal));
        rsp.result = m_refusal;
    } else if (reply->error() != QNetworkReply::NoError) {
        qDebug("reply error. %s", qPrintable(reply->errorString()));
        rsp.result = reply->errorString();
    } else {
        m_body += reply->readAll();
        rsp = decode(m_body);
    }
    // m_finished and m_callback are reset before the call, so the callback may start the next
    // check.
    m_finished = true;
    m_body.clear();
    const AnswerCallback callback = std::move(m_callback);
    m_callback = nullptr;
    if (callback)
        callback(rsp);
}
