/*
 * Reads and writes Windows bitmaps. readHeader parses the file and info headers once from peeked
 * bytes and caches the result and the start position. readImage then loads the palette, checks the
 * data offset and that the file can hold the claimed rows, prepares a FormatTarget and fills it
 * through readRows for plain or bit-field pixels or readRunLength for RLE8 and RLE4. Writing lays
 * out 8-, 24- or 32-bit rows with bmpLayout, fills the header and sends header, palette and rows
 * through a ByteSink, which only counts bytes when the gamma option is above 9.
 */
#include "lvbmphandler.h"

#include <QIODevice>
#include <QVariant>
#include <QtEndian>
#include <cstring>
#include <vector>

#include "formatlog.h"
#include "formatoptions.h"
#include "formattarget.h"
#include "rowsource.h"

namespace {

// Values of the info header's compression field as the BMP format numbers them; chooseFormat
// refuses any value not listed here.
enum Compression { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, AlphaBitFields = 6 };

// The file header holds the 'BM' mark, the file size and, at offset 10, the data offset; the info
// header starts right after it.
const int FileHeaderSize = 14;

quint32 le32(const uchar *p)
{
    return qFromLittleEndian<quint32>(p);
}

quint16 le16(const uchar *p)
{
    return qFromLittleEndian<quint16>(p);
}

// The info header's fields; false for a size this reader does not know.
bool parseInfoHeader(const QByteArray &bytes, LvBmpHandler::Header &h)
{
    const uchar *d = reinterpret_cast<const uchar *>(bytes.constData());
    const uchar *info = d + FileHeaderSize;
    // The 12-byte core header has 16-bit width and height fields. The height is read as signed, so
    // a negative value can mark top-down rows, and no compression, resolution or colour count is
    // read.
    if (h.headerSize == 12) {
        h.width = le16(info + 4);
        h.height = qint16(le16(info + 6));
        h.bits = le16(info + 10);
        return true;
    }
    // Only info headers of 40, 52, 56, 108 and 124 bytes are known; 64 and every other size is
    // refused.
    if (h.headerSize != 40 && h.headerSize != 52 && h.headerSize != 56 && h.headerSize != 108 && h.headerSize != 124)
        return false;
    // The whole info header must lie in the peeked bytes before any of its fields is read.
    if (bytes.size() < FileHeaderSize + h.headerSize)
        return false;
    h.width = qint32(le32(info + 4));
    h.height = qint32(le32(info + 8));
    h.bits = le16(info + 14);
    h.compression = int(le32(info + 16));
    h.dpmX = qint32(le32(info + 24));
    h.dpmY = qint32(le32(info + 28));
    h.colours = int(le32(info + 32));
    // Alpha bit fields, or any header of 56 bytes or more, carry four masks; otherwise only red,
    // green and blue are read.
    const int maskCount = h.compression == AlphaBitFields || h.headerSize >= 56 ? 4 : 3;
    if (h.compression == BitFields || h.compression == AlphaBitFields) {
        // Offset 54 is where the 52- and larger headers hold their masks and where a 40-byte
        // header is followed by them, so one position serves both; three masks need 66 bytes.
        const int at = FileHeaderSize + 40;
        if (bytes.size() < at + 4 * maskCount)
            return false;
        for (int i = 0; i < maskCount; ++i)
            h.masks[i] = le32(d + at + 4 * i);
    } else if (h.headerSize >= 56) {
        // Without bit fields, a 56-byte or larger header still carries an alpha mask at info
        // offset 52; chooseFormat keeps it only for 32-bit uncompressed pixels.
        h.masks[3] = le32(info + 52);
    }
    return true;
}

// The picture's format for its depth and compression; false for a pair this reader does not decode.
bool chooseFormat(LvBmpHandler::Header &h)
{
    switch (h.bits) {
    case 1:
    case 4:
    case 8:
        // Palette depths take uncompressed data, or RLE8 only at 8 bits and RLE4 only at 4 bits.
        if (!(h.compression == Rgb || (h.compression == Rle8 && h.bits == 8) || (h.compression == Rle4 && h.bits == 4)))
            return false;
        // Run-length data is only decoded bottom-up, so a top-down compressed palette picture is
        // refused.
        if (h.compression != Rgb && h.topDown)
            return false;
        // Every palette depth is widened to one index byte per pixel.
        h.format = QImage::Format_Indexed8;
        return true;
    case 16:
    case 32:
        if (h.compression != Rgb && h.compression != BitFields && h.compression != AlphaBitFields)
            return false;
        // Uncompressed 16 and 32 bits use the default masks, 5-5-5 and 8-8-8.
        if (h.compression == Rgb) {
            h.masks[0] = h.bits == 16 ? 0x7C00 : 0xFF0000;
            h.masks[1] = h.bits == 16 ? 0x03E0 : 0x00FF00;
            h.masks[2] = h.bits == 16 ? 0x001F : 0x0000FF;
            // A 32-bit uncompressed picture with a 108-byte header and a nonzero alpha mask thus
            // becomes ARGB32, while one with a 40-byte header stays RGB32.
            h.masks[3] = h.headerSize >= 56 && h.bits == 32 ? h.masks[3] : 0;
        }
        // Any nonzero alpha mask, from bit fields as well, makes the picture ARGB32.
        h.format = h.masks[3] ? QImage::Format_ARGB32 : QImage::Format_RGB32;
        return true;
    case 24:
        if (h.compression != Rgb)
            return false;
        // 24-bit pixels are widened to one 32-bit word each.
        h.format = QImage::Format_RGB32;
        return true;
    default:
        return false;
    }
}

// Parses the two headers at the start of data; false for anything this reader does not decode.
bool parseHeader(const QByteArray &bytes, LvBmpHandler::Header &h)
{
    const uchar *d = reinterpret_cast<const uchar *>(bytes.constData());
    // 26 bytes cover the file header and the 12-byte core header, the smallest this reader
    // accepts.
    if (bytes.size() < FileHeaderSize + 12 || d[0] != 'B' || d[1] != 'M')
        return false;
    // Offset of the pixel data from the file's start; readImage checks it against the device size.
    h.dataOffset = le32(d + 10);
    h.headerSize = int(le32(d + 14));
    if (!parseInfoHeader(bytes, h))
        return false;
    // The plane count, at info offset 8 in the core header and 12 in the others, must be 1.
    if (le16(d + FileHeaderSize + (h.headerSize == 12 ? 8 : 12)) != 1)
        return false;
    // INT_MIN is refused because its absolute value does not fit an int; a zero height, a
    // non-positive width or a width over 0x7FFFFF (8388607) is refused as well.
    if (h.height == INT_MIN || h.width <= 0 || h.height == 0 || h.width > 0x7FFFFF)
        return false;
    // A negative height marks rows stored top-down; from here on the height is positive.
    h.topDown = h.height < 0;
    h.height = qAbs(h.height);
    return chooseFormat(h);
}

// Scales a masked channel value to 0..255.
struct Channel
{
    // Number of zero bits below the mask.
    int shift = 0;
    // The mask shifted down, which is also the largest raw channel value; it stays 0 for an empty
    // mask.
    quint32 max = 0;
    explicit Channel(quint32 mask)
    {
        if (!mask)
            return;
        // Shifts the mask down to its lowest set bit: mask 0x03E0 gives shift 5 and max 0x1F.
        while (!(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        max = mask;
    }
    int value(quint32 pixel, int fallback) const
    {
        // A channel without a mask gives the fallback: 0 for colours and 255 (opaque) for alpha,
        // as readRows asks.
        if (!max)
            return fallback;
        // Scales to 0..255: with max 0x1F a raw 31 gives 255 and a raw 16 gives 16*255/31 = 131.
        return int(((pixel >> shift) & max) * 255 / max);
    }
};

// Bytes per stored row, padded up to a multiple of four: width 5 at 24 bits takes 15 bytes, padded
// to 16; width 3 at 1 bit takes 4.
qint64 rowBytes(int width, int bits)
{
    return ((qint64(width) * bits + 31) / 32) * 4;
}

} // namespace

bool LvBmpHandler::canRead(QIODevice *device)
{
    Header header;
    // Peeking leaves the device position alone; 154 bytes cover the file header, the largest
    // (124-byte) info header and four masks. A null device gives false.
    return device && parseHeader(device->peek(FileHeaderSize + 124 + 16), header);
}

bool LvBmpHandler::canRead() const
{
    return canReadFormat(*this, false, canRead, "bmp");
}

// Parses once and keeps the result: later calls answer from it without touching the device.
// m_start records where the bitmap begins on the device, and every later seek is relative to it.
bool LvBmpHandler::readHeader() const
{
    if (m_headerRead)
        return m_headerOk;
    m_headerRead = true;
    // Without a device the header counts as read and failed for good.
    if (!device())
        return false;
    m_start = device()->pos();
    m_headerOk = parseHeader(device()->peek(FileHeaderSize + 124 + 16), m_header);
    return m_headerOk;
}

namespace {

bool readRows(QIODevice *device, const LvBmpHandler::Header &h, FormatTarget &target)
{
    // One stored row at a time is read into a buffer of the padded row size, so padding never
    // reaches the picture.
    const qint64 stride = rowBytes(h.width, h.bits);
    std::vector<uchar> line(static_cast<size_t>(stride));
    const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]), alpha(h.masks[3]);
    // 32-bit pixels with the standard masks and no alpha mask take a fast path that keeps the word
    // and only forces it opaque.
    const bool plainBgr32 = h.bits == 32 && h.masks[0] == 0xFF0000 && h.masks[1] == 0xFF00 && h.masks[2] == 0xFF;
    for (int i = 0; i < h.height; ++i) {
        // Bottom-up files store the last picture row first: with height 3, stored row 0 goes to y
        // 2.
        const int y = h.topDown ? i : h.height - 1 - i;
        if (device->read(reinterpret_cast<char *>(line.data()), stride) != stride)
            return false;
        // A null row ends the read as a failure.
        uchar *out = h.topDown ? target.row(y) : image_scanLine_reverse(target.mill(), target.image(), y);
        if (!out)
            return false;
        QRgb *px = reinterpret_cast<QRgb *>(out);
        const uchar *in = line.data();
        switch (h.bits) {
        case 1:
        case 4:
            for (int x = 0; x < h.width; ++x) {
                const int bit = x * h.bits;
                // Packed pixels are read from the high bits down: at 4 bits x 1 is the low nibble
                // of byte 0, and at 1 bit x 9 is bit 6 of byte 1.
                out[x] = uchar((in[bit >> 3] >> (8 - h.bits - (bit & 7))) & ((1 << h.bits) - 1));
            }
            break;
        case 8:
            // Eight-bit indexes are copied as they are; readImage pads the colour table to 256
            // entries, so any index has a colour.
            memcpy(out, in, size_t(h.width));
            break;
        case 24:
            for (int x = 0; x < h.width; ++x, in += 3)
                px[x] = qRgb(in[2], in[1], in[0]);
            break;
        default:
            for (int x = 0; x < h.width; ++x) {
                // 16-bit pixels are two-byte little-endian words and 32-bit pixels four-byte ones;
                // the masks decide what each bit means.
                const quint32 p = h.bits == 16 ? le16(in + 2 * x) : le32(in + 4 * x);
                if (plainBgr32 && !h.masks[3])
                    px[x] = p | 0xFF000000u;
                else
                    px[x] = qRgba(red.value(p, 0), green.value(p, 0), blue.value(p, 0), alpha.value(p, 255));
            }
            break;
        }
    }
    return true;
}

// Where the next run-length pixel goes. The counters are 64-bit because a file
// may move right millions of times; pixels outside the picture are dropped.
class RunCursor
{
public:
    RunCursor(const LvBmpHandler::Header &h, FormatTarget &target) : m_h(h), m_target(target) {}

