/*
 * Reads and writes QOI: a 14-byte header, then chunks that each give pixels as a table index, a
 * small difference, a luma difference, a run or raw RGB(A), then an 8-byte end marker. Decoder and
 * Encoder mirror each other: both start from opaque black as the previous pixel and from an
 * all-zero 64-entry colour table, and both put each new pixel into its hash slot. Reading pulls
 * bytes through ByteReader into FormatTarget rows. Writing pushes RowSource pixels through Encoder
 * into ByteWriter, which can also just count the bytes.
 */
#include "lvqoihandler.h"

#include <QIODevice>
#include <QtEndian>
#include <cstring>
#include <vector>

#include "formatlog.h"
#include "formatoptions.h"
#include "formattarget.h"
#include "rowsource.h"

namespace {

// Each chunk's tag: the top two bits pick the kind, except for the whole bytes 0xFE and 0xFF.
enum : uchar {
    OpIndex = 0x00,
    OpDiff = 0x40,
    OpLuma = 0x80,
    OpRun = 0xC0,
    OpRgb = 0xFE,
    OpRgba = 0xFF,
    OpMask = 0xC0,
};
// A run's length is stored minus one in six bits; 62 keeps the largest run tag at 0xFD, below
// OpRgb and OpRgba.
constexpr int MaxRun = 62;
const char EndMarker[LvQoiHandler::EndSize] = {0, 0, 0, 0, 0, 0, 0, 1};

// An RGBA pixel whose defaults, opaque black, are the starting previous pixel of both the decoder
// and the encoder.
struct Pixel
{
    uchar r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Pixel &o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const Pixel &o) const { return !(*this == o); }
    // Slot in the 64-entry table; opaque black (0,0,0,255) gives 2805 % 64 = 53.
    int hash() const { return (r * 3 + g * 5 + b * 7 + a * 11) % 64; }
};

// The table of recent colours starts all zero, alpha too, unlike the first "previous" pixel.
struct ColourTable
{
    ColourTable()
    {
        for (Pixel &p : entries)
            p.a = 0;
    }
    Pixel entries[64];
};

// The device's bytes a block at a time, up to a limit (the end marker is no
// chunk); running out is an error, not zeros. A negative limit reads to the end.
class ByteReader
{
public:
    ByteReader(QIODevice *device, qint64 limit)
        : m_device(device)
        , m_left(limit)
    { }
    // Refills the block when it is used up; with a limit, each refill asks for no more than what
    // is left, so once that reaches zero the read returns nothing and next fails.
    bool next(uchar &byte)
    {
        if (m_at == m_block.size()) {
            m_block = m_device->read(m_left < 0 ? 64 * 1024 : qMin<qint64>(m_left, 64 * 1024));
            if (m_left > 0)
                m_left -= m_block.size();
            m_at = 0;
            if (m_block.isEmpty())
                return false;
        }
        byte = uchar(m_block[m_at++]);
        return true;
    }

private:
    QIODevice *m_device;
    qint64 m_left;
    QByteArray m_block;
    int m_at = 0;
};

// The decoder's state between pixels: the previous pixel, the table of
// recent colours and what is left of a run.
class Decoder
{
public:
    Decoder(QIODevice *device, qint64 limit)
        : m_in(device, limit)
    { }

    // A pending run repeats the previous pixel without reading; otherwise one chunk is decoded
    // into m_px.
    bool next(Pixel &out)
    {
        if (m_run > 0) {
            --m_run;
        } else if (!chunk()) {
            return false;
        }
        out = m_px;
        return true;
    }

private:
    bool chunk()
    {
        uchar op;
        if (!m_in.next(op))
            return false;
        // Tested before the two-bit kinds, because 0xFE and 0xFF have OpRun's top bits and would
        // otherwise read as runs.
        if (op == OpRgb || op == OpRgba) {
            if (!(m_in.next(m_px.r) && m_in.next(m_px.g) && m_in.next(m_px.b)))
                return false;
            if (op == OpRgba && !m_in.next(m_px.a))
                return false;
        } else if ((op & OpMask) == OpIndex) {
            m_px = m_seen.entries[op];
        } else if ((op & OpMask) == OpDiff) {
            // Each two-bit field holds a difference from -2 to 1 biased by 2, wrapping modulo 256:
            // 0x7F adds 1 to each channel.
            m_px.r = uchar(m_px.r + ((op >> 4) & 3) - 2);
            m_px.g = uchar(m_px.g + ((op >> 2) & 3) - 2);
            m_px.b = uchar(m_px.b + (op & 3) - 2);
        } else if ((op & OpMask) == OpLuma) {
            uchar second;
            if (!m_in.next(second))
                return false;
            // Green moves by -32 to 31; red and blue move by green's move plus -8 to 7 from the
            // second byte's halves.
            const int dg = (op & 0x3F) - 32;
            m_px.r = uchar(m_px.r + dg - 8 + (second >> 4));
            m_px.g = uchar(m_px.g + dg);
            m_px.b = uchar(m_px.b + dg - 8 + (second & 0x0F));
        } else {
            m_run = op & 0x3F; // this pixel and that many more
        }
        // Every chunk, runs included, stores the current pixel in its slot.
        m_seen.entries[m_px.hash()] = m_px;
        return true;
    }

