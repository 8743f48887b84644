#pragma once

#include <QByteArray>
#include <QtGlobal>

// How a block travels to a copy-data window: its kind (8 bytes), its length
// (4 bytes, both little-endian) and the data. The receiver reads what another
// process wrote, so a length is checked before anything is set aside for it.
class CCopyDataFrame
{
public:
    static constexpr int kHeaderSize = 12;
    static constexpr quint32 kMaxData = 64 * 1024 * 1024;

    // Empty when the data is longer than a frame may carry.
    static QByteArray encode(quint64 dataKind, const QByteArray &data);
    // Reads the header at the start of bytes. False when fewer than
    // kHeaderSize bytes are given or the length is over kMaxData.
    static bool readHeader(const QByteArray &bytes, quint64 *dataKind, quint32 *length);
};
