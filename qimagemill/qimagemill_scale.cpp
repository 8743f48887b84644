/*
 * Scales a QImageMill to a target size and copies out one rectangle of the scaled picture, either
 * by nearest-neighbour lookup or by smooth resampling. Both paths first run prepareScale, which
 * clips the rectangle to the target and answers the unscaled whole-image case at once, and then
 * size the destination to that rectangle. The smooth path resamples each source row horizontally
 * with a RowResampler and then works vertically. It blends two source rows linearly when
 * enlarging, box-averages groups of rows through ColumnSums when reducing, and copies at equal
 * height. Row work is split into blocks by run_row_blocks, and progress is reported on the source
 * image as rows are processed.
 */
#include <cstring>
#include <emmintrin.h>
#include <vector>

#include "exactdivider.h"
#include "monobits.h"
#include "qimagemill_p.h"
#include "rowresampler.h"

namespace {

// Failed and Finished end the call with false and true; Scale means the caller must still do the
// resampling.
enum class Preparation { Failed, Finished, Scale };

// Checks and clips the request; handles the unscaled whole-image case.
Preparation prepareScale(QImageMill &dst, const QImageMill &src, const QSize &size, QRect &rect, bool copy)
{
    if (src.isNull())
        return Preparation::Failed;
    // whole is the full target in target coordinates; rect is a window into the scaled picture,
    // not into the source.
    const QRect whole(0, 0, size.width(), size.height());
    // A null rectangle asks for the whole target.
    if (rect.isNull())
        rect = whole;
    if (rect.width() <= 0 || rect.height() <= 0 || whole.isEmpty())
        return Preparation::Failed;
    rect &= whole;
    if (rect.isEmpty())
        return Preparation::Failed;
    // Same size and whole rectangle need no resampling; copy chooses a deep copy over sharing the
    // source.
    if (size == src.size() && rect == whole) {
        dst = copy ? src.copyEx() : src;
        return dst.isNull() ? Preparation::Failed : Preparation::Finished;
    }
    return Preparation::Scale;
}

// Sizes dst to the clipped rectangle in the source format and carries over a non-empty colour
// table.
bool prepareScaledTarget(QImageMill &dst, const QImageMill &src, const QRect &rect)
{
    if (!QImageMillPrivate::prepareTarget(dst, rect.width(), rect.height(), src.format()))
        return false;
    if (!src.colorTable().isEmpty())
        dst.setColorTable(src.colorTable());
    return true;
}

// The vertical box average of the reducing pass: sums of resampled rows and
// their division, per byte.
class ColumnSums
{
public:
    // Groups of at most MaxCount16 rows use 16-bit sums padded to a multiple of 16 bytes for SSE2,
    // so 100 bytes pad to 112; taller groups keep one 32-bit sum per real byte.
    ColumnSums(int bytes, int widestGroup)
        : m_bytes(bytes)
        , m_padded((bytes + 15) & ~15)
        , m_narrow(widestGroup <= ExactDivider::MaxCount16)
    {
        if (m_narrow)
            m_sums16.assign(size_t(m_padded), 0);
        else
            m_sums32.assign(size_t(m_bytes), 0);
        // Staging buffer, so the SSE2 stores can write whole 16-byte blocks while only m_bytes
        // reach the caller's row.
        m_out.resize(size_t(m_padded));
    }

    // row must hold m_padded readable bytes.
    void add(const uchar *row)
    {
        if (m_narrow) {
            const __m128i zero = _mm_setzero_si128();
            quint16 *s = m_sums16.data();
            // Each 16-byte load is widened into two vectors of eight 16-bit lanes by interleaving
            // with zero and added to the matching sums; lanes past m_bytes only accumulate padding
            // and are never copied out.
            for (int k = 0; k < m_padded; k += 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + k));
                __m128i *lo = reinterpret_cast<__m128i *>(s + k);
                __m128i *hi = reinterpret_cast<__m128i *>(s + k + 8);
                _mm_storeu_si128(lo, _mm_add_epi16(_mm_loadu_si128(lo), _mm_unpacklo_epi8(v, zero)));
                _mm_storeu_si128(hi, _mm_add_epi16(_mm_loadu_si128(hi), _mm_unpackhi_epi8(v, zero)));
            }
        } else {
            for (int k = 0; k < m_bytes; ++k)
                m_sums32[size_t(k)] += row[k];
        }
    }

    // Writes sums / n to out and clears the sums.
    void flush(uchar *out, int n)
    {
        if (m_narrow) {
            // divide16 gets n and its 16-bit reciprocal so each lane divides by multiplying; the
            // two halves are packed back to bytes with unsigned saturation.
            const __m128i nv = _mm_set1_epi16(short(n));
            const __m128i mv = _mm_set1_epi16(short(ExactDivider::reciprocal16(n)));
            quint16 *s = m_sums16.data();
            for (int k = 0; k < m_padded; k += 16) {
                const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + k));
                const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + k + 8));
                const __m128i q = _mm_packus_epi16(ExactDivider::divide16(lo, nv, mv), ExactDivider::divide16(hi, nv, mv));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(m_out.data() + k), q);
            }
            memcpy(out, m_out.data(), size_t(m_bytes));
            std::fill(m_sums16.begin(), m_sums16.end(), 0);
        } else if (n <= ExactDivider::MaxCount32) {
            const quint64 m = ExactDivider::reciprocal32(n);
            for (int k = 0; k < m_bytes; ++k)
                out[k] = uchar(ExactDivider::divide32(m_sums32[size_t(k)], m));
            std::fill(m_sums32.begin(), m_sums32.end(), 0u);
        } else {
            for (int k = 0; k < m_bytes; ++k)
                out[k] = uchar(m_sums32[size_t(k)] / uint(n));
            std::fill(m_sums32.begin(), m_sums32.end(), 0u);
        }
    }

