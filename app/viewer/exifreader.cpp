/*
 * Reads a JPEG file's header segments without decoding the picture. scan() walks the markers from
 * the start-of-image up to the first scan or the end of the image. On the way it hands
 * quantisation segments to estimateQuality() until one yields an estimate, and APP1 segments to
 * parseExif() until one parses. parseExif() checks the TIFF header and wraps the bytes in
 * TiffData, whose reads give 0 outside the data. readDirectory() turns each 12-byte entry into an
 * Entry whose value range is already checked, and the visitors store values into m_info through
 * the TagField tables or their own rules per tag.
 */
#include "exifreader.h"

#include <QFile>
#include <algorithm>
#include <climits>
#include <cmath>
#include <variant>

namespace {

// Position in the 8 x 8 block of the n-th entry in zig-zag order.
const int kNaturalOrder[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The example tables of the JPEG standard (Annex K), row by row.
const int kLuminance[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
const int kChrominance[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
    24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// The quality whose standard scaling reproduces table exactly (zig-zag order),
// or −1. Encoders built on the reference library write such tables; for them
// the exact answer beats the average, which drifts where entries hit the
// 8-bit limit at low qualities.
int exactStandardQuality(const int *table, int limit)
{
    // Tries each quality in turn: q = 50 gives scale 100 and reproduces the standard table, while
    // q = 25 gives scale 5000/25 = 200, so a standard entry of 16 becomes (16·200 + 50)/100 = 32.
    for (int q = 1; q <= 100; ++q) {
        const long scale = q < 50 ? 5000 / q : 200 - 2 * q;
        bool same = true;
        for (int k = 0; k < 64 && same; ++k) {
            // kNaturalOrder maps the zig-zag index k to the row-by-row standard table, and the +50
            // rounds the percentage to the nearest integer.
            long entry = (kLuminance[kNaturalOrder[k]] * scale + 50) / 100;
            // Clamped to 1 and to the largest entry the table's precision allows, 255 for 8-bit
            // and 32767 as passed for 16-bit.
            entry = qBound(1L, entry, long(limit));
            same = entry == table[k];
        }
        if (same)
            return q;
    }
    return -1;
}

// Bounds-checked reads from the TIFF part of an EXIF block.
class TiffData
{
public:
    TiffData(const uchar *data, qint64 size, bool littleEndian)
        : m_data(data), m_size(size), m_little(littleEndian)
    {
    }

    // Written as length <= size − offset so that a huge offset plus length cannot overflow; a
    // zero-length range at the very end counts as inside.
    bool contains(qint64 offset, qint64 length) const
    {
        return offset >= 0 && length >= 0 && offset <= m_size && length <= m_size - offset;
    }
    quint32 u16(qint64 offset) const
    {
        // Out-of-range reads give 0 rather than failing.
        if (!contains(offset, 2))
            return 0;
        const uchar *p = m_data + offset;
        return m_little ? quint32(p[0] | (p[1] << 8)) : quint32((p[0] << 8) | p[1]);
    }
    quint32 u32(qint64 offset) const
    {
        if (!contains(offset, 4))
            return 0;
        const uchar *p = m_data + offset;
        return m_little ? quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24)
                        : (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
    }
    // Unchecked; the callers use it only on offsets inside a value range that readDirectory has
    // already tested with contains().
    const uchar *at(qint64 offset) const { return m_data + offset; }

private:
    const uchar *m_data;
    qint64 m_size;
    bool m_little;
};

enum TiffType { Byte = 1, Ascii = 2, Short = 3, Long = 4, Rational = 5, SByte = 6, Undefined = 7,
                SShort = 8, SLong = 9, SRational = 10 };

// Byte size of one value of a type; types not listed give 0, which makes readDirectory skip the
// entry.
int typeSize(int type)
{
    switch (type) {
    case Byte: case Ascii: case SByte: case Undefined: return 1;
    case Short: case SShort: return 2;
    case Long: case SLong: case 11: return 4;
    case Rational: case SRational: case 12: return 8;
    default: return 0;
    }
}

// One directory entry, with the place of its value checked against the data.
struct Entry
{
    int tag = 0;
    int type = 0;
    quint32 count = 0;
    // Where the value starts in the TIFF data: inside the entry itself when it takes 4 bytes or
    // fewer, else at the offset the entry holds.
    qint64 valueOffset = 0;
};

double rationalAt(const TiffData &tiff, const Entry &entry, quint32 index)
{
    if (index >= entry.count)
        return 0;
    // Each rational is two 32-bit words, numerator then denominator, read signed for SRational.
    const qint64 offset = entry.valueOffset + qint64(index) * 8;
    double numerator = 0;
    double denominator = 0;
    if (entry.type == SRational) {
        numerator = qint32(tiff.u32(offset));
        denominator = qint32(tiff.u32(offset + 4));
    } else {
        numerator = tiff.u32(offset);
        denominator = tiff.u32(offset + 4);
    }
    // A zero denominator gives 0, the "not known" value, instead of infinity or NaN.
    return denominator < 1e-20 && denominator > -1e-20 ? 0 : numerator / denominator;
}

double numberAt(const TiffData &tiff, const Entry &entry, quint32 index = 0)
{
    if (index >= entry.count)
        return 0;
    switch (entry.type) {
    // Single bytes are read directly: readDirectory checked count bytes from valueOffset, and
    // index < count keeps the read within them.
    case Byte: case Undefined: return *tiff.at(entry.valueOffset + index);
    case SByte: return qint8(*tiff.at(entry.valueOffset + index));
    case Short: return tiff.u16(entry.valueOffset + qint64(index) * 2);
    case SShort: return qint16(tiff.u16(entry.valueOffset + qint64(index) * 2));
    case Long: return tiff.u32(entry.valueOffset + qint64(index) * 4);
    case SLong: return qint32(tiff.u32(entry.valueOffset + qint64(index) * 4));
    case Rational: case SRational: return rationalAt(tiff, entry, index);
    default: return 0;
    }
}

int intAt(const TiffData &tiff, const Entry &entry)
{
    // A rational or a huge LONG may not fit; "not known" rather than undefined.
    const double value = numberAt(tiff, entry);
    return value >= INT_MIN && value <= INT_MAX ? int(value) : 0;
}

// The same rule as the image-format plug-ins: the first entry, one integer
// value (BYTE, SHORT, LONG or their signed forms), 1 to 8; else "not known".
int orientationAt(const TiffData &tiff, const Entry &entry)
{
    const bool integer = entry.type == Byte || entry.type == Short || entry.type == Long || entry.type == SShort
        || entry.type == SLong;
    // Only a single value counts: type SHORT, count 1, value 6 gives 6, while a value of 9 or a
    // count of 2 gives 0.
    if (entry.count != 1 || !integer)
        return 0;
    const int value = intAt(tiff, entry);
    return value >= 1 && value <= 8 ? value : 0;
}

QString textAt(const TiffData &tiff, const Entry &entry)
{
    if (entry.type != Ascii)
        return QString();
    const char *text = reinterpret_cast<const char *>(tiff.at(entry.valueOffset));
    // qstrnlen stops at the first NUL or after count bytes, so the text never runs past the
    // checked range even without a terminator.
    return QString::fromLatin1(text, int(qstrnlen(text, entry.count)));
}

void readCoordinate(const TiffData &tiff, const Entry &entry, GpsCoordinate &coordinate)
{
    // Degrees, minutes and seconds are entries 0 to 2; numberAt gives 0 for any index at or past
    // the entry's count.
    coordinate.degrees = numberAt(tiff, entry, 0);
    coordinate.minutes = numberAt(tiff, entry, 1);
    coordinate.seconds = numberAt(tiff, entry, 2);
}

void finishCoordinate(GpsCoordinate &coordinate, const QString &negative)
{
    // E.g. 10°, 30' and 36" give 10 + 0.5 + 0.01 = 10.51, and a reference of "S" makes it −10.51.
    coordinate.decimal = coordinate.degrees + coordinate.minutes / 60 + coordinate.seconds / 3600;
    if (coordinate.ref == negative)
        coordinate.decimal = -coordinate.decimal;
}

// Reads the entries of the directory at offset; false when the directory
// itself lies outside the data. Entries whose value lies outside are skipped.
template <class Visit>
bool readDirectory(const TiffData &tiff, qint64 offset, Visit visit)
{
    if (!tiff.contains(offset, 2))
        return false;
    const quint32 count = tiff.u16(offset);
    // A directory is a 16-bit count followed by count entries of 12 bytes each; the whole table
    // must fit, or the directory is refused.
    if (!tiff.contains(offset + 2, qint64(count) * 12))
        return false;
    for (quint32 i = 0; i < count; ++i) {
        const qint64 at = offset + 2 + qint64(i) * 12;
        Entry entry;
        entry.tag = int(tiff.u16(at));
        entry.type = int(tiff.u16(at + 2));
        entry.count = tiff.u32(at + 4);
        // qint64 keeps a 32-bit count times 8 from overflowing.
        const qint64 size = qint64(typeSize(entry.type)) * entry.count;
        // Types that typeSize does not list, and zero counts, give size 0 and are skipped.
        if (size == 0)
            continue;
        // E.g. a SHORT with count 2 takes 4 bytes and sits in the entry's last field; with count 3
        // it takes 6 bytes, so that field holds an offset from the start of the TIFF header.
        entry.valueOffset = size <= 4 ? at + 8 : qint64(tiff.u32(at + 8));
        if (!tiff.contains(entry.valueOffset, size))
            continue;
        visit(entry);
    }
    return true;
}

// Where the value of a tag goes in the information.
struct TagField
{
    int tag;
    // The alternative that is set decides how storeField reads the value: as text, as any number,
    // or as a number cut to int.
    std::variant<QString ExifInfo::*, double ExifInfo::*, int ExifInfo::*> member;
};

// The plain fields of the main directory; orientation and the sub-directories need rules of their own.
const TagField kMainFields[] = {
    {0x010E, &ExifInfo::imageDescription}, {0x010F, &ExifInfo::make},     {0x0110, &ExifInfo::model},
    {0x0102, &ExifInfo::bitsPerSample},    {0x0131, &ExifInfo::software}, {0x0132, &ExifInfo::dateTime},
    {0x8298, &ExifInfo::copyright},
};

const TagField kExifFields[] = {
    {0x829A, &ExifInfo::exposureTime},      {0x829D, &ExifInfo::fNumber},
    {0x8822, &ExifInfo::exposureProgram},   {0x8827, &ExifInfo::isoSpeed},
    {0x9003, &ExifInfo::dateTimeOriginal},  {0x9004, &ExifInfo::dateTimeDigitized},
    {0x9201, &ExifInfo::shutterSpeedValue}, {0x9204, &ExifInfo::exposureBias},
    {0x9206, &ExifInfo::subjectDistance},   {0x9207, &ExifInfo::meteringMode},
    {0x9208, &ExifInfo::lightSource},       {0x9209, &ExifInfo::flash},
    {0x920A, &ExifInfo::focalLength},       {0x9291, &ExifInfo::subSecTimeOriginal},
    {0xA002, &ExifInfo::pixelWidth},        {0xA003, &ExifInfo::pixelHeight},
    {0xA403, &ExifInfo::whiteBalance},      {0xA405, &ExifInfo::focalLength35mm},
};

// Stores the entry's value where table says; a tag the table does not name is passed over.
template <size_t N>
void storeField(const TiffData &tiff, const Entry &entry, const TagField (&table)[N], ExifInfo &info)
{
    // The first table entry with the tag wins, and the return ends the search.
    for (const TagField &field : table) {
        if (field.tag != entry.tag)
            continue;
        if (const auto text = std::get_if<QString ExifInfo::*>(&field.member))
            info.*(*text) = textAt(tiff, entry);
        else if (const auto number = std::get_if<double ExifInfo::*>(&field.member))
            info.*(*number) = numberAt(tiff, entry);
        else
            info.*std::get<int ExifInfo::*>(field.member) = intAt(tiff, entry);
        return;
    }
}

// Offsets of the directories the main one points to; −1 where it names none.
struct SubDirectories
{
    qint64 exif = -1;
    qint64 gps = -1;
};

// The first directory: its fields, the first orientation entry and where the sub-directories lie.
bool readMainDirectory(const TiffData &tiff, ExifInfo &info, SubDirectories &sub)
{
    bool orientationSeen = false;
    // The offset of the first directory is the 32-bit word at byte 4 of the TIFF header, after the
    // byte order and the magic number.
    return readDirectory(tiff, tiff.u32(4), [&](const Entry &e) {
        switch (e.tag) {
        case 0x0112:
            // Only the first orientation entry counts, even when its value is not valid; later
            // duplicates are ignored.
            if (!orientationSeen)
                info.orientation = orientationAt(tiff, e);
            orientationSeen = true;
            break;
        case 0x8769:
            // The pointer is read as a 32-bit word at the entry's value place, whatever type the
            // entry declares.
            sub.exif = tiff.u32(e.valueOffset);
            break;
        case 0x8825:
            sub.gps = tiff.u32(e.valueOffset);
            break;
        default:
            storeField(tiff, e, kMainFields, info);
            break;
        }
    });
}

// The GPS directory; the decimal values follow from whatever parts it holds.
bool readGpsDirectory(const TiffData &tiff, qint64 offset, ExifInfo &info)
{
    const bool ok = readDirectory(tiff, offset, [&](const Entry &e) {
        switch (e.tag) {
        case 1:
            info.latitude.ref = textAt(tiff, e);
            break;
        case 2:
            readCoordinate(tiff, e, info.latitude);
            break;
        case 3:
            info.longitude.ref = textAt(tiff, e);
            break;
        case 4:
            readCoordinate(tiff, e, info.longitude);
            break;
        case 5:
            info.altitudeRef = intAt(tiff, e);
            break;
        case 6:
            info.altitude = numberAt(tiff, e);
            break;
        default:
            break;
        }
    });
    // Runs even when the directory read failed, so the decimals come from whatever parts were
    // stored; with no reference letter the value stays positive.
    finishCoordinate(info.latitude, QStringLiteral("S"));
    finishCoordinate(info.longitude, QStringLiteral("W"));
    return ok;
}

} // namespace

int ExifReader::estimateQuality(const QByteArray &segment)
{
    const uchar *data = reinterpret_cast<const uchar *>(segment.constData());
    const int size = segment.size();
    double sum = 0;
    bool allOnes = true;
    int pos = 0;
    // A segment body may hold several tables back to back. Each starts with one byte, precision in
    // the high 4 bits and table id in the low 4, followed by 64 entries of 1 or 2 bytes.
    while (pos < size) {
        const int precision = data[pos] >> 4;
        const int id = data[pos] & 0x0f;
        const int entrySize = precision == 0 ? 1 : 2;
        ++pos;
        // A table cut short by the end of the segment ends the walk.
        if (pos + 64 * entrySize > size)
            break;
        int table[64];
        for (int k = 0; k < 64; ++k)
            table[k] = entrySize == 1 ? data[pos + k] : (data[pos + 2 * k] << 8) | data[pos + 2 * k + 1];
        pos += 64 * entrySize;
        // Only tables 0 and 1 have a standard table to compare with; any other id is passed over.
        if (id > 1)
            continue;
        const int *standard = id == 0 ? kLuminance : kChrominance;
        for (int k = 0; k < 64; ++k) {
            // The entry as a percent of the standard entry, which inverts the quality scaling: an
            // entry of 32 against a standard 16 gives 200.
            sum += table[k] * 100.0 / standard[kNaturalOrder[k]];
            if (table[k] != 1)
                allOnes = false;
        }
        // Only table 0 produces the answer; a table 1 read before it only adds to sum and allOnes.
        if (id != 0)
            continue;
        // A table of all ones is the finest possible and is reported as 100.
        if (allOnes)
            return 100;
        const int exact = exactStandardQuality(table, entrySize == 1 ? 255 : 32767);
        if (exact > 0)
            return exact;
        const double average = sum / 64;
        // Inverts the scaling: an average of 50 percent gives (200 − 50)/2 = 75, and an average of
        // 200 gives 5000/200 = 25.
        const double quality = average <= 100 ? (200 - average) / 2 : 5000 / average;
        // 16-bit tables far coarser than quality 1 would round to 0, which no encoder writes.
        return std::max(1, int(std::lround(quality)));
    }
    return -1;
}

int ExifReader::parseExif(const QByteArray &segment)
{
    // The APP1 body must begin with the six-byte EXIF identifier; the TIFF data follows it.
    if (segment.size() < 6 || !segment.startsWith(QByteArray("Exif\0\0", 6)))
        return NoExifHeader;
    const uchar *tiffStart = reinterpret_cast<const uchar *>(segment.constData()) + 6;
    const qint64 tiffSize = segment.size() - 6;
    // The TIFF header alone takes 8 bytes: byte order, magic number and the offset of the first
    // directory.
    if (tiffSize < 8)
        return CorruptData;
    bool little = false;
    if (tiffStart[0] == 'I' && tiffStart[1] == 'I')
        little = true;
    else if (!(tiffStart[0] == 'M' && tiffStart[1] == 'M'))
        return UnknownByteOrder;
    // A damaged magic number (42) is tolerated: the byte order is what matters.
    const TiffData tiff(tiffStart, tiffSize, little);

    SubDirectories sub;
    if (!readMainDirectory(tiff, m_info, sub))
        return CorruptData;
    // A failed sub-directory marks the result corrupt but keeps the values already stored.
    bool corrupt = false;
    if (sub.exif >= 0)
        corrupt |= !readDirectory(tiff, sub.exif, [&](const Entry &e) { storeField(tiff, e, kExifFields, m_info); });
    if (sub.gps >= 0)
        corrupt |= !readGpsDirectory(tiff, sub.gps, m_info);
    return corrupt ? CorruptData : ParseOk;
}

bool ExifReader::readJpegInfo(const QString &path)
{
    // m_path is set before the file is opened, so a repeat call for a path that failed to open
    // also returns false without trying again.
    if (path == m_path)
        return m_flags & ReadAsJpeg;
    m_path = path;
    m_flags = 0;
    m_quality = -1;
    m_info = ExifInfo();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (scan(file))
        m_flags |= ReadAsJpeg;
    return m_flags & ReadAsJpeg;
}

bool ExifReader::scan(QIODevice &file)
{
    char byte = 0;
    char start[2];
    // The file must start with the start-of-image marker FF D8.
    if (file.read(start, 2) != 2 || uchar(start[0]) != 0xFF || uchar(start[1]) != 0xD8)
        return false;
    const qint64 fileSize = file.size();
    for (;;) {
        // Each marker begins with FF; any other byte between segments ends the walk as not JPEG.
        if (!file.getChar(&byte) || uchar(byte) != 0xFF)
            return false;
        // At most ten repeated FF fill bytes may come before the marker code.
        for (int fills = 0;; ++fills) {
            if (!file.getChar(&byte) || fills > 10)
                return false;
            if (uchar(byte) != 0xFF)
                break;
        }
        const int marker = uchar(byte);
        // End of image or start of scan: everything read here comes before it, so the walk
        // succeeds.
        if (marker == 0xD9 || marker == 0xDA)
            return true;
        uchar lengthBytes[2];
        if (file.read(reinterpret_cast<char *>(lengthBytes), 2) != 2)
            return false;
        // The big-endian length counts its own two bytes, so the body is length − 2 bytes.
        const qint64 length = (lengthBytes[0] << 8) | lengthBytes[1];
        const qint64 bodyStart = file.pos();
        if (length < 2 || bodyStart + length - 2 > fileSize)
            return false;
        if (marker == 0xDB && m_quality == -1)
            m_quality = estimateQuality(file.read(length - 2));
        else if (marker == 0xE1 && !(m_flags & ExifParsed)) {
            const int result = parseExif(file.read(length - 2));
            // A block without the EXIF header, or with an unknown byte order, leaves ExifParsed
            // unset so that a later APP1 is tried; a corrupt block still counts as parsed and
            // keeps what was read.
            if (result == ParseOk || result == CorruptData)
                m_flags |= ExifParsed;
        }
        // Seeking from bodyStart skips bodies that were not read and realigns after bodies that
        // were.
        if (!file.seek(bodyStart + length - 2))
            return false;
    }
}
