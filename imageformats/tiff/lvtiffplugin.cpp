#include "lvtiffplugin.h"

#include "lvtiffhandler.h"

QImageIOPlugin::Capabilities LvTiffPlugin::capabilities(QIODevice *device, const QByteArray &format) const
{
    if (format == "tif" || format == "tiff")
        return CanRead | CanWrite;
    if (!format.isEmpty() || !device || !device->isOpen())
        return {};
    Capabilities caps;
    if (device->isReadable() && LvTiffHandler::canRead(device))
        caps |= CanRead;
    if (device->isWritable())
        caps |= CanWrite;
    return caps;
}

QImageIOHandler *LvTiffPlugin::create(QIODevice *device, const QByteArray &format) const
{
    auto *handler = new LvTiffHandler;
    handler->setDevice(device);
    handler->setFormat(format.isEmpty() ? QByteArray("tiff") : format);
    return handler;
}