    // A run or a delta may carry the cursor past the right edge or the top, and then it is
    // outside.
    bool inside() const { return m_x < m_h.width && m_line < m_h.height; }
    // Every line has been passed, which ends the decoding.
    bool done() const { return m_line >= m_h.height; }
    void put(int value)
    {
        uchar *row = inside() ? m_target.rowAt(int(m_h.height - 1 - m_line)) : nullptr;
        if (row)
            row[m_x] = uchar(value);
        ++m_x;
    }
    void newLine()
    {
        m_x = 0;
        ++m_line;
    }
    // A delta moves right by dx and up by dy lines and keeps the column; both come from one stream
    // byte each, so 0..255.
    void move(int dx, int dy)
    {
        m_x += dx;
        m_line += dy;
    }

private:
    // Held by reference, so the header and the target must outlive the cursor.
    const LvBmpHandler::Header &m_h;
    FormatTarget &m_target;
    qint64 m_x = 0;
    qint64 m_line = 0;
};

// The i-th 4-bit value of a packed run, high nibble first: i 0 is the high half of byte 0 and i 3
// is the low half of byte 1.
int nibble(const uchar *packed, int i)
{
    return (i & 1) ? packed[i / 2] & 0x0F : packed[i / 2] >> 4;
}

// Run-length rows, bottom-up; runs and moves that leave the picture are dropped.
bool readRunLength(QIODevice *device, const LvBmpHandler::Header &h, FormatTarget &target)
{
    // The rest of the device is read at once, and every escape below checks its extra bytes
    // against this buffer's size.
    const QByteArray data = device->readAll();
    const uchar *d = reinterpret_cast<const uchar *>(data.constData());
    const int size = data.size();
    // Every row is cleared first, so pixels that deltas skip, or that a short stream never
    // reaches, are index 0.
    for (int y = 0; y < h.height; ++y) {
        uchar *row = target.row(y);
        if (!row)
            return false;
        memset(row, 0, size_t(h.width));
    }
    RunCursor cursor(h, target);
    int pos = 0;
    // Each step is a pair: a count with a value, or zero with an escape code.
    while (pos + 1 < size && !cursor.done()) {
        const int count = d[pos], value = d[pos + 1];
        pos += 2;
        // An encoded run repeats one value; at 4 bits its two nibbles alternate, high first, so
        // count 3 with value 0x12 gives 1, 2, 1.
        if (count > 0) {
            for (int i = 0; i < count && cursor.inside(); ++i)
                cursor.put(h.bits == 8 ? value : (i & 1) ? value & 0x0F : value >> 4);
        } else if (value == 0) {
            // Escape 0 ends the line, and the cursor goes to column 0 of the next line up.
            cursor.newLine();
        } else if (value == 1) {
            // Escape 1 ends the picture, and rows not reached stay cleared.
            break;
        } else if (value == 2) {
            // Escape 2 is a delta that needs two more bytes; a stream cut inside one ends the
            // decoding.
            if (pos + 1 >= size)
                break;
            cursor.move(d[pos], d[pos + 1]);
            pos += 2;
        } else {
            // Escapes 3 to 255 are literal runs of that many pixels: one byte each at 8 bits, half
            // as many rounded up at 4 bits, so 5 pixels take 3 bytes.
            const int bytes = h.bits == 8 ? value : (value + 1) / 2;
            // A literal run cut short by the end of the data ends the decoding and keeps what was
            // already written.
            if (pos + bytes > size)
                break;
            for (int i = 0; i < value && cursor.inside(); ++i)
                cursor.put(h.bits == 8 ? d[pos + i] : nibble(d + pos, i));
            // Literal runs are padded to an even byte count: 3 bytes advance pos by 4.
            pos += (bytes + 1) & ~1;
        }
    }
    // Data that ends early still succeeds; only a missing row fails.
    return true;
}

} // namespace