    ByteReader m_in;
    Pixel m_px;
    ColourTable m_seen;
    int m_run = 0;
};

} // namespace

// Width and height are big-endian at bytes 4 and 8, channels at 12 and colour space at 13; only 3
// or 4 channels and colour space 0 or 1 pass.
bool LvQoiHandler::parseHeader(const QByteArray &bytes, Header &header)
{
    if (bytes.size() < HeaderSize || !bytes.startsWith("qoif"))
        return false;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    header.width = qFromBigEndian<quint32>(data + 4);
    header.height = qFromBigEndian<quint32>(data + 8);
    header.channels = data[12];
    header.colourSpace = data[13];
    // A QImage counts its sides in int.
    return header.width > 0 && header.height > 0 && header.width <= quint32(INT_MAX)
        && header.height <= quint32(INT_MAX) && (header.channels == 3 || header.channels == 4)
        && header.colourSpace <= 1;
}

bool LvQoiHandler::canRead(QIODevice *device)
{
    Header header;
    return device && parseHeader(device->peek(HeaderSize), header);
}

bool LvQoiHandler::canRead() const
{
    return canReadFormat(*this, false, canRead, "qoi");
}

// Parses once and caches the outcome; peek leaves the device where it was, so the read that
// follows still starts at the header.
bool LvQoiHandler::readHeader() const
{
    if (m_headerRead)
        return m_headerOk;
    m_headerRead = true;
    m_headerOk = device() && parseHeader(device()->peek(HeaderSize), m_header);
    return m_headerOk;
}

bool LvQoiHandler::read(QImage *image)
{
    return failOnBadAlloc("QOI", [&] { return readImage(image); });
}

bool LvQoiHandler::readImage(QImage *image)
{
    // m_consumed allows one read per handler.
    if (!image || m_consumed || !readHeader())
        return false;
    m_consumed = true;
    const int width = int(m_header.width);
    const int height = int(m_header.height);
    // Every chunk is a byte at least and a run covers 62 pixels at most: a
    // header may claim far more than its bytes hold; refuse before allocating.
    qint64 chunkBytes = -1;
    // Example: 100 chunk bytes allow at most 6200 pixels, so a 100 x 100 header is refused. A
    // sequential device keeps -1 and is read to its end.
    if (!device()->isSequential()) {
        chunkBytes = qMax<qint64>(0, device()->size() - device()->pos() - HeaderSize - EndSize);
        if (qint64(width) * height > chunkBytes * MaxRun)
            return false;
    }
    // The header was only peeked; this consumes it, so the chunks come next.
    if (device()->read(HeaderSize).size() != HeaderSize)
        return false;
    FormatTarget target(image);
    const bool alpha = m_header.channels == 4;
    if (!target.prepare(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32))
        return false;
    // The chunk byte limit also keeps the decoder from reading the end marker as chunks.
    Decoder decoder(device(), chunkBytes);
    Pixel px;
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(target.row(y));
        if (!line)
            return false;
        for (int x = 0; x < width; ++x) {
            if (!decoder.next(px)) {
                qCWarning(lcImageFormats, "QOI: the stream ends at row %d of %d", y, height);
                return false;
            }
            // A three-channel picture comes out opaque whatever alpha the chunks set.
            line[x] = qRgba(px.r, px.g, px.b, alpha ? px.a : 255);
        }
    }
    return true;
}

namespace {

// Buffers the encoded bytes; without a device it only counts them (size-only mode).
class ByteWriter
{
public:
    explicit ByteWriter(QIODevice *device)
        : m_device(device)
    {
        m_buffer.reserve(64 * 1024);
    }
    void put(uchar byte)
    {
        m_buffer.push_back(byte);
        // Writes out every 64 KiB; a failed write is kept in m_failed and only reported by a later
        // flush, since put returns nothing.
        if (m_buffer.size() == 64 * 1024)
            flush();
    }
    void put(const char *bytes, int count)
    {
        for (int i = 0; i < count; ++i)
            put(uchar(bytes[i]));
    }
    bool flush()
    {
        // Counted whether or not there is a device, so in size-only mode written() is the full
        // encoded length.
        m_written += qint64(m_buffer.size());
        if (m_device && !m_buffer.empty()
            && m_device->write(reinterpret_cast<const char *>(m_buffer.data()), qint64(m_buffer.size()))
                != qint64(m_buffer.size()))
            m_failed = true;
        m_buffer.clear();
        return !m_failed;
    }
    qint64 written() const { return m_written; }

private:
    QIODevice *m_device;
    std::vector<uchar> m_buffer;
    qint64 m_written = 0;
    bool m_failed = false;
};

class Encoder
{
public:
    explicit Encoder(ByteWriter &out)
        : m_out(out)
    { }

