#include "lvpngidat.h"

#include <QtEndian>
#include <cstdlib>
#include <cstring>
#include <emmintrin.h>
#include <libdeflate.h>
#include <new>
#include <png.h>
#include <sys/mman.h>

#include "formattarget.h"

namespace {

// The library's own pictures are plain up to this size (4096 x 4096), row
// blocks only beyond it may be; a read into a buffer of ours stays below it.
const qint64 OwnBufferPixels = 16777216;
const qint64 HugePageBytes = 2 * 1024 * 1024;
// At most this beside the picture (the compressed data and the stored rows):
// bigger pictures keep libpng's row-by-row read, which holds one row, and
// their rows show as they come.
const qint64 WorkingBytes = 512 * 1024 * 1024;

int channels(int colourType)
{
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
        return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    default:
        return 4;
    }
}

// One pixel of Bpp bytes in the low bytes of a vector, and back. Both touch
// up to 8 bytes: the rows they work on have 8 bytes of room after them.
template <int Bpp> __m128i loadPixel(const uchar *p)
{
    if (Bpp > 4)
        return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p));
    quint32 bytes;
    memcpy(&bytes, p, 4);
    return _mm_cvtsi32_si128(int(bytes));
}

template <int Bpp> void storePixel(uchar *p, __m128i pixel)
{
    if (Bpp > 4) {
        _mm_storel_epi64(reinterpret_cast<__m128i *>(p), pixel);
        return;
    }
    const quint32 bytes = quint32(_mm_cvtsi128_si32(pixel));
    memcpy(p, &bytes, 4);
}

// Sub, Average and Paeth depend on the pixel to the left: a pixel's bytes at a
// time, in one vector, instead of a byte at a time.
template <int Bpp> void unfilterSub(const uchar *in, uchar *cur, qint64 n)
{
    __m128i a = _mm_setzero_si128();
    for (qint64 i = 0; i < n; i += Bpp) {
        a = _mm_add_epi8(loadPixel<Bpp>(in + i), a);
        storePixel<Bpp>(cur + i, a);
    }
}

template <int Bpp> void unfilterAverage(const uchar *in, uchar *cur, const uchar *prev, qint64 n)
{
    const __m128i one = _mm_set1_epi8(1);
    __m128i a = _mm_setzero_si128();
    for (qint64 i = 0; i < n; i += Bpp) {
        const __m128i b = loadPixel<Bpp>(prev + i);
        // _mm_avg_epu8 rounds up; the filter rounds down.
        const __m128i average = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
        a = _mm_add_epi8(loadPixel<Bpp>(in + i), average);
        storePixel<Bpp>(cur + i, a);
    }
}

inline __m128i absolute(__m128i x)
{
    return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x));
}

// The predictor in 16-bit lanes; ties go to a, then b, then c.
template <int Bpp> void unfilterPaeth(const uchar *in, uchar *cur, const uchar *prev, qint64 n)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i a = zero;
    __m128i c = zero;
    for (qint64 i = 0; i < n; i += Bpp) {
        const __m128i b = _mm_unpacklo_epi8(loadPixel<Bpp>(prev + i), zero);
        const __m128i bc = _mm_sub_epi16(b, c);
        const __m128i ac = _mm_sub_epi16(a, c);
        const __m128i pa = absolute(bc);
        const __m128i pb = absolute(ac);
        const __m128i pc = absolute(_mm_add_epi16(bc, ac));
        const __m128i smallest = _mm_min_epi16(_mm_min_epi16(pa, pb), pc);
        const __m128i takeA = _mm_cmpeq_epi16(smallest, pa);
        const __m128i takeB = _mm_andnot_si128(takeA, _mm_cmpeq_epi16(smallest, pb));
        const __m128i takeC = _mm_andnot_si128(_mm_or_si128(takeA, takeB), _mm_cmpeq_epi16(zero, zero));
        const __m128i predicted =
            _mm_or_si128(_mm_or_si128(_mm_and_si128(takeA, a), _mm_and_si128(takeB, b)), _mm_and_si128(takeC, c));
        const __m128i sum = _mm_add_epi8(loadPixel<Bpp>(in + i), _mm_packus_epi16(predicted, zero));
        storePixel<Bpp>(cur + i, sum);
        a = _mm_unpacklo_epi8(sum, zero);
        c = b;
    }
}