bool LvBmpHandler::read(QImage *image)
{
    return failOnBadAlloc("BMP", [&] { return readImage(image); });
}

bool LvBmpHandler::readImage(QImage *image)
{
    // A handler decodes its picture once: m_consumed makes any later call fail.
    if (!image || m_consumed || !readHeader())
        return false;
    m_consumed = true;
    const Header &h = m_header;
    QVector<QRgb> table;
    if (h.format == QImage::Format_Indexed8) {
        // Core-header palettes have three-byte entries and the others four, stored blue, green,
        // red and reserved.
        const int entrySize = h.headerSize == 12 ? 3 : 4;
        const int maxColours = 1 << h.bits;
        // A colour count of 0, or one above what the depth allows, means the full palette: at 8
        // bits a count of 300 reads 256 entries.
        const int count = h.colours > 0 && h.colours <= maxColours ? h.colours : maxColours;
        // The palette follows the info header, counted from m_start.
        device()->seek(m_start + FileHeaderSize + h.headerSize);
        const QByteArray bytes = device()->read(qint64(count) * entrySize);
        // Only whole entries are taken, so a short read gives a shorter table, and an empty one
        // fails the read.
        for (int i = 0; i + entrySize <= bytes.size(); i += entrySize)
            table.append(qRgb(uchar(bytes[i + 2]), uchar(bytes[i + 1]), uchar(bytes[i])));
        if (table.isEmpty())
            return false;
        // Indexes past the palette show black instead of reading outside the table.
        while (table.size() < 256)
            table.append(0xFF000000u);
    }
    // The pixel data must start after the file header and no further than the device's size.
    if (h.dataOffset < FileHeaderSize || h.dataOffset > device()->size() || !device()->seek(m_start + h.dataOffset))
        return false;
    // A header may claim more rows than the file holds; refuse before allocating.
    // Run-length data may skip areas, but a picture that is almost all skip is
    // a hostile header, not a bitmap: at most 1024 pixels per byte of data.
    const qint64 available = device()->size() - device()->pos();
    const bool runLength = h.compression == Rle8 || h.compression == Rle4;
    // Uncompressed, 100 by 50 at 24 bits needs 300 * 50 = 15000 bytes; run-length, 2048 by 2048
    // needs at least 4096.
    const qint64 needed = runLength ? qint64(h.width) * h.height / 1024 : rowBytes(h.width, h.bits) * h.height;
    // On a sequential device size() reports only what is buffered, so the check holds only for
    // random-access devices.
    if (!device()->isSequential() && needed > available)
        return false;
    FormatTarget target(image);
    if (!target.prepare(h.width, h.height, h.format))
        return false;
    if (!table.isEmpty())
        image->setColorTable(table);
    const bool ok = h.compression == Rle8 || h.compression == Rle4 ? readRunLength(device(), h, target)
                                                                   : readRows(device(), h, target);
    // Resolution is copied only when both axes are positive and the pixels were decoded.
    if (ok && h.dpmX > 0 && h.dpmY > 0) {
        image->setDotsPerMeterX(h.dpmX);
        image->setDotsPerMeterY(h.dpmY);
    }
    return ok;
}

