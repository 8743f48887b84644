/*
 * Adapts QML's calls to CImageFunctionClient: each do method adds the current token and forwards,
 * and doOnlineImageProcess first unpacks a JSON string into arguments by type. Replies come back
 * as client signals, which connectClient routes two ways: the five process types are logged and
 * re-emitted as onlineImageProcess or onlineUserImageProcess with their type number, and the rest
 * are relayed unchanged, signal to signal.
 */
#include "conlineimagefunctions.h"

#include <QDebug>
#include <QFileInfo>
#include <QJsonDocument>

#include "cimagefunctionclient.h"
#include "shell/cksappsetting.h"

namespace {

int integer(const QJsonObject &params, const char *name)
{
    // A missing or non-numeric key gives 0; text likewise gives an empty string.
    return params.value(QLatin1String(name)).toInt();
}

QString text(const QJsonObject &params, const char *name)
{
    return params.value(QLatin1String(name)).toString();
}

CFixedForms::Stylize stylizeForm(const QJsonObject &params)
{
    CFixedForms::Stylize form;
    form.image = text(params, "image");
    form.width = integer(params, "width");
    form.height = integer(params, "height");
    form.styleChannels = integer(params, "style_channels");
    form.styleImage = text(params, "style_image");
    form.styleImageWidth = integer(params, "style_image_width");
    form.styleImageHeight = integer(params, "style_image_height");
    // The ratios default to 1 when missing or not numbers, unlike the integers, which default to
    // 0.
    form.styleRatio = params.value(QLatin1String("style_ratio")).toDouble(1);
    form.colorRatio = params.value(QLatin1String("color_ratio")).toDouble(1);
    form.styledType = text(params, "image_styled_type");
    return form;
}

} // namespace

COnlineImageFunctions::COnlineImageFunctions(const ControllerConfig &config, QObject *parent)
    : QObject(parent)
    , m_client(new CImageFunctionClient(config, this))
{
    connectClient();
}

void COnlineImageFunctions::connectClient()
{
    using Client = CImageFunctionClient;
    // These two give source and result paths, reported as a pair.
    connect(m_client, &Client::faceSeparate, this, [this](int code, const QString &source, const QString &result) {
        reportPair(FaceSeparate, code, source, result);
    });
    connect(m_client, &Client::stylizeImage, this, [this](int code, const QString &source, const QString &result) {
        reportPair(StyleTransfer, code, source, result);
    });
    // These three give a result object, passed on whole.
    connect(m_client, &Client::onlineCutout, this,
            [this](int code, const QJsonObject &o) { reportObject(CutOut, code, o); });
    connect(m_client, &Client::onlineSuperPoints, this,
            [this](int code, const QJsonObject &o) { reportObject(SuperResolution, code, o); });
    connect(m_client, &Client::onSplitTheSky, this,
            [this](int code, const QJsonObject &o) { reportObject(SkySegment, code, o); });
    // The rest carry no type and are relayed as they come.
    connect(m_client, &Client::replyRetouchSkin, this, &COnlineImageFunctions::replyRetouchSkin);
    connect(m_client, &Client::replyAIGCStyleList, this, &COnlineImageFunctions::replyAIGCStyleList);
    connect(m_client, &Client::replyAIGCRandom, this, &COnlineImageFunctions::replyAIGCRandom);
    connect(m_client, &Client::replyAIGCTxtGenerateImg, this, &COnlineImageFunctions::replyAIGCTxtGenerateImg);
    connect(m_client, &Client::replyAIGCImgGenerateImg, this, &COnlineImageFunctions::replyAIGCImgGenerateImg);
    connect(m_client, &Client::onlineProcessProgress, this, &COnlineImageFunctions::onlineProcessProgress);
}

void COnlineImageFunctions::logResult(int nType, int nCode, const QString &strFilePath, const QString &strResultFile)
{
    // The result file fills %3 and the source %4, the reverse of the parameter order.
    qDebug().noquote() << QStringLiteral("onImageProcessResult nType=%1,nCode=%2, strResultFile = %3, strFilePath = %4")
                              .arg(nType)
                              .arg(nCode)
                              .arg(strResultFile, strFilePath);
}

