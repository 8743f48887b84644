#pragma once

#include <QByteArrayList>
#include <QImageIOPlugin>

// How a plug-in answers for a format asked for by name: on trust, or by still looking at the device's bytes and
// writing only a format asked for by name (bitmaps, whose reader leaves some variants to other handlers).
enum class NamedFormat { Trusted, Checked };

// A plug-in's capabilities() from its keys and its handler's canRead(), which knows the files by their first bytes.
QImageIOPlugin::Capabilities formatCapabilities(QIODevice *device, const QByteArray &format, const QByteArrayList &keys,
                                                bool (*canRead)(QIODevice *), NamedFormat named = NamedFormat::Trusted);

// A plug-in's create(): the new handler on the device, named by the format asked for or else by defaultFormat.
QImageIOHandler *setUpHandler(QImageIOHandler *handler, QIODevice *device, const QByteArray &format,
                              const char *defaultFormat);
