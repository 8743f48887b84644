/*
 * Reads a JPEG's header segments, from SOI up to the first scan (SOS), and edits or rebuilds them
 * without touching the compressed data. headerSegments is the shared parser. resetOrientation uses
 * its list to find the APP1 "Exif" block and hands the TIFF data inside it to resetInTiff, which
 * overwrites the orientation value in place. withMetadataOf parses two JPEGs and splices segments
 * from both into new bytes.
 */
#include "cjpegmarkers.h"

#include <QVector>
#include <cstring>

namespace {
constexpr quint16 kOrientationTag = 0x0112;
constexpr quint16 kShortType = 3;
// Some cameras store it as a (signed) long.
constexpr quint16 kLongType = 4;
constexpr quint16 kSignedLongType = 9;

// A writable view of TIFF bytes inside the JPEG buffer; size bounds every access, and bigEndian
// picks the byte order of each field.
struct TiffBlock
{
    unsigned char *data;
    int size;
    bool bigEndian;

    // Done in 64 bits, so an offset near the 32-bit limit read from the file cannot wrap before it
    // is compared with size.
    bool inside(qint64 offset, qint64 length) const { return offset >= 0 && length >= 0 && offset + length <= size; }
    quint16 read16(int at) const
    {
        return bigEndian ? quint16(data[at] << 8 | data[at + 1]) : quint16(data[at + 1] << 8 | data[at]);
    }
    quint32 read32(int at) const
    {
        const quint32 a = data[at], b = data[at + 1], c = data[at + 2], d = data[at + 3];
        return bigEndian ? (a << 24 | b << 16 | c << 8 | d) : (d << 24 | c << 16 | b << 8 | a);
    }
    void write16(int at, quint16 value)
    {
        data[at] = bigEndian ? value >> 8 : value & 0xFF;
        data[at + 1] = bigEndian ? value & 0xFF : value >> 8;
    }
};

// IFD0 of the TIFF block behind "Exif\0\0".
bool resetInTiff(TiffBlock tiff)
{
    if (!tiff.inside(0, 8))
        return false;
    // The block arrives by value, so the byte order found here stays local to this call.
    if (tiff.data[0] == 'M' && tiff.data[1] == 'M')
        tiff.bigEndian = true;
    else if (tiff.data[0] == 'I' && tiff.data[1] == 'I')
        tiff.bigEndian = false;
    else
        return false;
    if (tiff.read16(2) != 42)
        return false;
    const qint64 ifd = tiff.read32(4);
    if (!tiff.inside(ifd, 2))
        return false;
    // Each IFD entry is 12 bytes: tag, type, count and a 4-byte value field holding a single short
    // or long directly. E.g. with IFD0 at 8, entry 2 starts at 8 + 2 + 2 * 12 = 34.
    const int count = tiff.read16(int(ifd));
    for (int i = 0; i < count; ++i) {
        const qint64 entry = ifd + 2 + qint64(i) * 12;
        if (!tiff.inside(entry, 12))
            return false;
        if (tiff.read16(int(entry)) != kOrientationTag)
            continue;
        const quint16 type = tiff.read16(int(entry) + 2);
        // Only a single value fits inside the entry; any other count gives up.
        if (tiff.read32(int(entry) + 4) != 1)
            return false;
        if (type == kShortType) {
            // A short fills the first two bytes of the value field in either byte order.
            tiff.write16(int(entry) + 8, 1);
            return true;
        }
        if (type != kLongType && type != kSignedLongType)
            return false;
        // A long fills all four bytes, so 1 is written half by half: 00 00 00 01 in big-endian
        // order, 01 00 00 00 in little-endian order.
        tiff.write16(int(entry) + 8, tiff.bigEndian ? 0 : 1);
        tiff.write16(int(entry) + 10, tiff.bigEndian ? 1 : 0);
        return true;
    }
    return false;
}

// offset points at the 0xFF marker byte; length adds the two marker bytes to the length field's
// own count.
struct Segment
{
    int offset;
    int length; // marker included
    uchar marker;
};

// The segments between SOI and the first scan, fill bytes skipped; empty
// (and no scan start) when they are malformed.
QVector<Segment> headerSegments(const QByteArray &jpeg, int *scanStart)
{
    QVector<Segment> segments;
    const auto *bytes = reinterpret_cast<const uchar *>(jpeg.constData());
    if (jpeg.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return {};
    // Starts past SOI; each segment must begin with 0xFF, and any other byte ends the walk as
    // malformed.
    int at = 2;
    while (at + 4 <= jpeg.size() && bytes[at] == 0xFF) {
        const uchar marker = bytes[at + 1];
        // Extra 0xFF bytes are fill before the real marker; stepping one byte at a time lands on
        // the last of them.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        // SOS is not listed: the entropy data after it has no length, so callers copy everything
        // from here on as one piece.
        if (marker == 0xDA) {
            *scanStart = at;
            return segments;
        }
        // E.g. an APP1 at 2 with length 0x0010 gives the segment {2, 18, 0xE1}, and the next
        // marker is read at 20.
        const int length = bytes[at + 2] << 8 | bytes[at + 3];
        // A length below 2 (shorter than its own field) or one running past the end makes the
        // whole header malformed.
        if (length < 2 || at + 2 + length > jpeg.size())
            break;
        segments.append({at, 2 + length, marker});
        at += 2 + length;
    }
    // Running out of bytes before a scan also gives empty and leaves scanStart as the caller set
    // it.
    return {};
}

// APP1 to APP15 and comments; APP0 is left out because the encoder's own JFIF block is kept
// instead.
bool isMetadata(uchar marker)
{
    return (marker > 0xE0 && marker <= 0xEF) || marker == 0xFE;
}
} // namespace

bool CJpegMarkers::resetOrientation(QByteArray &jpeg)
{
    int scan = -1;
    const QVector<Segment> segments = headerSegments(jpeg, &scan);
    auto *bytes = reinterpret_cast<uchar *>(jpeg.data());
    for (const Segment &segment : segments) {
        const int body = segment.offset + 4;
        // The body starts after the marker and length; 10 is those four bytes plus "Exif\0\0", and
        // the rest is the TIFF block. Only the first EXIF segment is tried.
        if (segment.marker == 0xE1 && segment.length >= 10 && memcmp(bytes + body, "Exif\0\0", 6) == 0)
            return resetInTiff(TiffBlock{bytes + body + 6, segment.length - 10, false});
    }
    return false;
}

// The encoder's own header (and its JFIF block), the original's EXIF, ICC and
// comment segments, then the encoder's tables and scans.
QByteArray CJpegMarkers::withMetadataOf(const QByteArray &encoded, const QByteArray &original)
{
    int encodedScan = -1;
    int originalScan = -1;
    const QVector<Segment> mine = headerSegments(encoded, &encodedScan);
    const QVector<Segment> theirs = headerSegments(original, &originalScan);
    // A scan start still at -1 means that header failed to parse.
    if (encodedScan < 0 || originalScan < 0)
        return encoded;
    // SOI first, then APP0, so the JFIF block stays right behind SOI.
    QByteArray out = encoded.left(2);
    for (const Segment &segment : mine) {
        if (segment.marker == 0xE0)
            out += encoded.mid(segment.offset, segment.length);
    }
    for (const Segment &segment : theirs) {
        if (isMetadata(segment.marker))
            out += original.mid(segment.offset, segment.length);
    }
    // The encoder's tables and frame header keep their order; its own metadata segments are
    // dropped in favour of the original's.
    for (const Segment &segment : mine) {
        if (segment.marker != 0xE0 && !isMetadata(segment.marker))
            out += encoded.mid(segment.offset, segment.length);
    }
    // Everything from SOS to the end, EOI included, is copied unchanged.
    out += encoded.mid(encodedScan);
    return out;
}