template <int Bpp> bool unfilterAs(int filter, const uchar *in, uchar *cur, const uchar *prev, qint64 n)
{
    switch (filter) {
    case PNG_FILTER_VALUE_NONE:
        memcpy(cur, in, size_t(n));
        return true;
    case PNG_FILTER_VALUE_SUB:
        unfilterSub<Bpp>(in, cur, n);
        return true;
    case PNG_FILTER_VALUE_UP:
        for (qint64 i = 0; i < n; ++i)
            cur[i] = uchar(in[i] + prev[i]);
        return true;
    case PNG_FILTER_VALUE_AVG:
        unfilterAverage<Bpp>(in, cur, prev, n);
        return true;
    case PNG_FILTER_VALUE_PAETH:
        unfilterPaeth<Bpp>(in, cur, prev, n);
        return true;
    default:
        return false;
    }
}

// Reverses one row's filter into cur; prev is the row above (zeros for the
// first row). n is a whole number of pixels of bpp bytes.
bool unfilter(int filter, const uchar *in, uchar *cur, const uchar *prev, qint64 n, int bpp)
{
    switch (bpp) {
    case 1:
        return unfilterAs<1>(filter, in, cur, prev, n);
    case 2:
        return unfilterAs<2>(filter, in, cur, prev, n);
    case 3:
        return unfilterAs<3>(filter, in, cur, prev, n);
    case 4:
        return unfilterAs<4>(filter, in, cur, prev, n);
    case 6:
        return unfilterAs<6>(filter, in, cur, prev, n);
    default:
        return unfilterAs<8>(filter, in, cur, prev, n);
    }
}

// The rows as libpng's transforms give them: BGRA for 8-bit colour and grey
// with alpha, little-endian 16-bit samples with an opaque alpha added for RGB.
void convertRow(int colourType, int bitDepth, const uchar *in, uchar *out, int width)
{
    if (bitDepth == 16) {
        const int samples = width * channels(colourType);
        auto *o = reinterpret_cast<quint16 *>(out);
        if (colourType == PNG_COLOR_TYPE_RGB) {
            for (int x = 0; x < width; ++x, in += 6, o += 4) {
                o[0] = qFromBigEndian<quint16>(in);
                o[1] = qFromBigEndian<quint16>(in + 2);
                o[2] = qFromBigEndian<quint16>(in + 4);
                o[3] = 0xFFFF;
            }
        } else {
            for (int i = 0; i < samples; ++i)
                o[i] = qFromBigEndian<quint16>(in + 2 * i);
        }
        return;
    }
    switch (colourType) {
    case PNG_COLOR_TYPE_RGB:
        for (int x = 0; x < width; ++x, in += 3, out += 4) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = 0xFF;
        }
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        for (int x = 0; x < width; ++x, in += 4, out += 4) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = in[3];
        }
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        for (int x = 0; x < width; ++x, in += 2, out += 4) {
            out[0] = out[1] = out[2] = in[0];
            out[3] = in[1];
        }
        break;
    default:
        memcpy(out, in, size_t(width));
        break;
    }
}

} // namespace

QImage::Format LvPngIdat::formatFor(int colourType, int bitDepth, bool interlaced, bool transparent)
{
    if (interlaced || (bitDepth != 8 && bitDepth != 16))
        return QImage::Format_Invalid;
    switch (colourType) {
    case PNG_COLOR_TYPE_PALETTE:
        return bitDepth == 8 ? QImage::Format_Indexed8 : QImage::Format_Invalid;
    case PNG_COLOR_TYPE_GRAY:
        return transparent  ? QImage::Format_Invalid
            : bitDepth == 8 ? QImage::Format_Grayscale8
                            : QImage::Format_Grayscale16;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return bitDepth == 8 ? QImage::Format_ARGB32 : QImage::Format_Invalid;
    case PNG_COLOR_TYPE_RGB:
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return transparent ? QImage::Format_Invalid : bitDepth == 8 ? QImage::Format_ARGB32 : QImage::Format_RGBA64;
    default:
        return QImage::Format_Invalid;
    }
}

