/*
 * Wraps a single network call per CHttpItem. The send methods go through prepare, which stores the
 * callbacks, sets the time-out and makes the item's own manager. They then go through watch, which
 * keeps the reply, connects its signals and starts the timer. Whichever of onError, onTimeout,
 * refuseOversized or onFinished comes first calls deliver, which sets m_done so that later paths
 * stay silent. onFinished finally runs cleanUp, which deletes the reply and then the item, and
 * QPointer guards cover callbacks that delete the item while it is delivering.
 */
#include "chttpitem.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrlQuery>

#include "cformpart.h"
#include "creplyenvelope.h"
#include "ctokenexpiry.h"
#include "onlinelog.h"

namespace {

// This is the envelope code that, for a logged-on user, makes onFinished call CTokenExpiry::handle
// before delivering.
const int kTokenExpiredCode = 12;

} // namespace

CHttpItem::CHttpItem(QObject *parent)
    : QObject(parent)
{
    m_timeoutTimer.setSingleShot(true);
    // The interval is 45 seconds only until prepare sets the caller's value.
    m_timeoutTimer.setInterval(45000);
    connect(&m_timeoutTimer, &QTimer::timeout, this, &CHttpItem::onTimeout);
}

CHttpItem::~CHttpItem()
{
    if (m_reply) {
        m_reply->disconnect(this);
        // An item deleted before its reply finishes drops both callbacks, so its caller is never
        // answered.
        m_reply->deleteLater();
    }
    m_finishedCallback = nullptr;
    m_progressCallback = nullptr;
    qDebug() << "CHttpItem::~CHttpItem()";
}

QNetworkRequest CHttpItem::prepare(const QString &url, const Headers &rawHeaders, FinishedCallback finishedCallback,
                                   ProgressCallback progressCallback, int timeoutSeconds)
{
    // The value is converted from seconds to milliseconds, so 30 gives 30000.
    m_timeoutTimer.setInterval(timeoutSeconds * 1000);
    m_finishedCallback = std::move(finishedCallback);
    m_progressCallback = std::move(progressCallback);
    QNetworkRequest request{QUrl(url)};
    for (auto it = rawHeaders.cbegin(); it != rawHeaders.cend(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    // Each item has its own manager, which is a child of the item and is deleted with it.
    m_manager = new QNetworkAccessManager(this);
    return request;
}

void CHttpItem::sendRequest(bool post, const QString &url, const Headers &rawHeaders, const QString &contentType,
                            const QString &body, FinishedCallback finishedCallback, ProgressCallback progressCallback,
                            int timeoutSeconds)
{
    QNetworkRequest request =
        prepare(url, rawHeaders, std::move(finishedCallback), std::move(progressCallback), timeoutSeconds);
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    // A GET sends no body; the body only matters for POST.
    watch(post ? m_manager->post(request, body.toUtf8()) : m_manager->get(request));
}

void CHttpItem::postForm(const QString &url, const Headers &rawHeaders, const QMap<QString, QString> &fields,
                         const QString &filePath, FinishedCallback finishedCallback, ProgressCallback progressCallback,
                         int timeoutSeconds)
{
    const QNetworkRequest request =
        prepare(url, rawHeaders, std::move(finishedCallback), std::move(progressCallback), timeoutSeconds);
    auto *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        multiPart->append(CFormPart::text(it.key(), it.value().toUtf8()));
    // The file belongs to the form and the form belongs to the reply, so both go when cleanUp
    // deletes the reply.
    auto *file = new QFile(filePath, multiPart);
    // A file that cannot be read goes as an empty part; the server answers for it.
    file->open(QIODevice::ReadOnly);
    QHttpPart filePart;
    filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(QFileInfo(filePath).fileName()));
    filePart.setBodyDevice(file);
    multiPart->append(filePart);
    QNetworkReply *reply = m_manager->post(request, multiPart);
    multiPart->setParent(reply);
    watch(reply);
}

void CHttpItem::postMultiPart(const QString &url, const Headers &rawHeaders, QHttpMultiPart *multiPart,
                              FinishedCallback finishedCallback, ProgressCallback progressCallback, int timeoutSeconds)
{
    const QNetworkRequest request =
        prepare(url, rawHeaders, std::move(finishedCallback), std::move(progressCallback), timeoutSeconds);
    QNetworkReply *reply = m_manager->post(request, multiPart);
    // From here on the caller's form is owned by the reply.
    multiPart->setParent(reply);
    watch(reply);
}

void CHttpItem::watch(QNetworkReply *reply)
{
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, &CHttpItem::onFinished);
    connect(reply, &QNetworkReply::errorOccurred, this, &CHttpItem::onError);
    connect(reply, &QNetworkReply::downloadProgress, this, &CHttpItem::onDownloadProgress);
    connect(reply, &QNetworkReply::uploadProgress, this, &CHttpItem::onUploadProgress);
    // An announced length over the limit is refused before its bytes come.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
        // A missing Content-Length reads as 0 and passes. With a limit of 1000, a declared 1001 is
        // refused before any body arrives.
        if (m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > m_replyLimit)
            refuseOversized();
    });
    m_timeoutTimer.start();
}

