/*
 * Walks the segments of a JBIG2 stream one after another and checks, for each segment's data, the
 * sizes the decoder would allocate from it. A Reader pulls big-endian fields and will not step
 * past the end. withinBounds splits the data into segments and carries the page width and striping
 * from a page information segment forward to later regions. segmentWithinBounds picks the check by
 * segment type, with regionWithinBounds and codeTableComplete for regions and code tables. A
 * header or field that is cut short ends the walk as within bounds.
 */
#include "cjbig2check.h"

#include <algorithm>

namespace {

// Segment types, named as the decoder handles them.
constexpr quint32 kSymbolDictionary = 0;
constexpr quint32 kPatternDictionary = 16;
constexpr quint32 kPageInformation = 48;
constexpr quint32 kEndOfFile = 51;
constexpr quint32 kCodeTable = 53;
constexpr quint32 kImmediateLosslessGeneric = 38;
// All ones in a 32-bit field: the height of a striped page, or the data length of an immediate
// lossless generic region.
constexpr quint32 kUnknownLength = 0xffffffff;

bool isRegion(quint32 type)
{
    return (type >= 4 && type <= 7) || (type >= 20 && type <= 43);
}

bool isHalftoneRegion(quint32 type)
{
    return type == 20 || type == 22 || type == 23;
}

} // namespace

// Big-endian fields; reading past the end fails and leaves the reader at it.
class CJbig2Check::Reader
{
public:
    explicit Reader(const QByteArray &data, int pos = 0)
        : m_data(data)
        , m_pos(pos)
    { }
    bool skip(quint64 n)
    {
        // Compared in 64 bits, so a length such as 0xffffffff cannot wrap the int position.
        if (n > quint64(m_data.size() - m_pos))
            return false;
        m_pos += int(n);
        return true;
    }
    bool read(int bytes, quint32 *value)
    {
        if (bytes > m_data.size() - m_pos)
            return false;
        quint32 v = 0;
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | quint8(m_data[m_pos++]);
        *value = v;
        return true;
    }
    int pos() const { return m_pos; }
    bool atEnd() const { return m_pos >= m_data.size(); }

private:
    const QByteArray &m_data;
    int m_pos;
};

bool CJbig2Check::withinBounds(const QByteArray &data)
{
    Reader in(data);
    quint64 pageWidth = 0;
    bool striped = false;
    while (!in.atEnd()) {
        quint32 number = 0, flags = 0, references = 0, page = 0, length = 0;
        if (!in.read(4, &number) || !in.read(1, &flags) || !in.read(1, &references))
            return true;
        // The top three bits count the referred-to segments. The value 7 marks the long form,
        // where 29 bits over four bytes hold the count and retention bits follow in (count + 9) /
        // 8 bytes; for example, 20 references skip 3 bytes.
        quint32 count = references >> 5;
        if (count == 7) {
            quint32 low = 0;
            if (!in.read(3, &low))
                return true;
            count = ((references << 24) | low) & 0x1fffffff;
            if (!in.skip((quint64(count) + 9) >> 3))
                return true;
        }
        // Each referred-to segment number takes 1, 2 or 4 bytes, chosen by this segment's own
        // number: segment 300 uses 2-byte numbers.
        const int numberSize = number <= 256 ? 1 : number <= 65536 ? 2 : 4;
        // Flag bit 0x40 widens the page association from 1 to 4 bytes.
        if (!in.skip(quint64(count) * numberSize) || !in.read(flags & 0x40 ? 4 : 1, &page) || !in.read(4, &length))
            return true;
        const quint32 type = flags & 0x3f;
        if (type == kEndOfFile)
            return true;
        // A generic region of unknown length runs to the end of the data.
        const bool toEnd = type == kImmediateLosslessGeneric && length == kUnknownLength;
        // A length beyond the data is cut to what is there, so a truncated last segment is still
        // checked on the bytes it has.
        const int available = data.size() - in.pos();
        const QByteArray segment = data.mid(in.pos(), toEnd ? available : int(std::min<quint64>(length, available)));
        // pageWidth and striped persist from segment to segment, so a region is judged against the
        // latest page information before it. A region before any page sees width 0 and no
        // striping.
        if (!segmentWithinBounds(type, segment, &pageWidth, &striped))
            return false;
        // An unknown-length region uses up the rest, and a skip past the end leaves no room for
        // another header; both end the walk as within bounds.
        if (toEnd || !in.skip(length))
            return true;
    }
    return true;
}