    // A pixel equal to the previous one only lengthens the run, which closes at 62; any other
    // pixel closes the run first, so the run's tag comes before this pixel's.
    void add(const Pixel &px)
    {
        if (px == m_prev) {
            if (++m_run == MaxRun)
                endRun();
            return;
        }
        endRun();
        const int slot = px.hash();
        // A hit costs one byte; on a miss the slot takes the pixel, as the decoder's slot does
        // after reading it.
        if (m_seen.entries[slot] == px) {
            m_out.put(uchar(OpIndex | slot));
        } else {
            m_seen.entries[slot] = px;
            put(px);
        }
        m_prev = px;
    }
    void finish()
    {
        endRun();
        m_out.put(EndMarker, LvQoiHandler::EndSize);
    }

private:
    void endRun()
    {
        // Stored minus one: a run of 62 becomes 0xC0 | 61 = 0xFD.
        if (m_run > 0)
            m_out.put(uchar(OpRun | (m_run - 1)));
        m_run = 0;
    }
    // A pixel not in the table: as a difference from the previous one when small enough.
    void put(const Pixel &px)
    {
        // Differences carry no alpha, so any change of alpha needs the full RGBA chunk.
        if (px.a != m_prev.a) {
            m_out.put(OpRgba);
            m_out.put(px.r), m_out.put(px.g), m_out.put(px.b), m_out.put(px.a);
            return;
        }
        // Differences wrap through qint8 just as the decoder's uchar sums wrap: 0 after 255 gives
        // dr = 1.
        const int dr = qint8(px.r - m_prev.r), dg = qint8(px.g - m_prev.g), db = qint8(px.b - m_prev.b);
        const int drg = dr - dg, dbg = db - dg;
        if (dr >= -2 && dr <= 1 && dg >= -2 && dg <= 1 && db >= -2 && db <= 1) {
            m_out.put(uchar(OpDiff | (dr + 2) << 4 | (dg + 2) << 2 | (db + 2)));
        } else if (dg >= -32 && dg <= 31 && drg >= -8 && drg <= 7 && dbg >= -8 && dbg <= 7) {
            // Example: dr 5, dg 3, db 1 give 0x80 | 35 = 0xA3, then (2 + 8) << 4 | (-2 + 8) =
            // 0xA6.
            m_out.put(uchar(OpLuma | (dg + 32)));
            m_out.put(uchar((drg + 8) << 4 | (dbg + 8)));
        } else {
            m_out.put(OpRgb);
            m_out.put(px.r), m_out.put(px.g), m_out.put(px.b);
        }
    }

    ByteWriter &m_out;
    Pixel m_prev;
    ColourTable m_seen;
    int m_run = 0;
};

} // namespace

bool LvQoiHandler::write(const QImage &original)
{
    return failOnBadAlloc("QOI", [&] { return writeImage(original); });
}

bool LvQoiHandler::writeImage(const QImage &original)
{
    if (original.isNull())
        return false;
    RowSource source(original);
    const bool alpha = original.hasAlphaChannel();
    // The rows are asked for as ARGB32 or RGB32, both read below as QRgb values.
    if (!source.take({QImage::Format_ARGB32, QImage::Format_RGB32},
                     alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32))
        return false;
    // A Gamma above 9 selects size-only mode: the writer gets no device, and the encoded length is
    // stored in m_gamma afterwards.
    ByteWriter out(m_gamma > 9.0f ? nullptr : device());
    uchar header[HeaderSize];
    memcpy(header, "qoif", 4);
    qToBigEndian(quint32(source.width()), header + 4);
    qToBigEndian(quint32(source.height()), header + 8);
    header[12] = alpha ? 4 : 3;
    header[13] = 0; // sRGB with linear alpha
    out.put(reinterpret_cast<const char *>(header), HeaderSize);
    Encoder encoder(out);
    for (int y = 0; y < source.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(source.row(y));
        if (!line)
            return false;
        for (int x = 0; x < source.width(); ++x) {
            const QRgb c = line[x];
            // Without alpha every pixel gets 255, as the reader gives three-channel pictures.
            encoder.add({uchar(qRed(c)), uchar(qGreen(c)), uchar(qBlue(c)), uchar(alpha ? qAlpha(c) : 255)});
        }
    }
    encoder.finish();
    // A write that failed at any point of the encoding shows here.
    if (!out.flush())
        return false;
    if (m_gamma > 9.0f)
        m_gamma = float(out.written());
    return true;
}

QVariant LvQoiHandler::option(ImageOption option) const
{
    // No transformation is reported for QOI; other options go through formatOption with m_gamma,
    // which after a size-only write holds the byte count.
    if (option == ImageTransformation)
        return QVariant();
    return formatOption(option, m_gamma, [this] { return header(); });
}

// Empty when the header can't be read; the format follows the channel count.
FormatHeader LvQoiHandler::header() const
{
    if (!readHeader())
        return {};
    return {QSize(int(m_header.width), int(m_header.height)),
            m_header.channels == 4 ? QImage::Format_ARGB32 : QImage::Format_RGB32, 0};
}

void LvQoiHandler::setOption(ImageOption option, const QVariant &value)
{
    // Only Gamma is kept; above 9 it also turns the next write into a size count.
    if (option == Gamma)
        m_gamma = value.toFloat();
}

bool LvQoiHandler::supportsOption(ImageOption option) const
{
    return supportsFormatOption(option, {});
}
