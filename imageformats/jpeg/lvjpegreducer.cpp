/*
 * Shrinks decoded rows by area averaging as they arrive. The constructor builds, for each output
 * column, its first input column, how many input columns it takes and their weights. add() weighs
 * each incoming row into the sums of the current and next output rows through addRow(). When an
 * output row's last input row is in, flush() averages its columns into the buffer that the Output
 * callback returns, then moves the next row's sums up. Rows must be fed in order, starting at
 * firstInput; m_next counts where the feed stands.
 */
#include "lvjpegreducer.h"

#include <algorithm>
#include <emmintrin.h>

namespace {

qint64 divideUp(qint64 a, qint64 b)
{
    // Rounds up, for the non-negative values used here.
    return (a + b - 1) / b;
}

} // namespace

LvJpegReducer::LvJpegReducer(const QSize &input, const QSize &output, int bytesPerPixel, int firstInput, Output out,
                             Written written)
    : m_input(input)
    , m_output(output)
    , m_bpp(bytesPerPixel)
    , m_out(std::move(out))
    , m_written(std::move(written))
    , m_lineBytes(size_t(input.width()) * size_t(bytesPerPixel))
    , m_padded((m_lineBytes + 15) & ~size_t(15))
    , m_next(firstInput)
    , m_firstOutput(firstOutput(firstInput))
    , m_row(m_firstOutput)
{
    // Whole 16-byte steps may read past a row's end.
    m_lines.assign(m_lineBytes * (MaxRows - 1) + m_padded, 0);
    m_sums[0].assign(m_padded, 0);
    m_sums[1].assign(m_padded, 0);
    const qint64 in = input.width(), outW = output.width();
    // Example for 3 input columns over 2: column 0 takes inputs 0 and 1 with weights 170 and 86,
    // and column 1 takes inputs 1 and 2 with 85 and 171.
    for (qint64 x = 0; x < outW; ++x) {
        const qint64 first = x * in / outW;
        const qint64 end = qMin(in, divideUp((x + 1) * in, outW));
        m_first.push_back(int(first));
        m_count.push_back(int(end - first));
        m_weightAt.push_back(int(m_weights.size()));
        for (qint64 i = first; i < end; ++i)
            m_weights.push_back(quint16(weight(i, x, in, outW)));
    }
}

bool LvJpegReducer::reduces(const QSize &input, const QSize &output)
{
    return !output.isEmpty() && output.width() <= input.width() && output.height() <= input.height();
}

// The covered part of input i in output j, in 1/256 of the output, from the
// rounded-down running total so that an output's weights add up to 256.
int LvJpegReducer::weight(qint64 i, qint64 j, qint64 in, qint64 out)
{
    const auto upTo = [j, in, out](qint64 end) {
        // upTo(end) is the part of output j covered by inputs before end, in input units. For
        // in=3, out=2, j=0: upTo(1) is 170, upTo(2) is 256, so input 1 weighs 86.
        const qint64 covered = qBound<qint64>(0, qMin(end * out, (j + 1) * in) - j * in, in);
        return covered * 256 / in;
    };
    return int(upTo(i + 1) - upTo(i));
}

// The first output row that starts at or below input row from.
int LvJpegReducer::firstOutput(int from) const
{
    // For example, with 10 input rows over 4 and from=5, this gives 2, since output row 2 starts
    // at input row 5.
    return int(divideUp(qint64(from) * m_output.height(), m_input.height()));
}

int LvJpegReducer::upperEnd(int from) const
{
    const qint64 rows = firstOutput(from);
    // With 10 rows over 4, from=6 gives 3 skipped rows, so the upper reducer must run to row 8 to
    // finish output row 2.
    return int(qMin<qint64>(m_input.height(), divideUp(rows * m_input.height(), m_output.height())));
}

int LvJpegReducer::outputRowsBefore(int inputEnd) const
{
    return int(qint64(qMin(inputEnd, m_input.height())) * m_output.height() / m_input.height());
}

bool LvJpegReducer::add(int count)
{
    const qint64 in = m_input.height(), out = m_output.height();
    for (int k = 0; k < count; ++k, ++m_next) {
        // Rows past the input height are ignored, but m_next still advances.
        if (m_next >= in)
            continue;
        // An input row lies in at most two output rows: the one being made and the next.
        for (int slot = 0; slot < 2; ++slot) {
            const int w = weight(m_next, m_row + slot, in, out);
            // Sums for output rows before m_firstOutput are never kept. Those rows belong to
            // another reducer.
            if (w > 0 && m_row + slot >= m_firstOutput)
                addRow(line(k), slot, w);
        }
        // The input row reaches the bottom of output row m_row. With 10 rows over 4, row 2 gives
        // 12 >= 10, so output row 0 is done.
        const bool last = (qint64(m_next) + 1) * out >= (qint64(m_row) + 1) * in;
        if (last && m_row < m_output.height() && !flush())
            return false;
    }
    return true;
}

// Sums stay within 16 bits: an output row's weights add up to 256.
void LvJpegReducer::addRow(const unsigned char *row, int slot, int weight)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i w = _mm_set1_epi16(short(weight));
    quint16 *s = m_sums[slot].data();
    for (size_t k = 0; k < m_padded; k += 16) {
        // Padded 16-byte steps fill sums past m_lineBytes, which averageColumns never reads.
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + k));
        __m128i *lo = reinterpret_cast<__m128i *>(s + k);
        __m128i *hi = reinterpret_cast<__m128i *>(s + k + 8);
        _mm_storeu_si128(lo, _mm_add_epi16(_mm_loadu_si128(lo), _mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), w)));
        _mm_storeu_si128(hi, _mm_add_epi16(_mm_loadu_si128(hi), _mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), w)));
    }
}

template <int Bpp> void LvJpegReducer::averageColumns(unsigned char *out) const
{
    const quint16 *sums = m_sums[0].data();
    for (size_t x = 0; x < m_first.size(); ++x) {
        const quint16 *weights = m_weights.data() + m_weightAt[x];
        const quint16 *from = sums + size_t(m_first[x]) * Bpp;
        quint32 total[Bpp] = {};
        for (int i = 0; i < m_count[x]; ++i, from += Bpp) {
            for (int c = 0; c < Bpp; ++c)
                total[c] += quint32(weights[i]) * from[c];
        }
        for (int c = 0; c < Bpp; ++c)
            *out++ = uchar((total[c] + 32768) >> 16);
    }
}

// Writes the output row being made, column by column, and starts the next.
bool LvJpegReducer::flush()
{
    const int row = m_row;
    // Rows before m_firstOutput are not written, yet their sums still move on below.
    if (row >= m_firstOutput) {
        unsigned char *out = m_out(row);
        if (!out)
            return false;
        if (m_bpp == 4)
            averageColumns<4>(out);
        else
            averageColumns<1>(out);
    }
    m_sums[0].swap(m_sums[1]);
    std::fill(m_sums[1].begin(), m_sums[1].end(), quint16(0));
    ++m_row;
    return row < m_firstOutput || !m_written || m_written(row);
}
