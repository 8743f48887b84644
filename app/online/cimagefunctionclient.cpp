/*
 * Sends the online image functions and turns the service's answers into this class's signals. Each
 * do method builds a Job from a tag, a result folder and a report function chosen by pairJob,
 * pathsJob or messageJob. It then posts a form or JSON through a fresh CHttpItem, with
 * processed(job) as the finished callback. processed reads the JSON envelope and, on success,
 * calls fetchResult, which downloads the result through a second item into fetched; fetched stores
 * the file and calls job.report. The style-list and random calls skip the Job and emit straight
 * from the envelope.
 */
#include "cimagefunctionclient.h"

#include <QDebug>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMetaEnum>
#include <QPointer>
#include <QUrl>

#include "cimageresult.h"
#include "cnetworkutility.h"
#include "creplyenvelope.h"

namespace {

const CHttpItem::Headers &jsonHeaders()
{
    // Built once, on first use, and shared by every request that expects JSON.
    static const CHttpItem::Headers headers{{QStringLiteral("Accept"), QStringLiteral("application/json")}};
    return headers;
}

QString errorName(QNetworkReply::NetworkError code)
{
    // Gives the enum key's name for the logs, so QNetworkReply::NoError gives "NoError".
    return QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(code));
}

QString folderOf(const QString &path)
{
    // A relative path is made absolute first, and the trailing slash lets a file name be appended
    // directly.
    return QFileInfo(path).absolutePath() + QLatin1Char('/');
}

} // namespace

CImageFunctionClient::CImageFunctionClient(const ControllerConfig &config, QObject *parent)
    : QObject(parent)
    , m_config(config)
{ }

CHttpItem *CImageFunctionClient::newItem(qint64 replyLimit)
{
    // Items are children of the client, so when the client goes, any items still running are
    // deleted with it and their callbacks are dropped.
    auto *item = new CHttpItem(this);
    item->setReplyLimit(replyLimit);
    return item;
}

CHttpItem::ProgressCallback CImageFunctionClient::progressOf(const QString &tag)
{
    // The progress callback can outlive the client, so it checks the guard before every emit.
    QPointer<CImageFunctionClient> self(this);
    return [self, tag](qint64 done, qint64 total) {
        if (self)
            emit self->onlineProcessProgress(tag, done, total);
    };
}

CImageFunctionClient::Job CImageFunctionClient::pairJob(const QString &tag, const QString &source,
                                                        const QString &folder, PairSignal signal)
{
    // A report takes a code, a message and a result path. This kind emits the given member signal
    // with the source path and the result, and drops the message.
    return {tag, folder, [this, source, signal](int code, const QString &, const QString &result) {
                emit(this->*signal)(code, source, result);
            }};
}

CImageFunctionClient::Job CImageFunctionClient::pathsJob(const QString &tag, const QString &source,
                                                         const QString &folder, ObjectSignal signal)
{
    return {tag, folder, [this, source, signal](int code, const QString &, const QString &result) {
                // This kind packs the source and the result into an object under strFilePath and
                // strResultFile, and drops the message.
                emit(this->*signal)(code, QJsonObject{{"strFilePath", source}, {"strResultFile", result}});
            }};
}

CImageFunctionClient::Job CImageFunctionClient::messageJob(const QString &tag, const QString &folder,
                                                           ObjectSignal signal)
{
    // This kind keeps the message and the result path, but carries no source path.
    return {tag, folder, [this, signal](int code, const QString &message, const QString &result) {
                emit(this->*signal)(code, QJsonObject{{"message", message}, {"strResultFile", result}});
            }};
}

// The service's answer to the picture: a code, and on success the result's address.
CHttpItem::FinishedCallback CImageFunctionClient::processed(const Job &job)
{
    QPointer<CImageFunctionClient> self(this);
    return [self, job](QNetworkReply::NetworkError error, const QByteArray &body) {
        if (!self)
            return;
        qDebug().noquote() << job.tag + QStringLiteral(" error=") + errorName(error) + QStringLiteral(" , result=")
                + QString::fromUtf8(body.left(1024));
        const CReplyEnvelope reply = CReplyEnvelope::parse(body);
        // The network error code is only logged; whether the body parses as an envelope decides
        // the outcome, and one that does not parse is reported as -1 "network error".
        if (!reply.valid)
            return job.report(-1, QStringLiteral("network error"), QString());
        // A service error passes on its own code and message, with no result path.
        if (reply.code != 0)
            return job.report(reply.code, reply.message, QString());
        // An invalid result address counts as a failure and is reported with code -1.
        const QUrl url = CImageResult::resultUrl(reply);
        if (!url.isValid())
            return job.report(-1, QStringLiteral("no result address"), QString());
        qDebug().noquote() << job.tag + QStringLiteral(" url=") + CHttpItem::loggableUrl(url);
        // The guard above ensures the second request is only made while the client still exists.
        self->fetchResult(job, url);
    };
}

