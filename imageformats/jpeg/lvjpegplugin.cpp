#include "lvjpegplugin.h"

#include "lvjpeghandler.h"

QImageIOPlugin::Capabilities LvJpegPlugin::capabilities(QIODevice *device, const QByteArray &format) const
{
    if (format == "jpg" || format == "jpeg")
        return CanRead | CanWrite;
    if (!format.isEmpty() || !device || !device->isOpen())
        return {};
    Capabilities caps;
    if (device->isReadable() && LvJpegHandler::canRead(device))
        caps |= CanRead;
    if (device->isWritable())
        caps |= CanWrite;
    return caps;
}

QImageIOHandler *LvJpegPlugin::create(QIODevice *device, const QByteArray &format) const
{
    auto *handler = new LvJpegHandler;
    handler->setDevice(device);
    handler->setFormat(format.isEmpty() ? QByteArray("jpeg") : format);
    return handler;
}