namespace {

// Discards what is written and counts it (size-only mode).
class ByteSink
{
public:
    // A null device makes the sink count bytes without writing them.
    explicit ByteSink(QIODevice *device) : m_device(device) {}
    bool write(const void *data, qint64 size)
    {
        m_written += size;
        // Bytes are counted even when a write fails; with a device, a write succeeds only if every
        // byte was taken.
        return !m_device || m_device->write(static_cast<const char *>(data), size) == size;
    }
    qint64 written() const { return m_written; }

private:
    QIODevice *m_device;
    qint64 m_written = 0;
};

} // namespace

namespace {

// How a picture is laid out in the file.
struct BmpLayout
{
    // 8, 24 or 32 bits per stored pixel.
    int bits;
    int headerSize;
    // Padded bytes per stored row.
    qint64 stride;
    // Where pixel data starts: both headers plus four bytes per table entry.
    qint64 offset;
    // Size of the whole file; writeImage refuses anything that does not fit 32 bits.
    qint64 total;
    // Palette for 8-bit output, empty otherwise.
    QVector<QRgb> table;
};

BmpLayout bmpLayout(const QImage &image, QImage::Format rowFormat)
{
    BmpLayout l;
    // Grayscale is written as an 8-bit palette picture with a 256-step grey ramp.
    const bool indexed = rowFormat == QImage::Format_Indexed8 || rowFormat == QImage::Format_Grayscale8;
    const bool alpha = rowFormat == QImage::Format_ARGB32;
    // RGB32 rows are written as 24 bits, dropping the unused byte; only ARGB32 keeps 32.
    l.bits = indexed ? 8 : alpha ? 32 : 24;
    l.stride = rowBytes(image.width(), l.bits);
    if (rowFormat == QImage::Format_Grayscale8) {
        for (int i = 0; i < 256; ++i)
            l.table.append(qRgb(i, i, i));
    } else if (indexed) {
        l.table = image.colorTable();
    }
    // Alpha needs the version-4 header and its alpha mask.
    l.headerSize = alpha ? 108 : 40;
    // A 256-entry palette with the 40-byte header puts the pixels at 14 + 40 + 1024 = 1078; a 10
    // by 10 ARGB32 picture gives offset 122 and total 122 + 40 * 10 = 522.
    l.offset = FileHeaderSize + l.headerSize + 4 * l.table.size();
    l.total = l.offset + l.stride * image.height();
    return l;
}

void fillHeader(uchar *header, const QImage &image, const BmpLayout &l)
{
    header[0] = 'B';
    header[1] = 'M';
    // writeImage has checked that the total fits before this cast.
    qToLittleEndian(quint32(l.total), header + 2);
    qToLittleEndian(quint32(l.offset), header + 10);
    uchar *info = header + FileHeaderSize;
    qToLittleEndian(quint32(l.headerSize), info);
    qToLittleEndian(qint32(image.width()), info + 4);
    // A positive height marks the rows as stored bottom-up.
    qToLittleEndian(qint32(image.height()), info + 8);
    qToLittleEndian(quint16(1), info + 12);
    qToLittleEndian(quint16(l.bits), info + 14);
    // Size of the padded pixel data for the whole picture.
    qToLittleEndian(quint32(l.stride * image.height()), info + 20);
    qToLittleEndian(qint32(image.dotsPerMeterX()), info + 24);
    qToLittleEndian(qint32(image.dotsPerMeterY()), info + 28);
    // The colour count is the table size, 0 when there is no table.
    qToLittleEndian(quint32(l.table.size()), info + 32);
    // 32-bit output is the only alpha case: bit fields in the 108-byte header, with masks that put
    // blue, green, red and alpha in that byte order in each little-endian word.
    if (l.bits == 32) {
        qToLittleEndian(quint32(BitFields), info + 16);
        const quint32 masks[4] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u};
        for (int i = 0; i < 4; ++i)
            qToLittleEndian(masks[i], info + 40 + 4 * i);
        memcpy(info + 56, "BGRs", 4);  // LCS_sRGB
    }
}

