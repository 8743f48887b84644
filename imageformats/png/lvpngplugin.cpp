/*
 * Plugs the PNG handler into Qt's image I/O: capabilities for "png", with LvPngHandler::canRead
 * checking the device, and a new handler set up for each request.
 */
#include "lvpngplugin.h"

#include "formatplugin.h"
#include "lvpnghandler.h"

QImageIOPlugin::Capabilities LvPngPlugin::capabilities(QIODevice *device, const QByteArray &format) const
{
    return formatCapabilities(device, format, {"png"}, LvPngHandler::canRead);
}

QImageIOHandler *LvPngPlugin::create(QIODevice *device, const QByteArray &format) const
{
    return setUpHandler(new LvPngHandler, device, format, "png");
}
