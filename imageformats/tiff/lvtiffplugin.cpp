/*
 * Hands Qt the TIFF handler: the tif and tiff suffixes and the signature check decide
 * capabilities, and each handler is set up as tiff.
 */
#include "lvtiffplugin.h"

#include "formatplugin.h"
#include "lvtiffhandler.h"

QImageIOPlugin::Capabilities LvTiffPlugin::capabilities(QIODevice *device, const QByteArray &format) const
{
    return formatCapabilities(device, format, {"tif", "tiff"}, LvTiffHandler::canRead);
}

QImageIOHandler *LvTiffPlugin::create(QIODevice *device, const QByteArray &format) const
{
    return setUpHandler(new LvTiffHandler, device, format, "tiff");
}
