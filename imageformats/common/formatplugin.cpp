/*
 * Builds a plug-in's capabilities and handlers.
 */
#include "formatplugin.h"

QImageIOPlugin::Capabilities formatCapabilities(QIODevice *device, const QByteArray &format, const QByteArrayList &keys,
                                                bool (*canRead)(QIODevice *), NamedFormat named)
{
    using Caps = QImageIOPlugin::Capabilities;
    const bool ours = keys.contains(format);
    // Example: with keys {"bmp","dib"}, asking for "png" gets nothing. An empty format goes on to
    // probing.
    if (!format.isEmpty() && !ours)
        return {};
    if (ours && named == NamedFormat::Trusted)
        return Caps(QImageIOPlugin::CanRead | QImageIOPlugin::CanWrite);
    // With no open device there are no bytes to check, so a named key claims both directions and
    // an unnamed request claims nothing.
    if (!device || !device->isOpen())
        return ours ? Caps(QImageIOPlugin::CanRead | QImageIOPlugin::CanWrite) : Caps();
    Caps caps;
    if (device->isReadable() && canRead(device))
        caps |= QImageIOPlugin::CanRead;
    // Under Checked, writing is offered only for a named format. Under Trusted, an unnamed request
    // on a writable device may still write.
    if (device->isWritable() && (ours || named == NamedFormat::Trusted))
        caps |= QImageIOPlugin::CanWrite;
    return caps;
}

QImageIOHandler *setUpHandler(QImageIOHandler *handler, QIODevice *device, const QByteArray &format,
                              const char *defaultFormat)
{
    handler->setDevice(device);
    handler->setFormat(format.isEmpty() ? QByteArray(defaultFormat) : format);
    return handler;
}
