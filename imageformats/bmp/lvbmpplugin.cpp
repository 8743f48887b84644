#include "lvbmpplugin.h"

#include "lvbmphandler.h"

QImageIOPlugin::Capabilities LvBmpPlugin::capabilities(QIODevice *device, const QByteArray &format) const
{
    const bool ours = format == "bmp" || format == "dib";
    if (!format.isEmpty() && !ours)
        return {};
    if (!device || !device->isOpen())
        return ours ? Capabilities(CanRead | CanWrite) : Capabilities();
    Capabilities caps;
    // Variants this reader does not decode (embedded JPEG or PNG, Huffman, 64-bit)
    // are left to other handlers.
    if (device->isReadable() && LvBmpHandler::canRead(device))
        caps |= CanRead;
    if (device->isWritable() && ours)
        caps |= CanWrite;
    return caps;
}

QImageIOHandler *LvBmpPlugin::create(QIODevice *device, const QByteArray &format) const
{
    auto *handler = new LvBmpHandler;
    handler->setDevice(device);
    handler->setFormat(format.isEmpty() ? QByteArray("bmp") : format);
    return handler;
}