void COnlineImageFunctions::reportPair(int nType, int nCode, const QString &strFilePath, const QString &strResultFile)
{
    logResult(nType, nCode, strFilePath, strResultFile);
    emit onlineImageProcess(nType, nCode, strFilePath, strResultFile);
}

void COnlineImageFunctions::reportObject(int nType, int nCode, const QJsonObject &objResult)
{
    // Only the log reads these two keys; a missing key logs empty.
    logResult(nType, nCode, objResult.value(QLatin1String("strFilePath")).toString(),
              objResult.value(QLatin1String("strResultFile")).toString());
    emit onlineUserImageProcess(nType, nCode, objResult);
}

QString COnlineImageFunctions::token()
{
    // Read at every call, so each request uses whoever is signed in at that moment.
    return CKSAppSetting::instance()->getUserToken();
}

QString COnlineImageFunctions::generatedFolder()
{
    return CKSAppSetting::instance()->getAppDataPath(false) + QStringLiteral("tmp/");
}

void COnlineImageFunctions::doOnlineImageProcess(int nType, const QString &strJson)
{
    const QJsonDocument document = QJsonDocument::fromJson(strJson.toUtf8());
    // Malformed JSON, an array or plain text returns silently with no signal.
    if (!document.isObject())
        return;
    const QJsonObject params = document.object();
    // Super-resolution names its picture under "name", every other type under "image".
    const QString source = text(params, nType == SuperResolution ? "name" : "image");
    // Example: "image" "/home/u/p/a.jpg" without "saveDir" saves into "/home/u/p/".
    const QString saveDir = params.contains(QLatin1String("saveDir"))
        ? text(params, "saveDir")
        : QFileInfo(source).absolutePath() + QLatin1Char('/');
    switch (nType) {
    case FaceSeparate:
        return m_client->doFaceSeparate(token(), source, integer(params, "width"), integer(params, "height"),
                                        integer(params, "size"), saveDir);
    case StyleTransfer:
        return m_client->doStylizeImage(token(), stylizeForm(params), saveDir);
    case CutOut:
        return m_client->doOnlineCutout(token(), source, saveDir);
    case SuperResolution:
        return m_client->doOnlineSuperPoints(token(), source, text(params, "mode"), integer(params, "times"), saveDir);
    case SkySegment:
        return m_client->doSplitTheSky(token(), source, saveDir);
    // An unknown type only logs; no request goes out and no signal follows.
    default:
        qWarning() << "no online image function of type" << nType;
    }
}

void COnlineImageFunctions::doRetouchSkin(const QString &imgFile, int retouchDegree, int whiteningDegree)
{
    m_client->doRetouchSkin(token(), imgFile, retouchDegree, whiteningDegree);
}

void COnlineImageFunctions::doLiquifyFace(const QString &imgFile, int slimDegree)
{
    m_client->doLiquifyFace(token(), imgFile, slimDegree);
}

void COnlineImageFunctions::doFaceBeauty(const QString &imgFile, int sharp, int smooth, int white)
{
    m_client->doFaceBeauty(token(), imgFile, sharp, smooth, white);
}

void COnlineImageFunctions::doFaceTidyup(const QString &imgFile, const QString &param)
{
    m_client->doFaceTidyup(token(), imgFile, param);
}

void COnlineImageFunctions::doFaceMakeup(const QString &imgFile, const QString &resourceType, int strength,
                                         const QString &makeupType)
{
    m_client->doFaceMakeup(token(), imgFile, resourceType, strength, makeupType);
}

void COnlineImageFunctions::doGetAIGCStyleList()
{
    // The AIGC style list and random requests take only the token.
    m_client->doGetAIGCStyleList(token());
}

void COnlineImageFunctions::doGetAIGCRandom()
{
    m_client->doGetAIGCRandom(token());
}

void COnlineImageFunctions::doAIGCTxtGenerateImg(const QVariantMap &params)
{
    // Generated images go to the tmp folder under the app data path, not to a folder the caller
    // picks.
    m_client->doAIGCTxtGenerateImg(token(), params, generatedFolder());
}

void COnlineImageFunctions::doAIGCImgGenerateImg(const QVariantMap &params)
{
    m_client->doAIGCImgGenerateImg(token(), params, generatedFolder());
}
