#include "rawcamplugin.h"

QImageIOPlugin::Capabilities RawcamPlugin::capabilities(QIODevice *, const QByteArray &) const
{
    return {};
}

QImageIOHandler *RawcamPlugin::create(QIODevice *, const QByteArray &) const
{
    return nullptr;
}