private:
    int m_bytes;
    int m_padded;
    bool m_narrow;
    std::vector<quint16> m_sums16;
    std::vector<uint> m_sums32;
    std::vector<uchar> m_out;
};

// Parameters of one smooth scale shared by every block: top and rows are the rectangle's rows in
// target coordinates, rowBytes the resampled row width, and paddedBytes that rounded up to 16.
struct SmoothJob
{
    const QImageMill *src;
    QImageMill *dst;
    const RowResampler *resampler;
    int srcH;
    int dstH;
    int top;
    int rows;
    int rowBytes;
    int paddedBytes;

    // Resamples source row r horizontally into out, which must hold paddedBytes bytes.
    void resampled(int r, uchar *out) const { resampler->run(out, src->scanLineEx(r)); }
};

// For target row i the source position is i*srcH/dstH, with c its whole part and f its fraction in
// 256ths. With srcH 3 and dstH 4, row 1 gives p 3, c 0 and f 192, so out is (row0*64 + row1*192)
// >> 8. Buffers a and b hold resampled rows c and c2 within a block, so neighbouring target rows
// reuse them.
void enlargeRows(const SmoothJob &job)
{
    run_row_blocks(job.top, job.rows, [&job](int first, int end) {
        std::vector<uchar> a(size_t(job.paddedBytes)), b(size_t(job.paddedBytes));
        int rowA = -1;
        int rowB = -1;
        for (int i = first; i < end; ++i) {
            const qint64 p = qint64(i) * job.srcH;
            const int c = int(p / job.dstH);
            const int f = int((p % job.dstH) * 256 / job.dstH);
            const int c2 = qMin(c + 1, job.srcH - 1);
            // Moving on one source row, the old lower row becomes the new upper row by swapping
            // buffers instead of resampling it again.
            if (rowB == c) {
                a.swap(b);
                std::swap(rowA, rowB);
            }
            if (rowA != c) {
                job.resampled(c, a.data());
                rowA = c;
            }
            uchar *out = job.dst->scanLineEx(i - job.top);
            // A zero fraction or the last source row is a straight copy, so b is resampled only
            // when it is blended.
            if (f == 0 || c2 == c) {
                memcpy(out, a.data(), size_t(job.rowBytes));
            } else {
                if (rowB != c2) {
                    job.resampled(c2, b.data());
                    rowB = c2;
                }
                for (int k = 0; k < job.rowBytes; ++k)
                    out[k] = uchar((a[size_t(k)] * (256 - f) + b[size_t(k)] * f) >> 8);
            }
            job.src->set_progress((i - job.top + 1) * 100 / job.rows);
        }
    });
}

// Equal heights need only the horizontal pass, written straight into the target row.
void sameHeightRows(const SmoothJob &job)
{
    run_row_blocks(job.top, job.rows, [&job](int first, int end) {
        for (int i = first; i < end; ++i) {
            job.resampled(i, job.dst->scanLineEx(i - job.top));
            job.src->set_progress((i - job.top + 1) * 100 / job.rows);
        }
    });
}

