#include "lvpngplugin.h"

#include "lvpnghandler.h"

QImageIOPlugin::Capabilities LvPngPlugin::capabilities(QIODevice *device, const QByteArray &format) const
{
    if (format == "png")
        return CanRead | CanWrite;
    if (!format.isEmpty() || !device || !device->isOpen())
        return {};
    Capabilities caps;
    if (device->isReadable() && LvPngHandler::canRead(device))
        caps |= CanRead;
    if (device->isWritable())
        caps |= CanWrite;
    return caps;
}

QImageIOHandler *LvPngPlugin::create(QIODevice *device, const QByteArray &format) const
{
    auto *handler = new LvPngHandler;
    handler->setDevice(device);
    handler->setFormat(format.isEmpty() ? QByteArray("png") : format);
    return handler;
}
