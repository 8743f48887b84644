/*
 * Makes scale-1/8 pixel rows from DC values a row of MCUs at a time. addRow writes each pixel row
 * of that MCU row that falls in [rows done, row end) into the reducer's next line and then submits
 * them all at once. makeSamples dequantises one block row per component, and makeLine spreads
 * those samples over the pixels and converts YCbCr to BGRA. Rows at or before rowsDone() are
 * skipped, so an MCU row given twice adds nothing.
 */
#include "lvjpegdcpixels.h"

namespace {

// libjpeg's YCbCr to RGB factors in 16-bit fixed point.
struct ColourTables
{
    int crR[256], cbB[256], crG[256], cbG[256];
    ColourTables()
    {
        // Rounds to the nearest 1/65536, so fix(1.40200) is 91881.
        const auto fix = [](double x) { return int(x * 65536 + 0.5); };
        for (int i = 0; i < 256; ++i) {
            const int x = i - 128;
            // For i = 255 (x = 127): (91881 * 127 + 32768) >> 16 = 178.
            crR[i] = (fix(1.40200) * x + 32768) >> 16;
            cbB[i] = (fix(1.77200) * x + 32768) >> 16;
            crG[i] = -fix(0.71414) * x;
            // The 32768 rounds the green sum, which makeLine shifts down only after adding crG.
            cbG[i] = -fix(0.34414) * x + 32768;
        }
    }
};

const ColourTables &colourTables()
{
    // Built once, on first use; C++ makes that initialisation thread-safe.
    static const ColourTables tables;
    return tables;
}

unsigned char clamp(int v)
{
    return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
}

} // namespace

LvJpegDcPixels::LvJpegDcPixels(const LvJpegDcScan &scan, LvJpegReducer *reducer, int firstRow, int rowEnd)
    : m_scan(scan)
    , m_reducer(reducer)
    , m_rowEnd(qMin(rowEnd, scan.scaledSize().height()))
    , m_done(firstRow)
{
    const int width = scan.scaledSize().width();
    for (size_t c = 0; c < scan.components().size(); ++c) {
        const LvJpegDcScan::Component &comp = scan.components()[c];
        m_samples[c].resize(size_t(comp.blocksWide));
        for (int x = 0; x < width; ++x)
            m_columnOf[c].push_back(x * comp.h / scan.maxH());
    }
}

bool LvJpegDcPixels::addRow(int mcuRow, const std::vector<qint16> *planes)
{
    const int rows = m_scan.rowsPerMcuRow();
    int count = 0;
    for (int sub = 0; sub < rows; ++sub) {
        const int y = mcuRow * rows + sub;
        // Skips rows already given and rows past the end, so a row of MCUs can straddle firstRow
        // or rowEnd.
        if (y < m_done || y >= m_rowEnd)
            continue;
        makeSamples(planes, sub);
        makeLine(m_reducer->line(count++));
    }
    // Nothing new, so the reducer is not called.
    if (count == 0)
        return true;
    m_done += count;
    // A false from add stops the rows and is kept for isStopped().
    m_stopped = !m_reducer->add(count);
    return !m_stopped;
}

// The samples of the block row that pixel row sub (of a row of MCUs) takes from each component.
void LvJpegDcPixels::makeSamples(const std::vector<qint16> *planes, int sub)
{
    for (size_t c = 0; c < m_scan.components().size(); ++c) {
        const LvJpegDcScan::Component &comp = m_scan.components()[c];
        // Pixel row sub takes block row sub * v / maxV of a component: with v = 1 and maxV = 2,
        // both rows take block row 0.
        const qint16 *dc = planes[c].data() + size_t(sub * comp.v / m_scan.maxV()) * size_t(comp.blocksWide);
        const qint64 step = comp.quant0;
        for (int x = 0; x < comp.blocksWide; ++x)
            m_samples[c][size_t(x)] = clamp(int(((qint64(dc[x]) * step + 4) >> 3) + 128));
    }
}

void LvJpegDcPixels::makeLine(unsigned char *out) const
{
    const int width = m_scan.scaledSize().width();
    const unsigned char *y = m_samples[0].data();
    const int *yAt = m_columnOf[0].data();
    if (m_scan.components().size() == 1) {
        for (int x = 0; x < width; ++x)
            out[x] = y[yAt[x]];
        return;
    }
    const ColourTables &t = colourTables();
    const unsigned char *cb = m_samples[1].data(), *cr = m_samples[2].data();
    const int *cbAt = m_columnOf[1].data(), *crAt = m_columnOf[2].data();
    for (int x = 0; x < width; ++x, out += 4) {
        const int l = y[yAt[x]], b = cb[cbAt[x]], r = cr[crAt[x]];
        // Blue goes first and red third, giving BGRA.
        out[0] = clamp(l + t.cbB[b]);
        out[1] = clamp(l + ((t.cbG[b] + t.crG[r]) >> 16));
        out[2] = clamp(l + t.crR[r]);
        out[3] = 255;
    }
}
