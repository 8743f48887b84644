/*
 * Lets Qt find and build the QOI handler: capabilities come from the shared helper with the qoi
 * suffix and LvQoiHandler's content check.
 */
#include "lvqoiplugin.h"

#include "formatplugin.h"
#include "lvqoihandler.h"

QImageIOPlugin::Capabilities LvQoiPlugin::capabilities(QIODevice *device, const QByteArray &format) const
{
    return formatCapabilities(device, format, {"qoi"}, LvQoiHandler::canRead);
}

QImageIOHandler *LvQoiPlugin::create(QIODevice *device, const QByteArray &format) const
{
    return setUpHandler(new LvQoiHandler, device, format, "qoi");
}
