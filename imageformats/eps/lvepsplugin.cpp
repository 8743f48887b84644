#include "lvepsplugin.h"

#include "formatplugin.h"
#include "lvepshandler.h"

QImageIOPlugin::Capabilities LvEpsPlugin::capabilities(QIODevice *device, const QByteArray &format) const
{
    // Known by content, a .ps name on something else is left to other handlers; pages are only read.
    return formatCapabilities(device, format, {"eps", "epsf", "epsi", "ps"}, LvEpsHandler::canRead,
                              NamedFormat::Checked)
        & CanRead;
}

QImageIOHandler *LvEpsPlugin::create(QIODevice *device, const QByteArray &format) const
{
    return setUpHandler(new LvEpsHandler, device, format, "eps");
}