void CImageFunctionClient::fetchResult(const Job &job, const QUrl &url)
{
    // The download is bounded by kResultLimit rather than the JSON limit, because this body is the
    // result file. Its progress goes out under the same tag, so the caller's numbers start again
    // for this phase.
    newItem(kResultLimit)
        ->sendRequest(false, url.toString(QUrl::FullyEncoded), jsonHeaders(), QString(), QString(), fetched(job, url),
                      progressOf(job.tag), kToolTimeout);
}

CHttpItem::FinishedCallback CImageFunctionClient::fetched(const Job &job, const QUrl &url)
{
    QPointer<CImageFunctionClient> self(this);
    return [self, job, url](QNetworkReply::NetworkError error, const QByteArray &body) {
        if (!self)
            return;
        // The result is stored only after a download with no error and a non-empty body; an empty
        // path from CImageResult::store is reported the same way as a failed download.
        const QString path =
            error == QNetworkReply::NoError && !body.isEmpty() ? CImageResult::store(body, url, job.folder) : QString();
        if (path.isEmpty())
            return job.report(-1, QStringLiteral("Download error"), QString());
        // Success is reported as code 0 with the stored path and an empty message.
        job.report(0, QString(), path);
    };
}

void CImageFunctionClient::doFaceSeparate(const QString &token, const QString &image, int width, int height, int size,
                                          const QString &saveDir)
{
    const Job job = pairJob(QStringLiteral("doFaceSeparate"), image, saveDir, &CImageFunctionClient::faceSeparate);
    // The token goes into the address through CNetworkUtility::withToken, no extra headers are
    // sent, and the form becomes the reply's.
    newItem()->postMultiPart(CNetworkUtility::withToken(m_config.faceSegmentUrl, token), {},
                             CFixedForms::imageSize(width, height, size, image), processed(job), progressOf(job.tag),
                             kFaceSegmentTimeout);
}

void CImageFunctionClient::doStylizeImage(const QString &token, const CFixedForms::Stylize &form,
                                          const QString &saveDir)
{
    // The style request reports the content image's path as its source.
    const Job job = pairJob(QStringLiteral("doStylizeImage"), form.image, saveDir, &CImageFunctionClient::stylizeImage);
    newItem()->postMultiPart(CNetworkUtility::withToken(m_config.stylizeUrl, token), {}, CFixedForms::stylize(form),
                             processed(job), progressOf(job.tag), kStylizeTimeout);
}

void CImageFunctionClient::doOnlineCutout(const QString &token, const QString &image, const QString &saveDir)
{
    const Job job = pathsJob(QStringLiteral("doOnlineCutout"), image, saveDir, &CImageFunctionClient::onlineCutout);
    // Cut-out and sky split send the same typedFile form and differ only in their endpoint and
    // signal.
    newItem()->postMultiPart(CNetworkUtility::withToken(m_config.mattingUrl, token), {}, CFixedForms::typedFile(image),
                             processed(job), progressOf(job.tag), kToolTimeout);
}

void CImageFunctionClient::doOnlineSuperPoints(const QString &token, const QString &name, const QString &mode,
                                               int times, const QString &saveDir)
{
    const Job job =
        pathsJob(QStringLiteral("doOnlineSuperPoints"), name, saveDir, &CImageFunctionClient::onlineSuperPoints);
    // times is sent as upscaleFactor, and name is used as the image file's path.
    newItem()->postMultiPart(CNetworkUtility::withToken(m_config.superResolutionUrl, token), {},
                             CFixedForms::upscale(mode, times, name), processed(job), progressOf(job.tag),
                             kToolTimeout);
}

void CImageFunctionClient::doSplitTheSky(const QString &token, const QString &image, const QString &saveDir)
{
    const Job job = pathsJob(QStringLiteral("doSplitTheSky"), image, saveDir, &CImageFunctionClient::onSplitTheSky);
    newItem()->postMultiPart(CNetworkUtility::withToken(m_config.skySegmentUrl, token), {},
                             CFixedForms::typedFile(image), processed(job), progressOf(job.tag), kToolTimeout);
}

void CImageFunctionClient::faceTool(const QString &tag, const QString &endpoint, const QString &token,
                                    const QString &imgFile, const QMap<QString, QString> &fields)
{
    // Results are saved in the input image's folder, and all five face tools answer through
    // replyRetouchSkin with a message and a result path.
    const Job job = messageJob(tag, folderOf(imgFile), &CImageFunctionClient::replyRetouchSkin);
    newItem()->postForm(CNetworkUtility::withToken(endpoint, token), {}, fields, imgFile, processed(job),
                        progressOf(job.tag), kToolTimeout);
}

void CImageFunctionClient::doRetouchSkin(const QString &token, const QString &imgFile, int retouchDegree,
                                         int whiteningDegree)
{
    // postForm sends these lower-case fields in key order, followed by the image as the part named
    // file.
    faceTool(QStringLiteral("doRetouchSkin"), m_config.retouchSkinUrl, token, imgFile,
             {{QStringLiteral("retouchdegree"), QString::number(retouchDegree)},
              {QStringLiteral("whiteningdegree"), QString::number(whiteningDegree)}});
}