// The reducing pass. Its result is that of one pass over the source rows;
// bands start only right after a row was written, so each band begins with
// cleared sums exactly as the single pass does there.
void reduceRows(const SmoothJob &job)
{
    const qint64 srcH = job.srcH;
    const qint64 dstH = job.dstH;
    const int top = job.top;
    const int end = top + job.rows;
    // cur maps source row i to the target row it belongs to, rounding down.
    auto cur = [srcH, dstH](qint64 i) { return int(i * dstH / srcH); };
    // s0 is the first source row whose target row is at or before the rectangle's top.
    const int s0 = int(qint64(top) * srcH / dstH);
    // The first source row that reaches past the rectangle ends the pass.
    const int stop = int(qMin<qint64>(srcH, (qint64(end) * srcH + dstH - 1) / dstH));
    // Progress is measured against the source rows from s0 to the end of the image.
    const int total = job.srcH - s0;
    // widest bounds the rows summed per target row, e.g. srcH 10 and dstH 4 give 3; it picks
    // 16-bit or 32-bit sums.
    const int widest = int((srcH + dstH - 1) / dstH);

    // writesAt tells whether source row e flushes a target row: the first row, or the first row of
    // each new cur value.
    auto writesAt = [&](int e) { return e == s0 || cur(e) > cur(e - 1); };
    // Rows written before the rectangle's first row land on its first row, so
    // a band must not start before that row is final.
    auto bandCanStart = [&](int r) { return r == s0 || (writesAt(r - 1) && cur(r - 1) >= top); };
    // snap moves a block boundary forward to the next row where a band may start, or to stop.
    auto snap = [&](int r) {
        while (r < stop && !bandCanStart(r))
            ++r;
        return r;
    };

    run_row_blocks(s0, stop - s0, [&](int bandFirst, int bandEnd) {
        const int first = snap(bandFirst);
        // The last block always runs to stop.
        const int last = bandEnd >= stop ? stop : snap(bandEnd);
        if (first >= last)
            return;
        // j is the next target row this band writes: cur(s0) for the first band, else the row
        // after the one the preceding source row wrote.
        int j = first == s0 ? cur(s0) : cur(first - 1) + 1;
        if (j >= end)
            return;
        // Each band keeps its own sums and row buffer; the buffer is padded and zeroed because add
        // reads paddedBytes.
        ColumnSums sums(job.rowBytes, widest);
        std::vector<uchar> row(size_t(job.paddedBytes), 0);
        int n = 0;
        // With srcH 10, dstH 4 and top 0, writes happen at source rows 0, 3, 5 and 8, flushing 1,
        // 3, 2 and 3 rows into target rows 0 to 3; row 9 is summed but no write follows.
        for (int i = first; i < last; ++i) {
            job.resampled(i, row.data());
            sums.add(row.data());
            ++n;
            const int c = cur(i);
            // Writes for target rows above the rectangle are clamped onto its first row, and each
            // later write there replaces the earlier one.
            if (c >= j) {
                if (j >= end)
                    break;
                sums.flush(job.dst->scanLineEx(qMax(0, c - top)), n);
                ++j;
                n = 0;
            }
            job.src->set_progress((i - s0 + 1) * 100 / total);
        }
    });
}

} // namespace

bool smooth_scale_image(QImageMill &dst, const QImageMill &srcIn, QSize &size, QRect &requested, bool copy)
{
    const QImageMill src = srcIn;  // keeps the pixels when dst and src are one image
    QRect rect = requested;
    const Preparation prep = prepareScale(dst, src, size, rect, copy);
    if (prep != Preparation::Scale)
        return prep == Preparation::Finished;
    // Sub-byte depths are refused here; image_scale_crop sends 1-bit images to the
    // nearest-neighbour path.
    if (src.depth() < 8 || !prepareScaledTarget(dst, src, rect))
        return false;

    // The resampler maps the full source width onto the target width but produces only the
    // rectangle's columns.
    const RowResampler resampler(src.width(), size.width(), dst.depth(), rect.left(), rect.left() + rect.width());
    SmoothJob job;
    job.src = &src;
    job.dst = &dst;
    job.resampler = &resampler;
    job.srcH = src.height();
    job.dstH = size.height();
    job.top = rect.top();
    job.rows = rect.height();
    job.rowBytes = resampler.outputBytes();
    // Rounded up to 16 so the SSE2 loops can read and write whole blocks past rowBytes.
    job.paddedBytes = (job.rowBytes + 15) & ~15;

    // beginDetach and endDetach bracket all writes into dst rows.
    dst.beginDetach();
    if (job.srcH < job.dstH)
        enlargeRows(job);
    else if (job.srcH == job.dstH)
        sameHeightRows(job);
    else
        reduceRows(job);
    dst.endDetach();
    return true;
}

void resample_row(uchar *out, int dstW, const uchar *in, int srcW, int bitsPerPixel, int x0, int x1)
{
    // Both ends 0 select the full target width, from 0 to dstW.
    if (x0 == 0 && x1 == 0)
        x1 = dstW;
    RowResampler(srcW, dstW, bitsPerPixel, x0, x1).run(out, in);
}