void CHttpItem::onDownloadProgress(qint64 done, qint64 total)
{
    // total is -1 when the length is unknown and never trips this check, while done catches a body
    // without an announced length as it grows.
    if (done > m_replyLimit || total > m_replyLimit) {
        refuseOversized();
        return;
    }
    // Download progress then restarts the silence timer and reaches the same progress callback as
    // upload, so the caller sees the numbers of both phases one after the other.
    onUploadProgress(done, total);
}

void CHttpItem::onUploadProgress(qint64 done, qint64 total)
{
    m_timeoutTimer.stop();
    m_timeoutTimer.start();
    if (m_progressCallback)
        m_progressCallback(done, total);
}

void CHttpItem::onError(QNetworkReply::NetworkError code)
{
    m_timeoutTimer.stop();
    // Qt reports HTTP error statuses here, before finished. Such replies are therefore delivered
    // with an empty body, and onFinished only cleans up after them.
    if (!m_done)
        deliver(code, QByteArray());
}

void CHttpItem::onTimeout()
{
    qDebug() << "CHttpItem::onTimeout is called";
    m_timeoutTimer.stop();
    if (m_done)
        return;
    qCInfo(lcOnline) << "no answer in time from" << loggableUrl(m_reply ? m_reply->url() : QUrl());
    // The callback may delete the item's owner and the item with it. If the item survives, abort
    // raises the error and finished signals; both find m_done set, so onFinished goes straight to
    // cleanUp.
    QPointer<CHttpItem> self(this);
    deliver(QNetworkReply::TimeoutError, QByteArray());
    // A stalled connection may never finish by itself; ending it lets the item go.
    if (self && m_reply)
        m_reply->abort();
}

void CHttpItem::onFinished()
{
    m_timeoutTimer.stop();
    if (!m_done) {
        // Reading limit + 1 bytes tells a body that is too large from one that is exactly full:
        // with a limit of 1000, reading 1001 bytes means the body is refused.
        QByteArray body = m_reply->read(m_replyLimit + 1);
        QNetworkReply::NetworkError code = QNetworkReply::NoError;
        if (body.size() > m_replyLimit) {
            qCWarning(lcOnline) << "reply larger than" << m_replyLimit << "bytes refused";
            code = kOversizedReply;
            body.clear();
        }
        QPointer<CHttpItem> self(this);
        // Only a body that arrived without error and within the limit is checked for an expired
        // token.
        if (code == QNetworkReply::NoError && tokenExpired(body))
            CTokenExpiry::handle(); // modal: the item's owner may go meanwhile
        // If the handler or its owner deleted the item, neither delivery nor cleanUp may touch it.
        if (self)
            deliver(code, body);
        if (!self)
            return;
    }
    cleanUp();
}

void CHttpItem::refuseOversized()
{
    m_timeoutTimer.stop();
    if (m_done)
        return;
    qCWarning(lcOnline) << "reply larger than" << m_replyLimit << "bytes refused from" << loggableUrl(m_reply->url());
    QPointer<CHttpItem> self(this);
    deliver(kOversizedReply, QByteArray());
    if (self)
        m_reply->abort(); // finishes the reply, which cleans up
}

bool CHttpItem::tokenExpired(const QByteArray &body) const
{
    const CReplyEnvelope envelope = CReplyEnvelope::parse(body);
    return envelope.valid && envelope.code == kTokenExpiredCode && CTokenExpiry::userLoggedOn();
}

void CHttpItem::deliver(QNetworkReply::NetworkError code, const QByteArray &body)
{
    // The flag is set before the callback, so an error, time-out or finish that fires during the
    // callback sees the call as already answered.
    m_done = true;
    if (m_finishedCallback)
        m_finishedCallback(code, body);
}

void CHttpItem::cleanUp()
{
    if (m_reply) {
        m_reply->disconnect(this);
        // The form and its files are children of the reply, so they go with it.
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    // The item deletes itself, so a pointer kept after its callback dangles once the event loop
    // runs.
    deleteLater();
}

QString CHttpItem::loggableUrl(const QUrl &url)
{
    QUrlQuery query(url);
    if (query.hasQueryItem(QStringLiteral("token"))) {
        // Every token item collapses into a single one at the end with its value hidden, so
        // ?token=abc&x=1 is shown as ?x=1&token=hidden.
        query.removeAllQueryItems(QStringLiteral("token"));
        query.addQueryItem(QStringLiteral("token"), QStringLiteral("hidden"));
    }
    // Any user name and password in the address are removed as well.
    QUrl shown = url.adjusted(QUrl::RemoveUserInfo);
    shown.setQuery(query);
    return shown.toString();
}
