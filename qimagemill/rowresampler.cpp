/*
 * Resamples one image row horizontally into the output columns x0..x1-1, treating every byte as
 * its own 8-bit channel. The constructor picks a mode from the two widths and plans the per-column
 * tables once. After that, run sends each row to a plain copy, to linear interpolation when
 * enlarging, or to box averaging when reducing. Reducing uses loops fixed to the pixel size, with
 * exact reciprocal division. For 4-byte pixels with narrow boxes it uses SSE2 code instead, which
 * sums masked windows of 4 or 8 pixels and divides two columns at once.
 */
#include "rowresampler.h"

#include <cstring>
#include <emmintrin.h>
#include <xmmintrin.h>

#include "exactdivider.h"

namespace {

// The hardware does not look far enough ahead in a row read this way.
const int PrefetchBytes = 2048;

} // namespace

RowResampler::RowResampler(int srcW, int dstW, int bitsPerPixel, int x0, int x1)
    : m_srcW(srcW)
    , m_dstW(dstW)
    , m_bpp(bitsPerPixel / 8)
    , m_x0(x0)
    , m_columns(qMax(0, x1 - x0))
{
    if (srcW == dstW) {
        m_mode = Mode::Copy;
    } else if (srcW < dstW) {
        m_mode = Mode::Enlarge;
        planEnlarge();
    } else {
        m_mode = Mode::Reduce;
        planReduce();
    }
}

void RowResampler::planEnlarge()
{
    m_first.resize(m_columns);
    m_second.resize(m_columns);
    m_weight.resize(m_columns);
    for (int c = 0; c < m_columns; ++c) {
        // The input position x*srcW/dstW is split exactly in 64-bit integers into a whole pixel
        // and a fraction scaled to 0..255. For srcW 3, dstW 4 and x 1: p = 3, the left pixel is 0
        // and the weight is 3*256/4 = 192.
        const qint64 p = qint64(m_x0 + c) * m_srcW;
        const int i = int(p / m_dstW);
        m_first[c] = i;
        // The right neighbour is clamped to the last input pixel, so the final columns blend that
        // pixel with itself.
        m_second[c] = qMin(i + 1, m_srcW - 1);
        m_weight[c] = int((p % m_dstW) * 256 / m_dstW);
    }
}

void RowResampler::planReduce()
{
    // Box averages whose limits follow the single-precision walk exactly.
    m_first.resize(m_columns);
    m_second.resize(m_columns);
    const float r = float(m_srcW) / float(m_dstW);
    const int x1 = m_x0 + m_columns;
    // Starting the walk at x0*r lets a band of columns be planned without walking the columns
    // before it. start is the first pixel of the column being gathered and n counts its pixels.
    int i = int(float(m_x0) * r);
    int x = m_x0;
    int n = 0;
    int start = i;
    while (i < m_srcW) {
        ++n;
        // A column closes at the first input pixel i with x <= i / r and averages the n pixels
        // since the last close. With srcW 4, dstW 2 and x0 0, column 0 takes pixel 0 alone and
        // column 1 takes pixels 1..2.
        if (float(x) <= float(i) / r) {
            // Reaching x1 while closing a column stops the walk, so only entries of the planned
            // columns are written.
            if (x >= x1)
                break;
            m_first[x - m_x0] = start;
            m_second[x - m_x0] = n;
            start = i + 1;
            n = 0;
            ++x;
        }
        ++i;
    }
    // Rounding can end the walk before the last columns; they take the rest
    // of the row, or repeat their left neighbour, instead of staying unwritten.
    for (; x < x1; ++x) {
        if (n > 0) {
            m_first[x - m_x0] = start;
            m_second[x - m_x0] = n;
            n = 0;
        } else if (x > m_x0) {
            m_first[x - m_x0] = m_first[x - m_x0 - 1];
            m_second[x - m_x0] = m_second[x - m_x0 - 1];
        } else {
            // This case is reached only when nothing was gathered and no column closed, for
            // instance when x0*r already lies at or past the row end. The column then averages the
            // last input pixel alone.
            m_first[0] = m_srcW - 1;
            m_second[0] = 1;
        }
    }

    int widest = 0;
    m_reciprocals32.resize(m_columns);
    for (int c = 0; c < m_columns; ++c) {
        const int n = m_second[c];
        widest = qMax(widest, n);
        // A reciprocal of 0 marks counts above ExactDivider::MaxCount32; reduceFixed divides those
        // columns directly.
        m_reciprocals32[c] = n <= ExactDivider::MaxCount32 ? ExactDivider::reciprocal32(n) : 0;
    }
    // Sums and divisions run in 16-bit lanes, so the SSE2 path needs 4-byte pixels and no box
    // wider than ExactDivider::MaxCount16.
    m_simd = m_bpp == 4 && widest <= ExactDivider::MaxCount16;
    if (!m_simd)
        return;
    // Boxes wider than 8 pixels get window 0 and always go through the summing loop.
    m_window = widest <= 4 ? 4 : widest <= 8 ? 8 : 0;
    m_windowColumns = 0;
    // The windowed columns form a prefix of the row. Counting stops at the first column whose full
    // window would read past the row end, because the masked loads read the whole window even when
    // fewer pixels count.
    while (m_window && m_windowColumns < m_columns && m_first[m_windowColumns] + m_window <= m_srcW)
        ++m_windowColumns;
    const int pairs = (m_columns + 1) / 2;
    m_divisors.resize(pairs * 8);
    m_reciprocals.resize(pairs * 8);
    // Each column's divisor and reciprocal fill four lanes, one per channel. The tables are padded
    // to whole column pairs with divisor 1, so reduceWindowed can load a pair's eight lanes at
    // offset a*4.
    for (int c = 0; c < pairs * 2; ++c) {
        const int n = c < m_columns ? m_second[c] : 1;
        for (int k = 0; k < 4; ++k) {
            m_divisors[c * 4 + k] = quint16(n);
            m_reciprocals[c * 4 + k] = ExactDivider::reciprocal16(n);
        }
    }
}

