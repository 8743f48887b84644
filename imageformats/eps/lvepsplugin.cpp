#include "lvepsplugin.h"

#include "lvepshandler.h"

QImageIOPlugin::Capabilities LvEpsPlugin::capabilities(QIODevice *device, const QByteArray &format) const
{
    const bool ours = format == "eps" || format == "epsf" || format == "ps";
    if (!format.isEmpty() && !ours)
        return {};
    if (!device || !device->isOpen())
        return ours ? Capabilities(CanRead) : Capabilities();
    // Claimed by content: a .ps name on something else is left to other handlers.
    return device->isReadable() && LvEpsHandler::canRead(device) ? Capabilities(CanRead) : Capabilities();
}

QImageIOHandler *LvEpsPlugin::create(QIODevice *device, const QByteArray &format) const
{
    auto *handler = new LvEpsHandler;
    handler->setDevice(device);
    handler->setFormat(format.isEmpty() ? QByteArray("eps") : format);
    return handler;
}