bool CJbig2Check::segmentWithinBounds(quint32 type, const QByteArray &segment, quint64 *pageWidth, bool *striped)
{
    Reader in(segment);
    // After width, height and 9 skipped bytes comes a 2-byte striping field; on a striped page
    // only its low 15 bits count as rows. If the segment is too short, pageWidth and striped keep
    // their earlier values.
    if (type == kPageInformation) {
        quint32 width = 0, height = 0, stripe = 0;
        if (!in.read(4, &width) || !in.read(4, &height) || !in.skip(9) || !in.read(2, &stripe))
            return true;
        *pageWidth = width;
        *striped = height == kUnknownLength;
        // A striped page of width 10000 with striping field 0x83e8 counts 1000 rows, which is 10 M
        // pixels. An unstriped 100000 × 100000 page has 10^10 pixels and is refused.
        const quint64 rows = *striped ? (stripe & 0x7fff) : height;
        return quint64(width) * rows <= kMaxBitmapPixels;
    }
    if (isRegion(type)) {
        if (!regionWithinBounds(segment, *pageWidth, *striped))
            return false;
        // The halftone grid size sits 18 bytes into the segment; a segment too short to hold it
        // passes.
        quint32 gridWidth = 0, gridHeight = 0;
        // Halftone regions keep a grey value per grid cell.
        return !isHalftoneRegion(type) || !in.skip(18) || !in.read(4, &gridWidth) || !in.read(4, &gridHeight)
            || quint64(gridWidth) * gridHeight <= kMaxBitmapPixels;
    }
    if (type == kSymbolDictionary) {
        quint32 flags = 0, exported = 0, added = 0;
        if (!in.read(2, &flags))
            return true;
        const bool huffman = flags & 1, refinement = flags & 2, refinementTemplate = flags & 0x1000;
        // No bytes with Huffman coding (flag 0x1), 8 when bits 10–11 are clear, 2 otherwise, plus
        // 4 with refinement (0x2) when bit 0x1000 is clear. Flags 0x0002 therefore skip 8 + 4 =
        // 12.
        const int atBytes = (huffman                        ? 0
                                 : ((flags >> 10) & 3) == 0 ? 8
                                                            : 2)
            + (refinement && !refinementTemplate ? 4 : 0);
        return !in.skip(atBytes) || !in.read(4, &exported) || !in.read(4, &added)
            || (exported <= kMaxSymbols && added <= kMaxSymbols);
    }
    // greyMax + 1 patterns of width × height: grey maximum 255 with 255 × 255 patterns gives 16.6
    // M pixels, while a grey maximum near 2^32 is refused. The product is taken in 64 bits and
    // cannot overflow.
    if (type == kPatternDictionary) {
        quint32 width = 0, height = 0, greyMax = 0;
        // All patterns side by side in one bitmap.
        return !in.skip(1) || !in.read(1, &width) || !in.read(1, &height) || !in.read(4, &greyMax)
            || (quint64(greyMax) + 1) * width * height <= kMaxBitmapPixels;
    }
    if (type == kCodeTable)
        return codeTableComplete(segment);
    return true;
}

bool CJbig2Check::regionWithinBounds(const QByteArray &segment, quint64 pageWidth, bool striped)
{
    Reader in(segment);
    quint32 width = 0, height = 0, x = 0, y = 0;
    if (!in.read(4, &width) || !in.read(4, &height) || !in.read(4, &x) || !in.read(4, &y))
        return true;
    // The product is taken in 64 bits, so 70000 × 70000 = 4.9 × 10^9 is refused. On a striped page
    // of width 20000, a region at y 100000 with height 10 makes the page 2.0 × 10^9 pixels, just
    // within bounds.
    if (quint64(width) * height > kMaxBitmapPixels)
        return false;
    // A striped page grows to hold every region placed on it.
    return !striped || pageWidth * (quint64(y) + height) <= kMaxBitmapPixels;
}

// The decoder adds table lines until their ranges reach the upper bound, and
// goes on reading bits past the segment's end until they do; a table must be
// complete within its own data.
bool CJbig2Check::codeTableComplete(const QByteArray &segment)
{
    Reader in(segment);
    quint32 flags = 0, low = 0, high = 0;
    if (!in.read(1, &flags) || !in.read(4, &low) || !in.read(4, &high))
        return true;
    // Flag bits 1–3 and 4–6, each plus one, give prefix and range widths of 1 to 8 bits. low and
    // high are read as signed 32-bit values.
    const int prefixBits = int((flags >> 1) & 7) + 1;
    const int rangeBits = int((flags >> 4) & 7) + 1;
    const qint64 end = qint32(high);
    qint64 value = qint32(low);
    qint64 bit = qint64(in.pos()) * 8;
    const qint64 bits = qint64(segment.size()) * 8;
    auto take = [&](int n) {
        quint32 v = 0;
        for (int i = 0; i < n; ++i, ++bit)
            v = (v << 1) | ((quint8(segment[int(bit / 8)]) >> (7 - bit % 8)) & 1);
        return v;
    };
    // Each line adds at least 1 and uses at least 2 bits, so the loop ends. With low 0 and high
    // 16, one line of range 4 finishes the table, but range-0 lines need 16 lines. When low is not
    // below high, no lines are needed.
    while (value < end) {
        // Tested before take reads, so take never indexes past the segment.
        if (bit + prefixBits + rangeBits > bits)
            return false;
        take(prefixBits);
        const quint32 range = take(rangeBits);
        if (range >= 32)
            return false; // wider than the values the decoder holds
        value += qint64(1) << range;
    }
    return true;
}
