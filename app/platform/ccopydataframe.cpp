/*
 * Builds and reads the 12-byte frame header: kind at offset 0, length at offset 8.
 */
#include "ccopydataframe.h"

#include <QtEndian>

QByteArray CCopyDataFrame::encode(quint64 dataKind, const QByteArray &data)
{
    // Example: kind 7 with 3 bytes makes 15 bytes: 07 and seven zeros, 03 00 00 00, data.
    if (quint64(data.size()) > kMaxData)
        return QByteArray();
    QByteArray frame(kHeaderSize, Qt::Uninitialized);
    qToLittleEndian<quint64>(dataKind, frame.data());
    qToLittleEndian<quint32>(quint32(data.size()), frame.data() + 8);
    return frame + data;
}

bool CCopyDataFrame::readHeader(const QByteArray &bytes, quint64 *dataKind, quint32 *length)
{
    if (bytes.size() < kHeaderSize)
        return false;
    *dataKind = qFromLittleEndian<quint64>(bytes.constData());
    *length = qFromLittleEndian<quint32>(bytes.constData() + 8);
    // Both outputs are written even when the length is refused.
    return *length <= kMaxData;
}