// Each entry is blue, green, red and a zero byte; the first failed write stops the loop.
bool writeTable(ByteSink &sink, const QVector<QRgb> &table)
{
    bool ok = true;
    for (int i = 0; ok && i < table.size(); ++i) {
        const uchar entry[4] = {uchar(qBlue(table[i])), uchar(qGreen(table[i])), uchar(qRed(table[i])), 0};
        ok = sink.write(entry, 4);
    }
    return ok;
}

// Rows bottom-up, each padded to four bytes.
bool writeRows(ByteSink &sink, RowSource &source, const BmpLayout &l)
{
    // The padding past the pixels is zeroed once and never overwritten, because each row copies
    // only its pixel bytes: width 5 at 24 bits copies 15 bytes into a 16-byte line.
    std::vector<uchar> line(static_cast<size_t>(l.stride), 0);
    const size_t bytes = size_t(source.width()) * size_t(l.bits / 8);
    for (int y = source.height() - 1; y >= 0; --y) {
        const uchar *in = source.rowFromBottom(y);
        if (!in)
            return false;
        // For 24-bit output each four-byte pixel is narrowed through picked with bytes 0, 1 and 2;
        // 8- and 32-bit rows are copied whole.
        memcpy(line.data(), l.bits == 24 ? source.picked(in, 4, {0, 1, 2}) : in, bytes);
        if (!sink.write(line.data(), l.stride))
            return false;
    }
    return true;
}

} // namespace

