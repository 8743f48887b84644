/*
 * Reports what the plugin can do for "jpg" and "jpeg" through LvJpegHandler::canRead, and creates
 * LvJpegHandlers set up for the device as "jpeg".
 */
#include "lvjpegplugin.h"

#include "formatplugin.h"
#include "lvjpeghandler.h"

QImageIOPlugin::Capabilities LvJpegPlugin::capabilities(QIODevice *device, const QByteArray &format) const
{
    return formatCapabilities(device, format, {"jpg", "jpeg"}, LvJpegHandler::canRead);
}

QImageIOHandler *LvJpegPlugin::create(QIODevice *device, const QByteArray &format) const
{
    return setUpHandler(new LvJpegHandler, device, format, "jpeg");
}
