/*
 * Posts two kinds of request to the back end: the start-up system report as JSON, and the user's
 * feedback as a multipart form. Both go through post, which sends on the shared manager, hands any
 * form to its reply and aborts a download that passes CReplyEnvelope::kBodyLimit. The finished
 * handlers read at most that many bytes through boundedBody, schedule the reply for deletion and
 * emit their signal. The bodies are built by static methods, so they can be made without sending.
 */
#include "chttpapi.h"

#include <QDateTime>
#include <QFile>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "cformpart.h"
#include "creplyenvelope.h"
#include "fileupdaterequestcontroller.h"

CHttpApi::CHttpApi(const QString &backEndUrl, QObject *parent)
    : QObject(parent)
    , m_backEndUrl(backEndUrl)
{ }

QByteArray CHttpApi::reportBody(const ReportInfo &info, const QString &localTime)
{
    const QJsonObject report{
        {"appName", "zePhrola"}, {"appVersion", info.appVersion},     {"channelCode", info.channelCode},
        {"osInfo", info.osInfo}, {"terminalCode", info.terminalCode}, {"localTime", localTime}};
    return QJsonDocument(report).toJson(QJsonDocument::Compact);
}

CHttpApi::Feedback CHttpApi::parseFeedback(const QString &feedbackJsonStr)
{
    // Text that is not valid JSON, or not an object, gives an empty object, so every field keeps
    // its default: empty strings, score 0 and no files.
    const QJsonObject object = QJsonDocument::fromJson(feedbackJsonStr.toUtf8()).object();
    Feedback feedback;
    feedback.questions = object.value(QStringLiteral("questions")).toString();
    feedback.description = object.value(QStringLiteral("description")).toString();
    feedback.score = object.value(QStringLiteral("score")).toInt();
    feedback.opinion = object.value(QStringLiteral("opinion")).toString();
    feedback.contact = object.value(QStringLiteral("contact")).toString();
    // Each array entry maps fileKey to filePath; if two entries share a key, the last one is kept.
    for (const QJsonValue &file : object.value(QStringLiteral("files")).toArray())
        feedback.files.insert(file.toObject().value(QStringLiteral("fileKey")).toString(),
                              file.toObject().value(QStringLiteral("filePath")).toString());
    return feedback;
}

QHttpMultiPart *CHttpApi::feedbackForm(const Feedback &feedback, const QString &version, const QString &osType)
{
    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    form->append(CFormPart::text(QStringLiteral("version"), version.toUtf8()));
    form->append(CFormPart::text(QStringLiteral("ostype"), osType.toUtf8()));
    form->append(CFormPart::text(QStringLiteral("option"), feedback.questions.toUtf8()));
    form->append(CFormPart::text(QStringLiteral("description"), feedback.description.toUtf8()));
    form->append(CFormPart::text(QStringLiteral("score"), QByteArray::number(feedback.score)));
    form->append(CFormPart::text(QStringLiteral("opinion"), feedback.opinion.toUtf8()));
    form->append(CFormPart::text(QStringLiteral("contact"), feedback.contact.toUtf8()));
    // Keys are looked up as file[0], file[1] and so on, up to the map's size. With keys file[0]
    // and file[2] the size is 2, so only file[0] is sent; a key of any other form is never sent.
    for (int i = 0; i < feedback.files.size(); ++i) {
        const QString key = QStringLiteral("file[%1]").arg(i);
        if (!feedback.files.contains(key))
            continue;
        // The form owns the open files; they close when the reply goes.
        auto *file = new QFile(feedback.files.value(key), form);
        // A file that will not open is left out of the form rather than sent as an empty part.
        if (!file->open(QIODevice::ReadOnly)) {
            delete file;
            continue;
        }
        // Every file part is labelled image/jpg and named after its key plus .jpg, for example
        // file[0].jpg, whatever the real file is called.
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("image/jpg"));
        // Parameters separated by "; " and none trailing, as form readers expect.
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"; filename=\"%1.jpg\"").arg(key));
        part.setBodyDevice(file);
        form->append(part);
    }
    return form;
}

QNetworkReply *CHttpApi::post(const QString &path, const QByteArray &contentType, const QByteArray &body,
                              QHttpMultiPart *form)
{
    QNetworkRequest request{QUrl(m_backEndUrl + path)};
    // This is empty for a form, and the manager then sets the multipart type with its boundary
    // itself.
    if (!contentType.isEmpty())
        request.setRawHeader("Content-Type", contentType);
    QNetworkReply *reply = form ? m_manager.post(request, form) : m_manager.post(request, body);
    // Reparenting keeps the form and its open files alive exactly as long as the reply; the size
    // watch below uses the reply as its context, so it ends with the reply.
    if (form)
        form->setParent(reply);
    // A reply far larger than any answer of the service is cut off.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > CReplyEnvelope::kBodyLimit)
            reply->abort();
    });
    return reply;
}

QByteArray CHttpApi::boundedBody(QNetworkReply *reply)
{
    // Reading one byte past the limit tells an oversized body from one exactly at the limit: a
    // body one byte over gives an empty result.
    const QByteArray body = reply->read(CReplyEnvelope::kBodyLimit + 1);
    return body.size() > CReplyEnvelope::kBodyLimit ? QByteArray() : body;
}

void CHttpApi::reportSysInfo(const ReportInfo &info)
{
    // The local time is sent as text in the form yyyy-MM-dd hh:mm:ss.
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    QNetworkReply *reply =
        post(QStringLiteral("/api/v1/common/operationInfo/report"), "application/json", reportBody(info, now), nullptr);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onEndReportSysInfo(reply); });
}

void CHttpApi::userFeedback(const QString &feedbackJsonStr, const QString &version)
{
    QHttpMultiPart *form = feedbackForm(parseFeedback(feedbackJsonStr), version, FileUpdateRequestController::osType());
    QNetworkReply *reply = post(QStringLiteral("/api/v1/pc/feedback"), QByteArray(), QByteArray(), form);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onEndUserFeedback(reply); });
}

void CHttpApi::onEndReportSysInfo(QNetworkReply *reply)
{
    const CReplyEnvelope envelope = CReplyEnvelope::parse(boundedBody(reply));
    // The body has already been read, so the reply can be scheduled for deletion before the signal
    // goes out.
    reply->deleteLater();
    // The signal fires only for a well-formed envelope with code 0 and a string token in its data.
    // The token itself is not kept, and any other answer stays silent.
    if (envelope.valid && envelope.code == 0 && envelope.dataObject().value(QStringLiteral("token")).isString())
        emit notifyEndReportSysInfo();
}

void CHttpApi::onEndUserFeedback(QNetworkReply *reply)
{
    const QString text = QString::fromUtf8(boundedBody(reply));
    reply->deleteLater();
    // This is emitted whatever the outcome, including after a network error or an oversized body,
    // when the text may be empty.
    emit notifyHttpPostEnd(QStringLiteral("userFeedback"), text);
}