LvPngIdat::LvPngIdat(int width, int height, int colourType, int bitDepth)
    : m_width(width)
    , m_height(height)
    , m_colourType(colourType)
    , m_bitDepth(bitDepth)
    , m_pixelBytes(channels(colourType) * bitDepth / 8)
    , m_rowBytes(qint64(width) * m_pixelBytes)
    , m_rawBytes(qint64(height) * (m_rowBytes + 1))
{ }

LvPngIdat::~LvPngIdat() = default;

bool LvPngIdat::reserve(qint64 sourceBytes)
{
    // Stored blocks add 5 bytes in 65535, zlib 6; beyond that the file carries
    // more than the picture needs and libpng reads it.
    const qint64 most = m_rawBytes + m_rawBytes / 8192 + 1024;
    m_capacity = qBound<qint64>(0, sourceBytes, most);
    const qint64 picture = qint64(m_height) * ((qint64(m_width) * 64 + 31) / 32 * 4);
    if (m_width <= 0 || m_height <= 0 || m_capacity + m_rawBytes > WorkingBytes
        || !fitsInMemory(picture + m_capacity + m_rawBytes))
        return false;
    m_data.reset(new (std::nothrow) uchar[size_t(m_capacity)]);
    return bool(m_data);
}

bool LvPngIdat::append(const uchar *data, size_t size)
{
    if (m_overflow || qint64(size) > m_capacity - m_size) {
        m_overflow = true;
        return false;
    }
    if (size)
        memcpy(m_data.get() + m_size, data, size);
    m_size += qint64(size);
    ++m_chunks;
    return true;
}

// The end of the target's rows when they lie back to back with room for the
// stored rows below them: the stored rows are inflated there, and each
// picture row written ends before the next stored row starts.
uchar *LvPngIdat::inPlaceArea(FormatTarget &target) const
{
    const qint64 stride = target.image()->bytesPerLine();
    if (stride < m_rowBytes + 1)
        return nullptr;
    uchar *first = target.rowAt(0);
    for (int y = 1; y < m_height; ++y) {
        if (target.rowAt(y) != first + y * stride)
            return nullptr;
    }
    return first + stride * m_height - m_rawBytes;
}

LvPngIdat::Result LvPngIdat::decode(FormatTarget &target, QImage::Format format, const QVector<QRgb> &colours)
{
    if (m_overflow || !m_data)
        return Unusable;
    const qint64 stride = (qint64(m_width) * QImage::toPixelFormat(format).bitsPerPixel() + 31) / 32 * 4;
    const QImage *held = target.image();
    const bool prepared = held->width() == m_width && held->height() == m_height && held->format() == format;
    if (stride < m_rowBytes + 1 && !prepared && qint64(m_width) * m_height <= OwnBufferPixels)
        return decodeIntoOwnBuffer(target, format, colours, stride);
    if (!target.prepare(m_width, m_height, format))
        return Unusable;
    if (format == QImage::Format_Indexed8)
        target.image()->setColorTable(colours);
    std::unique_ptr<uchar[]> separate;
    uchar *raw = inPlaceArea(target);
    if (!raw) {
        separate.reset(new (std::nothrow) uchar[size_t(m_rawBytes)]);
        raw = separate.get();
    }
    if (!raw)
        return Unusable;
    const Result inflated = inflate(raw);
    m_data.reset();
    return inflated == Decoded ? unfilterRows(raw, [&target](int y) { return target.row(y); }) : inflated;
}

