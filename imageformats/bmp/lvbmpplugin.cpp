#include "lvbmpplugin.h"

#include "formatplugin.h"
#include "lvbmphandler.h"

QImageIOPlugin::Capabilities LvBmpPlugin::capabilities(QIODevice *device, const QByteArray &format) const
{
    // Variants this reader does not decode (embedded JPEG or PNG, Huffman, 64-bit)
    // are left to other handlers.
    return formatCapabilities(device, format, {"bmp", "dib"}, LvBmpHandler::canRead, NamedFormat::Checked);
}

QImageIOHandler *LvBmpPlugin::create(QIODevice *device, const QByteArray &format) const
{
    return setUpHandler(new LvBmpHandler, device, format, "bmp");
}
