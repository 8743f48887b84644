/*
 * Builds PNG chunks as the format lays them out: big-endian data length, type, data, then a
 * big-endian CRC-32 over type and data.
 */
#include "lvpngchunk.h"

#include <QtEndian>
#include <zlib.h>

namespace LvPngChunk {

QByteArray make(const QByteArray &type, const QByteArray &data)
{
    const QByteArray body = type + data;
    QByteArray chunk(4, '\0');
    qToBigEndian(quint32(data.size()), chunk.data());
    chunk += body + QByteArray(4, '\0');
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))),
                 chunk.data() + chunk.size() - 4);
    return chunk;
}

QByteArray signature()
{
    return QByteArray("\x89PNG\r\n\x1A\n", 8);
}

} // namespace LvPngChunk
