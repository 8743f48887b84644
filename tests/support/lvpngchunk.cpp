#include "lvpngchunk.h"

#include <QtEndian>

namespace {
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= uchar(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}
} // namespace

namespace LvPngChunk {

QByteArray make(const QByteArray &type, const QByteArray &data)
{
    const QByteArray body = type + data;
    QByteArray chunk(4, '\0');
    qToBigEndian(quint32(data.size()), chunk.data());
    chunk += body + QByteArray(4, '\0');
    qToBigEndian(crc32(body), chunk.data() + chunk.size() - 4);
    return chunk;
}

QByteArray signature()
{
    return QByteArray("\x89PNG\r\n\x1A\n", 8);
}

} // namespace LvPngChunk
