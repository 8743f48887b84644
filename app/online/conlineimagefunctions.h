#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include "controllerconfig.h"

class CImageFunctionClient;

// The online image functions as QML calls them: each call takes the logged-in
// user's token from the settings and reports once through the signals below.
// Face separation and style transfer report as onlineImageProcess (nType 0, 1),
// cut-out, super-resolution and sky as onlineUserImageProcess (nType 2, 3, 4).
// Main thread only.
class COnlineImageFunctions : public QObject
{
    Q_OBJECT
public:
    enum ProcessType { FaceSeparate = 0, StyleTransfer = 1, CutOut = 2, SuperResolution = 3, SkySegment = 4 };
    Q_ENUM(ProcessType)

    explicit COnlineImageFunctions(const ControllerConfig &config, QObject *parent = nullptr);

    // strJson: "image", "width", "height", "size", "saveDir" (default: the
    // picture's folder), the style fields, or for super-resolution "name",
    // "mode", "times". Anything but a JSON object sends nothing.
    Q_INVOKABLE void doOnlineImageProcess(int nType, const QString &strJson);
    Q_INVOKABLE void doRetouchSkin(const QString &imgFile, int retouchDegree, int whiteningDegree);
    Q_INVOKABLE void doLiquifyFace(const QString &imgFile, int slimDegree);
    Q_INVOKABLE void doFaceBeauty(const QString &imgFile, int sharp, int smooth, int white);
    Q_INVOKABLE void doFaceTidyup(const QString &imgFile, const QString &param);
    Q_INVOKABLE void doFaceMakeup(const QString &imgFile, const QString &resourceType, int strength,
                                  const QString &makeupType);
    Q_INVOKABLE void doGetAIGCStyleList();
    Q_INVOKABLE void doGetAIGCRandom();
    Q_INVOKABLE void doAIGCTxtGenerateImg(const QVariantMap &params);
    Q_INVOKABLE void doAIGCImgGenerateImg(const QVariantMap &params);

signals:
    void onlineImageProcess(int nType, int nCode, QString strFilePath, QString strResultFile);
    void onlineUserImageProcess(int nType, int nCode, QJsonObject objResult);
    void replyRetouchSkin(int nCode, QJsonObject objResult);
    void replyAIGCStyleList(int nCode, QJsonObject objData, QJsonArray arrStyle);
    void replyAIGCRandom(int nCode, QJsonObject objData);
    void replyAIGCTxtGenerateImg(int nCode, QJsonObject objResult);
    void replyAIGCImgGenerateImg(int nCode, QJsonObject objResult);
    void onlineProcessProgress(QString strTag, qint64 nDone, qint64 nTotal);

private:
    void connectClient();
    static void logResult(int nType, int nCode, const QString &strFilePath, const QString &strResultFile);
    void reportPair(int nType, int nCode, const QString &strFilePath, const QString &strResultFile);
    void reportObject(int nType, int nCode, const QJsonObject &objResult);
    static QString token();
    static QString generatedFolder();

    CImageFunctionClient *m_client;
};