void CImageFunctionClient::doLiquifyFace(const QString &token, const QString &imgFile, int slimDegree)
{
    faceTool(QStringLiteral("doLiquifyFace"), m_config.liquifyFaceUrl, token, imgFile,
             {{QStringLiteral("slimdegree"), QString::number(slimDegree)}});
}

void CImageFunctionClient::doFaceBeauty(const QString &token, const QString &imgFile, int sharp, int smooth, int white)
{
    faceTool(QStringLiteral("doFaceBeauty"), m_config.faceBeautyUrl, token, imgFile,
             {{QStringLiteral("sharp"), QString::number(sharp)},
              {QStringLiteral("smooth"), QString::number(smooth)},
              {QStringLiteral("white"), QString::number(white)}});
}

void CImageFunctionClient::doFaceTidyup(const QString &token, const QString &imgFile, const QString &param)
{
    faceTool(QStringLiteral("doFaceTidyup"), m_config.faceTidyupUrl, token, imgFile,
             {{QStringLiteral("param"), param}});
}

void CImageFunctionClient::doFaceMakeup(const QString &token, const QString &imgFile, const QString &resourceType,
                                        int strength, const QString &makeupType)
{
    faceTool(QStringLiteral("doFaceMakeup"), m_config.faceMakeupUrl, token, imgFile,
             {{QStringLiteral("resourcetype"), resourceType},
              {QStringLiteral("strength"), QString::number(strength)},
              {QStringLiteral("makeuptype"), makeupType}});
}

void CImageFunctionClient::doGetAIGCStyleList(const QString &token)
{
    QPointer<CImageFunctionClient> self(this);
    // There is no progress callback, so only the answer or the time-out ends this call.
    newItem()->sendRequest(
        false, CNetworkUtility::withToken(m_config.aiStyleListUrl, token), jsonHeaders(), QString(), QString(),
        [self](QNetworkReply::NetworkError, const QByteArray &body) {
            const CReplyEnvelope reply = CReplyEnvelope::parse(body);
            if (!self)
                return;
            // The network error is ignored here: the envelope alone chooses among the outcomes. On
            // success the data object and its list array are both emitted, and a missing list
            // gives an empty array.
            if (!reply.valid)
                emit self->replyAIGCStyleList(-1, {{"message", "network error"}}, {});
            else if (reply.code != 0)
                emit self->replyAIGCStyleList(reply.code, {{"message", reply.message}}, {});
            else
                emit self->replyAIGCStyleList(0, reply.dataObject(),
                                              reply.dataObject().value(QStringLiteral("list")).toArray());
        },
        nullptr, kToolTimeout);
}

void CImageFunctionClient::doGetAIGCRandom(const QString &token)
{
    QPointer<CImageFunctionClient> self(this);
    newItem()->sendRequest(
        false, CNetworkUtility::withToken(m_config.aiRandomUrl, token), jsonHeaders(), QString(), QString(),
        [self](QNetworkReply::NetworkError, const QByteArray &body) {
            const CReplyEnvelope reply = CReplyEnvelope::parse(body);
            if (!self)
                return;
            if (!reply.valid)
                emit self->replyAIGCRandom(-1, {{"message", "network error"}});
            else if (reply.code != 0)
                emit self->replyAIGCRandom(reply.code, {{"message", reply.message}});
            else
                emit self->replyAIGCRandom(0, reply.dataObject());
        },
        nullptr, kToolTimeout);
}

void CImageFunctionClient::doAIGCTxtGenerateImg(const QString &token, const QVariantMap &params,
                                                const QString &resultDir)
{
    const Job job =
        messageJob(QStringLiteral("doAIGCTxtGenerateImg"), resultDir, &CImageFunctionClient::replyAIGCTxtGenerateImg);
    // The parameters go out as a single compact JSON object in the body of a POST.
    const QString body =
        QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(params)).toJson(QJsonDocument::Compact));
    newItem()->sendRequest(true, CNetworkUtility::withToken(m_config.aiTextToImageUrl, token), jsonHeaders(),
                           QStringLiteral("application/json"), body, processed(job), progressOf(job.tag),
                           kGenerateTimeout);
}

void CImageFunctionClient::doAIGCImgGenerateImg(const QString &token, const QVariantMap &params,
                                                const QString &resultDir)
{
    const Job job =
        messageJob(QStringLiteral("doAIGCImgGenerateImg"), resultDir, &CImageFunctionClient::replyAIGCImgGenerateImg);
    QMap<QString, QString> fields;
    // Every parameter except imgfile becomes a text field through toString; imgfile supplies the
    // file part's path, and if it is absent the path is empty.
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        if (it.key() != QLatin1String("imgfile"))
            fields.insert(it.key(), it.value().toString());
    // kGenerateTimeout is the silence allowed between progress steps, since each step restarts the
    // timer; it does not cap the generation as a whole.
    newItem()->postForm(CNetworkUtility::withToken(m_config.aiImageToImageUrl, token), {}, fields,
                        params.value(QStringLiteral("imgfile")).toString(), processed(job), progressOf(job.tag),
                        kGenerateTimeout);
}
