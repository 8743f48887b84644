#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>

#include "cfixedforms.h"
#include "chttpitem.h"
#include "controllerconfig.h"

class QUrl;

// The service's online image functions: each call sends the picture with its
// fields (token in the address), fetches the result the reply names, stores it
// under the MD5 of its bytes and reports once: -1 for no readable reply or a
// failed fetch, else the service's code; the result path is empty unless the
// result was stored. Progress of both steps goes out with the call's name.
// Main thread only.
class CImageFunctionClient : public QObject
{
    Q_OBJECT
public:
    static const int kFaceSegmentTimeout = 8;
    static const int kStylizeTimeout = 10;
    static const int kToolTimeout = 45;
    static const int kGenerateTimeout = 120;
    // Results are pictures, larger than any JSON reply.
    static constexpr qint64 kResultLimit = 256 * 1024 * 1024;

    explicit CImageFunctionClient(const ControllerConfig &config, QObject *parent = nullptr);

    // Results of these go into saveDir.
    void doFaceSeparate(const QString &token, const QString &image, int width, int height, int size,
                        const QString &saveDir);
    void doStylizeImage(const QString &token, const CFixedForms::Stylize &form, const QString &saveDir);
    void doOnlineCutout(const QString &token, const QString &image, const QString &saveDir);
    void doOnlineSuperPoints(const QString &token, const QString &name, const QString &mode, int times,
                             const QString &saveDir);
    void doSplitTheSky(const QString &token, const QString &image, const QString &saveDir);
    // Results of the face tools go next to the source picture.
    void doRetouchSkin(const QString &token, const QString &imgFile, int retouchDegree, int whiteningDegree);
    void doLiquifyFace(const QString &token, const QString &imgFile, int slimDegree);
    void doFaceBeauty(const QString &token, const QString &imgFile, int sharp, int smooth, int white);
    void doFaceTidyup(const QString &token, const QString &imgFile, const QString &param);
    void doFaceMakeup(const QString &token, const QString &imgFile, const QString &resourceType, int strength,
                      const QString &makeupType);
    void doGetAIGCStyleList(const QString &token);
    void doGetAIGCRandom(const QString &token);
    // Generated pictures go into resultDir.
    void doAIGCTxtGenerateImg(const QString &token, const QVariantMap &params, const QString &resultDir);
    // Every entry but "imgfile" goes as a text field; "imgfile" is the picture sent.
    void doAIGCImgGenerateImg(const QString &token, const QVariantMap &params, const QString &resultDir);

signals:
    void faceSeparate(int nCode, QString strFilePath, QString strResultFile);
    void stylizeImage(int nCode, QString strFilePath, QString strResultFile);
    void onlineCutout(int nCode, QJsonObject objResult);
    void onlineSuperPoints(int nCode, QJsonObject objResult);
    void onSplitTheSky(int nCode, QJsonObject objResult);
    void replyRetouchSkin(int nCode, QJsonObject objResult);
    void replyAIGCStyleList(int nCode, QJsonObject objData, QJsonArray arrStyle);
    void replyAIGCRandom(int nCode, QJsonObject objData);
    void replyAIGCTxtGenerateImg(int nCode, QJsonObject objResult);
    void replyAIGCImgGenerateImg(int nCode, QJsonObject objResult);
    void onlineProcessProgress(QString strTag, qint64 nDone, qint64 nTotal);

private:
    using Report = std::function<void(int code, const QString &message, const QString &resultFile)>;
    using PairSignal = void (CImageFunctionClient::*)(int, QString, QString);
    using ObjectSignal = void (CImageFunctionClient::*)(int, QJsonObject);
    struct Job
    {
        QString tag; // the call's name in debug lines and progress
        QString folder; // where the result goes
        Report report;
    };

    Job pairJob(const QString &tag, const QString &source, const QString &folder, PairSignal signal);
    Job pathsJob(const QString &tag, const QString &source, const QString &folder, ObjectSignal signal);
    Job messageJob(const QString &tag, const QString &folder, ObjectSignal signal);
    void faceTool(const QString &tag, const QString &endpoint, const QString &token, const QString &imgFile,
                  const QMap<QString, QString> &fields);

    CHttpItem *newItem(qint64 replyLimit = CHttpItem::kJsonReplyLimit);
    CHttpItem::ProgressCallback progressOf(const QString &tag);
    CHttpItem::FinishedCallback processed(const Job &job);
    void fetchResult(const Job &job, const QUrl &url);
    CHttpItem::FinishedCallback fetched(const Job &job, const QUrl &url);

    const ControllerConfig m_config;
};