// Stored rows as long as or longer than the picture's, and no picture made
// for the read yet (QImageMill::load makes one first): the stored rows are inflated
// into one buffer that becomes the picture, each picture row written over the
// stored row it came from (they start at or before it), so the decode holds
// one picture-sized buffer, as the library's own pictures, in huge pages.
LvPngIdat::Result LvPngIdat::decodeIntoOwnBuffer(FormatTarget &target, QImage::Format format,
                                                 const QVector<QRgb> &colours, qint64 stride)
{
    const size_t bytes = size_t((m_rawBytes + HugePageBytes - 1) / HugePageBytes * HugePageBytes);
    void *buffer = nullptr;
    if (posix_memalign(&buffer, HugePageBytes, bytes) != 0)
        return Unusable;
    madvise(buffer, bytes, MADV_HUGEPAGE);
    QImage picture(static_cast<uchar *>(buffer), m_width, m_height, int(stride), format, free, buffer);
    if (picture.isNull()) {
        free(buffer);
        return Unusable;
    }
    uchar *raw = static_cast<uchar *>(buffer);
    Result result = inflate(raw);
    m_data.reset();
    if (result == Decoded)
        result = unfilterRows(raw, [raw, stride](int y) { return raw + y * stride; });
    if (result != Decoded)
        return result;
    if (format == QImage::Format_Indexed8)
        picture.setColorTable(colours);
    target.assign(picture);
    // The rows arrive all at once: one report, which may still stop the read.
    return target.row(m_height - 1) ? Decoded : Stopped;
}

// The whole zlib stream: exactly the stored rows' length, the Adler-32 right
// after it and nothing more. zlib refuses a distance past the window the
// header declares, libdeflate reads up to 32 KiB back: a smaller window only
// when the rows fit in it (libpng's writer sizes it so for small pictures).
LvPngIdat::Result LvPngIdat::inflate(uchar *raw) const
{
    const uchar *in = m_data.get();
    if (m_size < 6 || (in[0] & 0x0F) != 8 || (in[0] >> 4) > 7 || (in[1] & 0x20) || ((in[0] << 8) | in[1]) % 31)
        return Unusable;
    const qint64 window = qint64(1) << ((in[0] >> 4) + 8);
    if (window < 32768 && m_rawBytes > window)
        return Unusable;
    libdeflate_decompressor *inflater = libdeflate_alloc_decompressor();
    if (!inflater)
        return Unusable;
    size_t used = 0;
    size_t written = 0;
    const libdeflate_result result = libdeflate_deflate_decompress_ex(inflater, in + 2, size_t(m_size - 2), raw,
                                                                      size_t(m_rawBytes), &used, &written);
    libdeflate_free_decompressor(inflater);
    if (result != LIBDEFLATE_SUCCESS || qint64(written) != m_rawBytes || qint64(used) + 6 != m_size)
        return Unusable;
    const quint32 adler = qFromBigEndian<quint32>(in + 2 + used);
    return libdeflate_adler32(1, raw, size_t(m_rawBytes)) == adler ? Decoded : Unusable;
}

LvPngIdat::Result LvPngIdat::unfilterRows(const uchar *raw, const std::function<uchar *(int)> &rowOut) const
{
    // The filtered row, the row and the row above, each with room after it.
    const qint64 room = m_rowBytes + 8;
    std::unique_ptr<uchar[]> rows(new (std::nothrow) uchar[size_t(3 * room)]());
    if (!rows)
        return Unusable;
    uchar *in = rows.get();
    uchar *prev = in + room;
    uchar *cur = prev + room;
    for (int y = 0; y < m_height; ++y, raw += m_rowBytes + 1) {
        memcpy(in, raw + 1, size_t(m_rowBytes));
        if (!unfilter(raw[0], in, cur, prev, m_rowBytes, m_pixelBytes))
            return Unusable;
        uchar *out = rowOut(y);
        if (!out)
            return Stopped;
        convertRow(m_colourType, m_bitDepth, cur, out, m_width);
        std::swap(prev, cur);
    }
    return Decoded;
}
