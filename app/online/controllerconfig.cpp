/*
 * Fills every service endpoint of a ControllerConfig from one base address. A table pairs each
 * QString member, held as a pointer to member, with its path, and one loop writes base plus path
 * into each.
 */
#include "controllerconfig.h"

void ControllerConfig::setEndpoints(const QString &backEndUrl)
{
    // The relay, port, download and terminal members have no row here, so this call leaves them as
    // they were. A new endpoint needs both a member and a row.
    const struct
    {
        QString ControllerConfig::*entry;
        const char *path;
    } endpoints[] = {
        {&ControllerConfig::loginUrl, "/api/v1/pc/pclogin"},
        {&ControllerConfig::userInfoUrl, "/api/v1/pc/getUserInfo"},
        {&ControllerConfig::uploadUrl, "/api/v1/upload"},
        {&ControllerConfig::faceSegmentUrl, "/api/v1/facealignment/segment"},
        {&ControllerConfig::stylizeUrl, "/api/v1/facealignment/stylize"},
        {&ControllerConfig::mattingUrl, "/api/v2/tool/imageMatting"},
        {&ControllerConfig::skySegmentUrl, "/api/v2/tool/segmentSky"},
        {&ControllerConfig::superResolutionUrl, "/api/v2/tool/superResolution"},
        {&ControllerConfig::queryParamUrl, "/api/v1/common/queryparambyname"},
        {&ControllerConfig::messageListUrl, "/api/v1/user/message/getmessagelist"},
        {&ControllerConfig::viewMessageUrl, "/api/v1/user/message/viewmessage"},
        {&ControllerConfig::retouchSkinUrl, "/api/v2/tool/retouchskin"},
        {&ControllerConfig::liquifyFaceUrl, "/api/v2/tool/liquifyface"},
        {&ControllerConfig::faceBeautyUrl, "/api/v2/tool/facebeauty"},
        {&ControllerConfig::faceTidyupUrl, "/api/v2/tool/facetidyup"},
        {&ControllerConfig::faceMakeupUrl, "/api/v2/tool/facemakeup"},
        {&ControllerConfig::aiStyleListUrl, "/api/v2/tool/ai/style/queryall"},
        {&ControllerConfig::aiRandomUrl, "/api/v2/tool/ai/template/random"},
        {&ControllerConfig::aiTextToImageUrl, "/api/v2/tool/ai/textgetimg"},
        {&ControllerConfig::aiImageToImageUrl, "/api/v2/tool/ai/imggetimg"},
    };
    // Plain concatenation: base "B" gives loginUrl "B/api/v1/pc/pclogin", so the base is expected
    // without a trailing slash.
    for (const auto &endpoint : endpoints)
        this->*endpoint.entry = backEndUrl + QLatin1String(endpoint.path);
}
