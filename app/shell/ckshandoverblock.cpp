/*
 * Packs file names into the fixed-size hand-over block and reads them back. write and consume
 * share the layout constants. A write leaves the marker zero and a read stamps it, which tells the
 * two states apart.
 */
#include "ckshandoverblock.h"

#include <QtEndian>
#include <cstring>

void CKSHandOverBlock::write(char *block, const QStringList &names)
{
    std::memset(block, 0, kSize);
    int position = kNamesOffset;
    for (const QString &name : names) {
        const QByteArray bytes = name.toUtf8();
        // An empty name would read as the end of the list.
        if (bytes.isEmpty())
            continue;
        // The name's NUL must stay inside the block.
        if (position + bytes.size() < kSize) {
            std::memcpy(block + position, bytes.constData(), size_t(bytes.size()));
            position += bytes.size() + 1;
        }
    }
}

QStringList CKSHandOverBlock::consume(char *block, qint64 secondsSinceEpoch)
{
    QStringList names;
    int position = kNamesOffset;
    while (position < kSize && block[position] != '\0') {
        const void *nul = std::memchr(block + position, '\0', size_t(kSize - position));
        const int end = nul ? int(static_cast<const char *>(nul) - block) : kSize;
        names.append(QString::fromUtf8(block + position, end - position));
        position = end + 1;
    }
    std::memset(block + 4, 0, kSize - 4);
    qToLittleEndian<quint32>(kConsumedMarker, block);
    qToLittleEndian<qint64>(secondsSinceEpoch, block + 4);
    return names;
}
