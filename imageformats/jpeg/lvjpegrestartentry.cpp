/*
 * Finds a point where a sequential JPEG's entropy-coded data can be decoded without what comes
 * before it, and builds a header for a decoder starting there. find() reads the data from its
 * start in 1 MB pieces and counts restart markers until one lands on a new row of MCUs at or past
 * fromByte. header() copies the file's header with the frame height replaced by the rows that
 * remain.
 */
#include "lvjpegrestartentry.h"

#include <cstring>
#include <vector>

namespace {

const qint64 ChunkBytes = 1 << 20;

bool isRestart(uchar marker)
{
    // RST0 to RST7 are 0xD0 to 0xD7; masking off the low three bits matches all eight.
    return (marker & 0xF8) == 0xD0;
}

bool isSequentialHuffman(uchar marker)
{
    return marker == 0xC0 || marker == 0xC1;
}

bool isOtherFrame(uchar marker)
{
    // Covers SOF2 to SOF15 but leaves out 0xC4, 0xC8 and 0xCC, which share the range without being
    // frame headers.
    return marker >= 0xC2 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

} // namespace

LvJpegRestartEntry::LvJpegRestartEntry(qint64 dataOffset, qint64 interval, int mcuRow)
    : m_dataOffset(dataOffset)
    , m_interval(interval)
    , m_mcuRow(mcuRow)
{ }

LvJpegRestartEntry LvJpegRestartEntry::find(const ReadAt &read, const Layout &layout, qint64 fromByte)
{
    // With a single MCU row there is no later row to start on.
    if (layout.restartInterval <= 0 || layout.mcusPerRow <= 0 || layout.mcuRows <= 1)
        return {};
    std::vector<char> chunk(static_cast<size_t>(ChunkBytes));
    qint64 at = layout.dataStart;
    qint64 markers = 0;
    // Carries a 0xFF from one read to the next, so a marker split across two pieces is still seen.
    bool afterFF = false;
    for (;;) {
        const qint64 got = read(at, chunk.data(), ChunkBytes);
        if (got <= 0)
            return {};
        const auto *bytes = reinterpret_cast<const uchar *>(chunk.data());
        for (qint64 i = 0; i < got; ++i) {
            if (!afterFF) {
                const void *ff = memchr(bytes + i, 0xFF, size_t(got - i));
                if (!ff)
                    break;
                i = static_cast<const uchar *>(ff) - bytes;
                afterFF = true;
                continue;
            }
            const uchar marker = bytes[i];
            if (marker == 0xFF)
                continue; // fill byte
            afterFF = false;
            if (marker == 0)
                continue; // stuffed data byte
            // Any other marker, such as end of image, ends the search with no entry.
            if (!isRestart(marker))
                return {};
            ++markers;
            const qint64 mcus = markers * layout.restartInterval;
            // Example: interval 4 and 10 MCUs a row. Markers 1 to 4 end at MCU 4, 8, 12 and 16.
            // Marker 5 ends at MCU 20, the start of row 2, and is taken if it lies at or past
            // fromByte.
            if (at + i + 1 < fromByte || mcus % layout.mcusPerRow != 0)
                continue;
            const qint64 row = mcus / layout.mcusPerRow;
            // A row at or past mcuRows means the data has run out, so there is no entry.
            return row < layout.mcuRows ? LvJpegRestartEntry(at + i + 1, markers, int(row)) : LvJpegRestartEntry();
        }
        at += got;
    }
}

QByteArray LvJpegRestartEntry::header(const QByteArray &fileHeader, int rowsLeft)
{
    QByteArray out = fileHeader;
    const auto *bytes = reinterpret_cast<const uchar *>(fileHeader.constData());
    const int size = fileHeader.size();
    bool patched = false;
    int at = 2;
    while (at + 4 <= size && bytes[at] == 0xFF) {
        const uchar marker = bytes[at + 1];
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        // The segment length is big-endian and counts its own two bytes.
        const int length = (bytes[at + 2] << 8) | bytes[at + 3];
        if (isOtherFrame(marker) || length < 2 || at + 2 + length > size)
            return {};
        if (isSequentialHuffman(marker)) {
            // A second frame header is a broken file; patching both would
            // hand the second decoder a header unlike the first one's.
            if (patched || length < 8 || rowsLeft <= 0 || rowsLeft > 0xFFFF)
                return {};
            // Bytes 5 and 6 of the segment are the frame height, after the length and the
            // precision byte.
            out[at + 5] = char(rowsLeft >> 8);
            out[at + 6] = char(rowsLeft & 0xFF);
            patched = true;
        }
        // The header must end exactly with the start-of-scan segment, so none of the entropy-coded
        // data is carried along.
        if (marker == 0xDA)
            return patched && at + 2 + length == size ? out : QByteArray();
        at += 2 + length;
    }
    return {};
}