// Nearest-neighbour scaling: each target pixel copies the source pixel at its rounded-down scaled
// position.
bool fast_scale_image(QImageMill &dst, const QImageMill &srcIn, QSize &size, QRect &requested, bool copy)
{
    const QImageMill src = srcIn;
    QRect rect = requested;
    const Preparation prep = prepareScale(dst, src, size, rect, copy);
    if (prep != Preparation::Scale)
        return prep == Preparation::Finished;
    if (!prepareScaledTarget(dst, src, rect))
        return false;

    const int depth = src.depth();
    const int srcW = src.width();
    const int srcH = src.height();
    const int dstW = size.width();
    const int dstH = size.height();
    const int columns = rect.width();
    const int rows = rect.height();
    // 1-bit rows start cleared because the loop below only sets bits.
    if (depth == 1)
        dst.fill(0);

    // sx maps rectangle columns to source columns once for all rows; with srcW 10 and dstW 4,
    // columns 0 to 3 read source columns 0, 2, 5 and 7.
    std::vector<int> sx(static_cast<size_t>(columns));
    const double xRatio = double(srcW) / dstW;
    for (int i = 0; i < columns; ++i)
        sx[size_t(i)] = qMin(srcW - 1, int((i + rect.left()) * xRatio));
    const bool lsb = src.format() == QImage::Format_MonoLSB;
    const int bytes = depth / 8;

    for (int d = 0; d < rows; ++d) {
        // The source row is found the same way for each target row and clamped to the last row.
        const int sy = qMin(srcH - 1, int(double(srcH) / dstH * (d + rect.top())));
        const uchar *in = src.scanLineEx(sy);
        uchar *out = dst.scanLineEx(d);
        switch (depth) {
        case 1:
            for (int i = 0; i < columns; ++i) {
                if (monoBit(in, sx[size_t(i)], lsb))
                    setMonoBit(out, i, lsb);
            }
            break;
        case 8:
            for (int i = 0; i < columns; ++i)
                out[i] = in[sx[size_t(i)]];
            break;
        case 32: {
            const quint32 *in32 = reinterpret_cast<const quint32 *>(in);
            quint32 *out32 = reinterpret_cast<quint32 *>(out);
            for (int i = 0; i < columns; ++i)
                out32[i] = in32[sx[size_t(i)]];
            break;
        }
        // Other depths copy bytes-per-pixel at a time; the 64-bit offsets keep wide rows from
        // overflowing int.
        default:
            for (int i = 0; i < columns; ++i)
                memcpy(out + qint64(i) * bytes, in + qint64(sx[size_t(i)]) * bytes, size_t(bytes));
            break;
        }
        src.set_progress((d + 1) * 100 / rows);
    }
    return true;
}

bool image_scale_crop(QImageMill &dst, const QImageMill &src, QSize &size, QRect &rect,
                      Qt::TransformationMode mode, bool copy)
{
    // 1-bit and Indexed8 images always take the nearest-neighbour path, so palette indices are
    // never blended; the others go smooth only when smooth transformation is asked for.
    if (src.depth() == 1 || src.format() == QImage::Format_Indexed8 || mode != Qt::SmoothTransformation)
        return fast_scale_image(dst, src, size, rect, copy);
    return smooth_scale_image(dst, src, size, rect, copy);
}

// The target follows the aspect mode and is at least 1x1; the same size yields a deep copy.
// Otherwise the result is created at the full target size and scaled as a whole, so no rectangle
// is cut; any failure gives a null image.
QImageMill QImageMill::scaledEx(const QSize &size, Qt::AspectRatioMode aspect, Qt::TransformationMode mode) const
{
    if (size.isEmpty() || isNull())
        return QImageMill();
    QSize target = this->size().scaled(size, aspect);
    target = target.expandedTo(QSize(1, 1));
    if (target == this->size())
        return copyEx();
    QImageMill result;
    if (!create(result, target.width(), target.height(), format()))
        return QImageMill();
    QRect whole(QPoint(0, 0), target);
    if (!image_scale_crop(result, *this, target, whole, mode, false))
        return QImageMill();
    return result;
}

QImageMill QImageMill::scaled(const QSize &size, Qt::AspectRatioMode aspect, Qt::TransformationMode mode) const
{
    return scaledEx(size, aspect, mode);
}

QImageMill QImageMill::scaled(int w, int h, Qt::AspectRatioMode aspect, Qt::TransformationMode mode) const
{
    return scaledEx(QSize(w, h), aspect, mode);
}

// Returns a null image on failure; on success the result holds only the part of the scaled picture
// inside the clipped rectangle.
QImageMill QImageMill::scaleCrop(QSize &size, QRect &rect, Qt::TransformationMode mode) const
{
    QImageMill result;
    if (!image_scale_crop(result, *this, size, rect, mode, false))
        return QImageMill();
    return result;
}