bool LvBmpHandler::write(const QImage &original)
{
    return failOnBadAlloc("BMP", [&] { return writeImage(original); });
}

bool LvBmpHandler::writeImage(const QImage &original)
{
    RowSource source(original);
    // Only these four row formats are laid out; other pictures are asked for as ARGB32 when they
    // have an alpha channel and as RGB32 otherwise.
    if (!source.take({QImage::Format_Indexed8, QImage::Format_Grayscale8, QImage::Format_RGB32, QImage::Format_ARGB32},
                     original.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32))
        return false;
    // The layout follows the format RowSource settled on, not the original's format.
    const BmpLayout layout = bmpLayout(original, source.format());
    // The file size field holds 32 bits, so larger files are refused before anything is written.
    if (layout.total > 0xFFFFFFFFLL)
        return false;
    // Sized for the larger 108-byte header and zeroed, so fields fillHeader leaves alone are 0;
    // only the bytes of the header in use are written.
    uchar header[FileHeaderSize + 108] = {0};
    fillHeader(header, original, layout);
    // A gamma option above 9 selects size-only mode: nothing reaches the device, and afterwards
    // the byte count replaces m_gamma, which option() passes on to formatOption.
    ByteSink sink(m_gamma > 9.0f ? nullptr : device());
    const bool ok = sink.write(header, FileHeaderSize + layout.headerSize) && writeTable(sink, layout.table)
        && writeRows(sink, source, layout);
    if (ok && m_gamma > 9.0f)
        m_gamma = float(sink.written());
    return ok;
}

QVariant LvBmpHandler::option(ImageOption option) const
{
    // Bitmaps carry no orientation.
    if (option == ImageTransformation)
        return QVariant();
    // Every other option goes through formatOption, given the gamma value and the header as a
    // callback.
    return formatOption(option, m_gamma, [this] { return header(); });
}

// An empty header when parsing failed; otherwise size and format come from the cached parse.
FormatHeader LvBmpHandler::header() const
{
    if (!readHeader())
        return {};
    return {QSize(m_header.width, m_header.height), m_header.format, 0};
}

// Only Gamma is kept; any other option is ignored.
void LvBmpHandler::setOption(ImageOption option, const QVariant &value)
{
    if (option == Gamma)
        m_gamma = value.toFloat();
}

bool LvBmpHandler::supportsOption(ImageOption option) const
{
    return supportsFormatOption(option, {});
}