void RowResampler::run(uchar *out, const uchar *in) const
{
    switch (m_mode) {
    case Mode::Copy:
        // With equal widths the output is input pixels x0..x1-1, unchanged.
        memcpy(out, in + qint64(m_x0) * m_bpp, size_t(m_columns) * size_t(m_bpp));
        break;
    case Mode::Enlarge:
        enlarge(out, in);
        break;
    case Mode::Reduce:
        if (m_simd)
            reduce4(out, in);
        else
            reduce(out, in);
        break;
    }
}

void RowResampler::enlarge(uchar *out, const uchar *in) const
{
    const int bpp = m_bpp;
    for (int c = 0; c < m_columns; ++c) {
        const uchar *a = in + qint64(m_first[c]) * bpp;
        const uchar *b = in + qint64(m_second[c]) * bpp;
        const int f = m_weight[c];
        uchar *o = out + qint64(c) * bpp;
        for (int k = 0; k < bpp; ++k)
            o[k] = uchar((a[k] * (256 - f) + b[k] * f) >> 8);
    }
}

template<int Bpp>
void RowResampler::reduceFixed(uchar *out, const uchar *in) const
{
    for (int c = 0; c < m_columns; ++c) {
        const uchar *p = in + qint64(m_first[c]) * Bpp;
        // The prefetch hint does not fault, so it may point past the end of the row.
        _mm_prefetch(reinterpret_cast<const char *>(p) + PrefetchBytes, _MM_HINT_T0);
        const int n = m_second[c];
        uint sums[Bpp] = {};
        for (int j = 0; j < n; ++j) {
            for (int k = 0; k < Bpp; ++k)
                sums[k] += p[j * Bpp + k];
        }
        uchar *o = out + qint64(c) * Bpp;
        const quint64 m = m_reciprocals32[c];
        for (int k = 0; k < Bpp; ++k)
            o[k] = uchar(m ? ExactDivider::divide32(sums[k], m) : sums[k] / uint(n));
    }
}

void RowResampler::reduce(uchar *out, const uchar *in) const
{
    switch (m_bpp) {
    case 1: reduceFixed<1>(out, in); return;
    case 2: reduceFixed<2>(out, in); return;
    case 3: reduceFixed<3>(out, in); return;
    case 4: reduceFixed<4>(out, in); return;
    case 8: reduceFixed<8>(out, in); return;
    default: break;
    }
    // Any other byte count sums each channel separately, with the stride known only at run time.
    const int bpp = m_bpp;
    for (int c = 0; c < m_columns; ++c) {
        const uchar *p = in + qint64(m_first[c]) * bpp;
        const int n = m_second[c];
        uchar *o = out + qint64(c) * bpp;
        for (int k = 0; k < bpp; ++k) {
            uint sum = 0;
            for (int j = 0; j < n; ++j)
                sum += p[j * bpp + k];
            o[k] = uchar(sum / uint(n));
        }
    }
}

