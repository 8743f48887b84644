#pragma once

#include <QString>

// The settings and service addresses the transfer controller and its REST
// client are made with. The endpoint entries are the service's base address
// followed by each call's path.
struct ControllerConfig
{
    QString loginUrl;
    QString userInfoUrl;
    QString uploadUrl;
    QString relayHost;
    int relayPort = 80;
    QString localAddress = QStringLiteral("0.0.0.0");
    int p2pPort = 9394;
    QString downloadAppUrl;
    int retryLimit = 3;
    QString downloadPath;
    QString terminalCode;
    QString faceSegmentUrl;
    QString stylizeUrl;
    QString mattingUrl;
    QString skySegmentUrl;
    QString superResolutionUrl;
    QString queryParamUrl;
    QString messageListUrl;
    QString viewMessageUrl;
    QString retouchSkinUrl;
    QString liquifyFaceUrl;
    QString faceBeautyUrl;
    QString faceTidyupUrl;
    QString faceMakeupUrl;
    QString aiStyleListUrl;
    QString aiRandomUrl;
    QString aiTextToImageUrl;
    QString aiImageToImageUrl;

    // Every endpoint entry for the service at backEndUrl.
    void setEndpoints(const QString &backEndUrl);
};
