/*
 * Registers the RAW reader with Qt's image plug-in system. A format name on the suffix list is
 * enough to claim reading. Without a format name, only an open, readable QFile with a RAW suffix
 * is claimed.
 */
#include "rawcamplugin.h"

#include "rawcamhandler.h"

QImageIOPlugin::Capabilities RawcamPlugin::capabilities(QIODevice *device, const QByteArray &format) const
{
    if (RawcamHandler::rawExtensions().contains(QString::fromLatin1(format.toLower())))
        return CanRead;
    if (!format.isEmpty() || !device || !device->isOpen())
        return {};
    if (device->isReadable() && RawcamHandler::isRawFile(device))
        return CanRead;
    return {};
}

QImageIOHandler *RawcamPlugin::create(QIODevice *device, const QByteArray &format) const
{
    auto *handler = new RawcamHandler;
    handler->setDevice(device);
    handler->setFormat(format);
    return handler;
}
