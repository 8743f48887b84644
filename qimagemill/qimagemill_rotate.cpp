/*
 * Rotates and mirrors images. rotate_image reduces an angle that turns clockwise on screen to
 * whole degrees. Quarter turns go to rotate_quarter, which transposes rows and columns in cache
 * tiles, and a half turn mirrors both axes. Other angles go to rotate_any, which sizes the
 * bounding box and samples each destination pixel back in the source in 10-bit fixed point.
 * Mirroring copies rows in reverse order or reverses pixels within rows, and 1-bit rows are
 * reversed by bytes, then by bits, then shifted. Each depth has its own routine, and each reports
 * progress through the source's set_progress.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <emmintrin.h>
#include <type_traits>
#include <vector>

#include "monobits.h"
#include "qimagemill_p.h"

namespace {

// Tiles keep the rows read and the rows written in cache: small ones for the
// pixel-by-pixel moves, larger ones (measured best) for 32-bit register transposes.
const int Tile = 64;
const int TileCols = 256;  // source columns: destination rows
const int TileRows = 256;  // source rows: destination columns

// Gives dst the source's format and colour table only; other attributes are not carried over.
bool createLike(QImageMill &dst, const QImageMill &src, int width, int height)
{
    if (!QImageMill::create(dst, width, height, src.format()))
        return false;
    if (!src.colorTable().isEmpty())
        dst.setColorTable(src.colorTable());
    return true;
}

// A plain byte array, so one assignment moves a whole pixel of any width, 3-byte ones included,
// with no alignment needs.
template<int Bytes>
struct Pixel
{
    uchar b[Bytes];
};

// direction +1: (i, j) -> (j, srcW - 1 - i); -1: (i, srcH - 1 - j) -> (j, i).
template<int Bytes>
void turnTiles(QImageMill &dst, const QImageMill &src, int direction)
{
    typedef Pixel<Bytes> P;
    const int srcW = src.width();
    const int srcH = src.height();
    const P *in[Tile];
    P *out[Tile];
    // The outer loop takes tiles of source columns, which are destination rows, and the inner loop
    // takes tiles of source rows, so reads and writes both stay within 64 x 64 pixels.
    for (int i0 = 0; i0 < srcW; i0 += Tile) {
        const int i1 = qMin(srcW, i0 + Tile);
        for (int i = i0; i < i1; ++i)
            out[i - i0] = reinterpret_cast<P *>(dst.scanLineEx(direction > 0 ? srcW - 1 - i : i));
        for (int j0 = 0; j0 < srcH; j0 += Tile) {
            const int j1 = qMin(srcH, j0 + Tile);
            for (int j = j0; j < j1; ++j)
                in[j - j0] = reinterpret_cast<const P *>(src.scanLineEx(j));
            const int rows = j1 - j0;
            for (int i = i0; i < i1; ++i) {
                P *o = out[i - i0];
                if (direction > 0) {
                    o += j0;
                    for (int k = 0; k < rows; ++k)
                        o[k] = in[k][i];
                } else {
                    // Direction -1 fills the row backwards from column srcH - 1 - j0, so source
                    // row j lands in column srcH - 1 - j.
                    o += srcH - 1 - j0;
                    for (int k = 0; k < rows; ++k)
                        o[-k] = in[k][i];
                }
            }
        }
        // Progress is reported after each column tile, stepping through the percentage of every
        // column in it.
        for (int i = i0; i < i1; ++i)
            src.set_progress((i + 1) * 100 / srcW);
    }
}

// Transposes a 4 x 4 block of 32-bit values: afterwards r0 holds the first lane of all four
// inputs, r1 the second, and so on.
inline void transpose4(__m128i &r0, __m128i &r1, __m128i &r2, __m128i &r3)
{
    const __m128i t0 = _mm_unpacklo_epi32(r0, r1);
    const __m128i t1 = _mm_unpacklo_epi32(r2, r3);
    const __m128i t2 = _mm_unpackhi_epi32(r0, r1);
    const __m128i t3 = _mm_unpackhi_epi32(r2, r3);
    r0 = _mm_unpacklo_epi64(t0, t1);
    r1 = _mm_unpackhi_epi64(t0, t1);
    r2 = _mm_unpacklo_epi64(t2, t3);
    r3 = _mm_unpackhi_epi64(t2, t3);
}

// 32-bit quarter turns in 4 x 4 register transposes inside cache tiles.
void turnTiles32(QImageMill &dst, const QImageMill &src, int direction)
{
    const int srcW = src.width();
    const int srcH = src.height();
    const quint32 *in[TileRows];
    quint32 *out[TileCols];
    for (int i0 = 0; i0 < srcW; i0 += TileCols) {
        const int i1 = qMin(srcW, i0 + TileCols);
        for (int i = i0; i < i1; ++i)
            out[i - i0] = reinterpret_cast<quint32 *>(dst.scanLineEx(direction > 0 ? srcW - 1 - i : i));
        for (int j0 = 0; j0 < srcH; j0 += TileRows) {
            const int j1 = qMin(srcH, j0 + TileRows);
            // Source rows in the order their pixels appear in a destination row.
            for (int j = j0; j < j1; ++j)
                in[j - j0] = reinterpret_cast<const quint32 *>(src.scanLineEx(direction > 0 ? j : j0 + j1 - 1 - j));
            // Example with srcH 300 and direction -1: for the tile of rows 256 to 299, in[0] is
            // source row 299 and x0 is 0, the column that row lands in.
            const int rows = j1 - j0;
            // Destination column of in[0]'s pixel.
            const int x0 = direction > 0 ? j0 : srcH - j1;
            // The register path needs 4 rows and 4 columns at once. rows4 and cols4 round down,
            // and the loops below move the leftovers pixel by pixel.
            const int rows4 = rows & ~3;
            const int cols4 = i0 + ((i1 - i0) & ~3);
            for (int i = i0; i < cols4; i += 4) {
                quint32 *o0 = out[i - i0] + x0;
                quint32 *o1 = out[i - i0 + 1] + x0;
                quint32 *o2 = out[i - i0 + 2] + x0;
                quint32 *o3 = out[i - i0 + 3] + x0;
                int k = 0;
                // Eight source rows at a time: each destination row gets 32 contiguous bytes.
                for (; k + 8 <= rows4; k += 8) {
                    // Each load takes columns i to i + 3 of one source row. cols4 <= i1 <= srcW
                    // keeps the load inside the row.
                    __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in[k] + i));
                    __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in[k + 1] + i));
                    __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in[k + 2] + i));
                    __m128i r3 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in[k + 3] + i));
                    __m128i r4 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in[k + 4] + i));
                    __m128i r5 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in[k + 5] + i));
                    __m128i r6 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in[k + 6] + i));
                    __m128i r7 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in[k + 7] + i));
                    transpose4(r0, r1, r2, r3);
                    transpose4(r4, r5, r6, r7);
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(o0 + k), r0);
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(o0 + k + 4), r4);
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(o1 + k), r1);
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(o1 + k + 4), r5);
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(o2 + k), r2);
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(o2 + k + 4), r6);
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(o3 + k), r3);
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(o3 + k + 4), r7);
                }
                for (; k < rows4; k += 4) {
                    __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in[k] + i));
                    __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in[k + 1] + i));
                    __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in[k + 2] + i));
                    __m128i r3 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in[k + 3] + i));
                    transpose4(r0, r1, r2, r3);
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(o0 + k), r0);
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(o1 + k), r1);
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(o2 + k), r2);
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(o3 + k), r3);
                }
                // Rows left over when the tile's row count is not a multiple of 4.
                for (int k = rows4; k < rows; ++k) {
                    o0[k] = in[k][i];
                    o1[k] = in[k][i + 1];
                    o2[k] = in[k][i + 2];
                    o3[k] = in[k][i + 3];
                }
            }
            // Columns left over when the tile's width is not a multiple of 4.
            for (int i = cols4; i < i1; ++i) {
                quint32 *o = out[i - i0] + x0;
                for (int k = 0; k < rows; ++k)
                    o[k] = in[k][i];
            }
        }
        for (int i = i0; i < i1; ++i)
            src.set_progress((i + 1) * 100 / srcW);
    }
}

// Horizontal 32-bit mirror, also vertical if asked. Example for width 6: the vector pass reverses
// in[2..5] into out[0..3], and the tail copies in[1] and in[0] to out[4] and out[5].
void mirrorRows32(QImageMill &dst, const QImageMill &src, bool vertical)
{
    const int height = src.height();
    const int width = src.width();
    for (int y = 0; y < height; ++y) {
        const quint32 *in = reinterpret_cast<const quint32 *>(src.scanLineEx(y));
        quint32 *out = reinterpret_cast<quint32 *>(dst.scanLineEx(vertical ? height - 1 - y : y));
        int x = 0;
        for (; x + 4 <= width; x += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + width - 4 - x));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x), _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3)));
        }
        for (; x < width; ++x)
            out[x] = in[width - 1 - x];
    }
}

// A 1-bit quarter turn, read and written bit by bit. dst is cleared first because only set bits
// are written.
void turnBits(QImageMill &dst, const QImageMill &src, int direction)
{
    const int srcW = src.width();
    const int srcH = src.height();
    const bool lsb = src.format() == QImage::Format_MonoLSB;
    dst.fill(0);
    for (int i = 0; i < srcW; ++i) {
        uchar *out = dst.scanLineEx(direction > 0 ? srcW - 1 - i : i);
        for (int j = 0; j < srcH; ++j) {
            if (monoBit(src.scanLineEx(j), i, lsb))
                setMonoBit(out, direction > 0 ? j : srcH - 1 - j, lsb);
        }
        src.set_progress((i + 1) * 100 / srcW);
    }
}

// Copies each row to its mirrored row when vertical, reversing the order of its Bytes-wide
// elements when horizontal. For 1-bit images the elements are whole bytes, so the bits inside them
// still need reverseMonoRows.
template<int Bytes>
void mirrorElements(QImageMill &dst, const QImageMill &src, int elements, bool horizontal, bool vertical)
{
    typedef Pixel<Bytes> P;
    const int height = src.height();
    for (int y = 0; y < height; ++y) {
        const P *in = reinterpret_cast<const P *>(src.scanLineEx(y));
        P *out = reinterpret_cast<P *>(dst.scanLineEx(vertical ? height - 1 - y : y));
        if (horizontal) {
            for (int x = 0; x < elements; ++x)
                out[x] = in[elements - 1 - x];
        } else {
            memcpy(out, in, size_t(elements) * Bytes);
        }
    }
}

// A table of bit-reversed byte values, built once by the static initialiser on first use; e.g.
// 0x01 maps to 0x80 and 0x0F to 0xF0.
const uchar *bitReversal()
{
    static uchar table[256];
    static bool ready = [] {
        for (int i = 0; i < 256; ++i) {
            int r = 0;
            for (int b = 0; b < 8; ++b)
                r |= ((i >> b) & 1) << (7 - b);
            table[i] = uchar(r);
        }
        return true;
    }();
    Q_UNUSED(ready);
    return table;
}

// After byte reversal and bit reversal a 1-bit row of width % 8 = k ends
// with 8 - k padding pixels at its start; move the row back to its first bit.
void reverseMonoRows(QImageMill &image)
{
    const uchar *reverse = bitReversal();
    const bool lsb = image.format() == QImage::Format_MonoLSB;
    const int bytes = (image.width() + 7) / 8;
    const int k = image.width() % 8;
    // Example width 10: 2 bytes and shift 6. Each byte takes its remaining bits from the next
    // byte, and the padding ends up as zero bits at the row's end.
    const int shift = k ? 8 - k : 0;
    for (int y = 0; y < image.height(); ++y) {
        uchar *row = image.scanLineEx(y);
        for (int b = 0; b < bytes; ++b)
            row[b] = reverse[row[b]];
        if (!shift)
            continue;
        for (int b = 0; b < bytes; ++b) {
            const uint next = b + 1 < bytes ? row[b + 1] : 0u;
            row[b] = lsb ? uchar((row[b] >> shift) | (next << (8 - shift)))
                         : uchar((row[b] << shift) | (next >> (8 - shift)));
        }
    }
}

// A turn in 10-bit fixed point: cosine and sine, the source's centre and
// the destination pixel it lands on.
struct Turn
{
    // The cosine and sine are truncated toward zero; e.g. 330 degrees gives C 886 and S -512.
    int C;
    int S;
    int cx;
    int cy;
    int gx;
    int gy;
};

// Visits every destination pixel with the source position it comes from, in
// 1/1024 pixel: visit(row, X, FX, FY); progress after each row.
template<typename Visit>
void forEachTurned(QImageMill &dst, const QImageMill &src, const Turn &t, Visit visit)
{
    // Destination pixel (gx, gy) maps exactly to the source centre (cx, cy) times 1024. Each step
    // in X adds (C, S) to the source position, and each step in Y adds (-S, C).
    const int width = dst.width();
    const int height = dst.height();
    for (int Y = 0; Y < height; ++Y) {
        const int v = Y - t.gy;
        uchar *row = dst.scanLineEx(Y);
        for (int X = 0; X < width; ++X) {
            const int u = X - t.gx;
            visit(row, X, t.cx * 1024 + u * t.C - v * t.S, t.cy * 1024 + v * t.C + u * t.S);
        }
        src.set_progress((Y + 1) * 100 / height);
    }
}

template<int Bytes>
void rotateNearest(QImageMill &dst, const QImageMill &src, const Turn &turn)
{
    typedef Pixel<Bytes> P;
    const int srcW = src.width();
    const int srcH = src.height();
    forEachTurned(dst, src, turn, [&](uchar *row, int X, int FX, int FY) {
        // Pixels whose source position falls outside the picture keep the fill value written by
        // rotate_any.
        const int sx = FX >> 10;
        const int sy = FY >> 10;
        if (sx >= 0 && sx < srcW && sy >= 0 && sy < srcH)
            reinterpret_cast<P *>(row)[X] = reinterpret_cast<const P *>(src.scanLineEx(sy))[sx];
    });
}

void rotateBits(QImageMill &dst, const QImageMill &src, uint fill, const Turn &turn)
{
    const bool lsb = src.format() == QImage::Format_MonoLSB;
    const int srcW = src.width();
    const int srcH = src.height();
    forEachTurned(dst, src, turn, [&](uchar *row, int X, int FX, int FY) {
        const int sx = FX >> 10;
        const int sy = FY >> 10;
        const bool inside = sx >= 0 && sx < srcW && sy >= 0 && sy < srcH;
        // Outside the source, a bit is set only when fill is non-zero, because rotate_any cleared
        // the 1-bit destination.
        if (inside ? monoBit(src.scanLineEx(sy), sx, lsb) : fill != 0)
            setMonoBit(row, X, lsb);
    });
}

// Bilinear in 10-bit fixed point over Channels channels of type T per pixel.
template<typename T, int Channels>
void rotateBilinear(QImageMill &dst, const QImageMill &src, const Turn &turn)
{
    // int is enough for 8-bit channels, whose largest weighted sum is 1024 * 1024 * 255, about
    // 2.7e8. 16-bit channels reach about 6.9e10 and need qint64.
    typedef typename std::conditional<sizeof(T) == 1, int, qint64>::type Sum;
    const int srcW = src.width();
    const int srcH = src.height();
    forEachTurned(dst, src, turn, [&](uchar *row, int X, int FX, int FY) {
        // Positions down to -1023 still fall in the first row or column and are blended. From the
        // far edge on, nothing is written.
        if (FX < -1023 || FX >= srcW * 1024 || FY < -1023 || FY >= srcH * 1024)
            return;
        const int bx = FX < 0 ? -1 : FX >> 10;
        const int by = FY < 0 ? -1 : FY >> 10;
        const Sum fx = FX - bx * 1024;
        const Sum fy = FY - by * 1024;
        const int col = qMax(bx, 0);
        // At an edge the missing neighbour is replaced by p00 or p01, so edge pixels blend with
        // themselves. Example: FX -512 gives bx -1, fx 512 and column 0 for both horizontal
        // samples.
        const bool right = !(bx < 0 || bx >= srcW - 1);
        const bool below = !(by < 0 || by >= srcH - 1);
        const T *p00 = reinterpret_cast<const T *>(src.scanLineEx(qMax(by, 0))) + col * Channels;
        const T *p10 = right ? p00 + Channels : p00;
        const T *p01 = below ? reinterpret_cast<const T *>(src.scanLineEx(by + 1)) + col * Channels : p00;
        const T *p11 = right ? p01 + Channels : p01;
        T *o = reinterpret_cast<T *>(row) + X * Channels;
        for (int k = 0; k < Channels; ++k) {
            // Each of the two weights is out of 1024, so the sum is scaled by 2^20 and shifted
            // back by 20 bits.
            o[k] = T(((1024 - fy) * (fx * p10[k] + (1024 - fx) * p00[k]) + fy * ((1024 - fx) * p01[k] + fx * p11[k]))
                     >> 20);
        }
    });
}

} // namespace

bool rotate_quarter(QImageMill &dst, const QImageMill &srcIn, int direction)
{
    // Only +1 and -1 are accepted, and dst is made with width and height swapped.
    if (direction != 1 && direction != -1)
        return false;
    const QImageMill src = srcIn;
    if (src.isNull() || !createLike(dst, src, src.height(), src.width()))
        return false;
    switch (src.depth()) {
    case 1: turnBits(dst, src, direction); break;
    case 8: turnTiles<1>(dst, src, direction); break;
    case 16: turnTiles<2>(dst, src, direction); break;
    case 24: turnTiles<3>(dst, src, direction); break;
    case 32: turnTiles32(dst, src, direction); break;
    case 64: turnTiles<8>(dst, src, direction); break;
    default: return false;
    }
    return true;
}

bool rotate_any(QImageMill &dst, const QImageMill &srcIn, double angle, uint fill)
{
    const QImageMill src = srcIn;
    // Angles that round to a whole turn, e.g. 359.6 or -0.4, return the source unchanged.
    if ((int(angle + 0.5) + 360) % 360 == 0) {
        dst = src;
        return true;
    }
    if (src.isNull())
        return false;
    const double theta = angle * 3.1415926535 / 180;
    const int C = int(std::cos(theta) * 1024);
    const int S = int(std::sin(theta) * 1024);
    const qint64 srcW = src.width();
    const qint64 srcH = src.height();
    // The bounding box of the turned picture. Example: 200 x 100 at 330 degrees, with C 886 and S
    // -512, gives width (512 * 100 + 886 * 200) >> 10 = 223 and height (886 * 100 + 512 * 200) >>
    // 10 = 186.
    const qint64 width = (std::abs(S) * srcH + std::abs(C) * srcW) >> 10;
    const qint64 height = (std::abs(C) * srcH + std::abs(S) * srcW) >> 10;
    // Fixed-point source coordinates must stay within int.
    if (width > INT_MAX / 4096 || height > INT_MAX / 4096 || srcW > INT_MAX / 4096 || srcH > INT_MAX / 4096)
        return false;
    if (!createLike(dst, src, int(width), int(height)))
        return false;
    // 1-bit destinations start cleared because rotateBits applies fill itself.
    dst.fill(src.depth() == 1 ? 0u : fill);
    const int cx = int(srcW >> 1);
    const int cy = int(srcH >> 1);
    // The destination centre is one pixel up and left of half the width and height.
    const int gx = int(width >> 1) - 1;
    const int gy = int(height >> 1) - 1;
    const Turn turn{C, S, cx, cy, gx, gy};
    switch (src.depth()) {
    case 1: rotateBits(dst, src, fill, turn); break;
    case 8: rotateNearest<1>(dst, src, turn); break;
    case 16:
        // Only gray has 16-bit channels; packed 16-bit colours take the nearest pixel.
        if (src.format() == QImage::Format_Grayscale16)
            rotateBilinear<quint16, 1>(dst, src, turn);
        else
            rotateNearest<2>(dst, src, turn);
        break;
    case 24: rotateBilinear<uchar, 3>(dst, src, turn); break;
    case 32: rotateBilinear<uchar, 4>(dst, src, turn); break;
    case 64: rotateBilinear<quint16, 4>(dst, src, turn); break;
    default: return false;
    }
    return true;
}

// d is 360 - angle rounded down to whole degrees. The 0.001 lets a value just under a degree count
// as that degree; e.g. angle 89.9995 gives d 270.
bool rotate_image(QImageMill &dst, const QImageMill &src, double angle, uint fill)
{
    // Rounded down, so that angles beyond a full turn still land on quarter turns.
    int d = int(std::floor(360 - angle + 0.001));
    if (d % 360 == 0) {
        dst = src;
        return true;
    }
    // Brings d into 0..359; e.g. angle 450 gives d -90, and 359 - (89 % 360) = 270.
    d = d < 0 ? 359 - ((-d - 1) % 360) : d % 360;
    // Angles that are not quarter turns go to rotate_any as 360 - angle, so 30 becomes 330.
    if (d % 90)
        return rotate_any(dst, src, 360 - angle, fill);
    if (d == 90)
        return rotate_quarter(dst, src, 1);
    // Example: angle 90 gives d 270 and direction -1, which turns the top edge to the right side,
    // clockwise on screen.
    if (d == 270)
        return rotate_quarter(dst, src, -1);
    // d 180 is a half turn, done as a mirror in both directions.
    dst = src.mirrored(true, true);
    return !dst.isNull();
}

QImageMill QImageMill::rotated(double angle, uint fillValue) const
{
    QImageMill result;
    // Returns a null image when rotate_image fails, e.g. for an unsupported depth.
    if (!rotate_image(result, *this, angle, fillValue))
        return QImageMill();
    return result;
}

QImageMill QImageMill::mirrored(bool horizontal, bool vertical) const
{
    return mirrored_helper(horizontal, vertical);
}

QImageMill QImageMill::mirrored_helper(bool horizontal, bool vertical) const
{
    if (isNull())
        return QImageMill();
    // A null image gives a null result, and an image of at most 1 x 1 or a call with no mirroring
    // returns *this unchanged.
    if ((width() <= 1 && height() <= 1) || (!horizontal && !vertical))
        return *this;
    QImageMill result;
    if (!createLike(result, *this, width(), height()))
        return QImageMill();
    const int h = height();
    // Vertical only: whole rows are copied in reverse order at any depth, with progress reported
    // per row.
    if (vertical && !horizontal) {
        const size_t bytes = size_t(qMin(bytesPerLine(), result.bytesPerLine()));
        for (int y = 0; y < h; ++y) {
            memcpy(result.scanLineEx(y), scanLineEx(h - 1 - y), bytes);
            set_progress((y + 1) * 100 / h);
        }
        return result;
    }
    const int w = width();
    switch (depth()) {
    case 1:
        // 1-bit rows are mirrored as whole bytes first. Then the bits within each byte are
        // reversed and the padding is shifted to the row's end.
        mirrorElements<1>(result, *this, (w + 7) / 8, horizontal, vertical);
        reverseMonoRows(result);
        break;
    case 8: mirrorElements<1>(result, *this, w, horizontal, vertical); break;
    case 16: mirrorElements<2>(result, *this, w, horizontal, vertical); break;
    case 24: mirrorElements<3>(result, *this, w, horizontal, vertical); break;
    case 32:
        if (horizontal)
            mirrorRows32(result, *this, vertical);
        else
            mirrorElements<4>(result, *this, w, horizontal, vertical);
        break;
    case 64: mirrorElements<8>(result, *this, w, horizontal, vertical); break;
    default: return QImageMill();
    }
    return result;
}