namespace {

// Sums n 4-byte pixels two per step in 16-bit lanes. Each 8-byte load widens to eight lanes, with
// lanes 0..3 collecting the even pixels and lanes 4..7 the odd ones.
inline __m128i sumPixels(const quint32 *p, int n)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i acc = zero;
    int j = 0;
    for (; j + 2 <= n; j += 2) {
        const __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p + j));
        acc = _mm_add_epi16(acc, _mm_unpacklo_epi8(two, zero));
    }
    // Fold the two halves: lanes 0..3 and 4..7 hold alternate pixels.
    acc = _mm_add_epi16(acc, _mm_srli_si128(acc, 8));
    // An odd last pixel is added after the fold, into lanes 0..3 only, which are the lanes the
    // caller uses.
    if (j < n)
        acc = _mm_add_epi16(acc, _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(p[j])), zero));
    return acc;
}

// Byte masks keeping the first n of four pixels.
alignas(16) const quint32 PixelMasks[5][4] = {
    {0, 0, 0, 0},
    {~0u, 0, 0, 0},
    {~0u, ~0u, 0, 0},
    {~0u, ~0u, ~0u, 0},
    {~0u, ~0u, ~0u, ~0u},
};

inline __m128i pixelMask(int n)
{
    // qBound maps the n - 4 of an 8-pixel window onto a table row: n = 6 takes the 4-pixel mask
    // for the first load and the 2-pixel mask for the second.
    return _mm_load_si128(reinterpret_cast<const __m128i *>(PixelMasks[qBound(0, n, 4)]));
}

// Channel sums of the first n pixels at p in lanes 0..3, without a loop.
template<int Window>
inline __m128i sumWindow(const quint32 *p, int n)
{
    const __m128i zero = _mm_setzero_si128();
    // Masked-off pixels are loaded but zeroed before widening, so they add nothing to the sums.
    __m128i four = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), pixelMask(n));
    __m128i acc = _mm_add_epi16(_mm_unpacklo_epi8(four, zero), _mm_unpackhi_epi8(four, zero));
    if (Window == 8) {
        four = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 4)), pixelMask(n - 4));
        acc = _mm_add_epi16(acc, _mm_add_epi16(_mm_unpacklo_epi8(four, zero), _mm_unpackhi_epi8(four, zero)));
    }
    // Folds the high four lanes into the low four, which leaves the channel sums in lanes 0..3.
    return _mm_add_epi16(acc, _mm_srli_si128(acc, 8));
}

} // namespace

template<int Window>
int RowResampler::reduceWindowed(uchar *out, const quint32 *src) const
{
    // Windowed columns are handled in pairs. The two sums are joined into one eight-lane register,
    // divided together and packed into eight output bytes. An odd last windowed column is left to
    // the loop in reduce4.
    const int pairs = m_windowColumns / 2;
    for (int c = 0; c < pairs; ++c) {
        const int a = 2 * c;
        _mm_prefetch(reinterpret_cast<const char *>(src + m_first[a]) + PrefetchBytes, _MM_HINT_T0);
        const __m128i left = sumWindow<Window>(src + m_first[a], m_second[a]);
        const __m128i right = sumWindow<Window>(src + m_first[a + 1], m_second[a + 1]);
        const __m128i n = _mm_loadu_si128(reinterpret_cast<const __m128i *>(m_divisors.constData() + a * 4));
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i *>(m_reciprocals.constData() + a * 4));
        const __m128i q = ExactDivider::divide16(_mm_unpacklo_epi64(left, right), n, m);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + a * 4), _mm_packus_epi16(q, q));
    }
    return pairs * 2;
}

void RowResampler::reduce4(uchar *out, const uchar *in) const
{
    const quint32 *src = reinterpret_cast<const quint32 *>(in);
    int c = 0;
    if (m_window == 4)
        c = reduceWindowed<4>(out, src);
    else if (m_window == 8)
        c = reduceWindowed<8>(out, src);
    // The columns after the windowed pairs are summed with the loop and divided one at a time.
    // These include any column too close to the row end for a window. Only the low four bytes of
    // each packed result are stored.
    for (; c < m_columns; ++c) {
        const __m128i sums = sumPixels(src + m_first[c], m_second[c]);
        const __m128i n = _mm_loadu_si128(reinterpret_cast<const __m128i *>(m_divisors.constData() + c * 4));
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i *>(m_reciprocals.constData() + c * 4));
        const __m128i q = ExactDivider::divide16(sums, n, m);
        const int packed = _mm_cvtsi128_si32(_mm_packus_epi16(q, q));
        memcpy(out + c * 4, &packed, 4);
    }
}
