#pragma once

#include <QByteArray>

namespace LvPngChunk {
// One PNG chunk: length, type, data and the CRC of type and data.
QByteArray make(const QByteArray &type, const QByteArray &data);
// The eight bytes every PNG file starts with.
QByteArray signature();
} // namespace LvPngChunk
