/*
 * Derives a DC-only decoder's layout from a libjpeg header. read rejects unsupported kinds and
 * works out the sizes, the component data and the block order of an MCU. readTables then builds
 * the Huffman tables of those components. The scan is valid only if both succeed.
 */
#include "lvjpegdcscan.h"

namespace {

int divideUp(qint64 a, qint64 b)
{
    // Rounds up: a width of 1001 over 8 gives 126.
    return int((a + b - 1) / b);
}

bool supportedFactor(int f)
{
    return f == 1 || f == 2;
}

} // namespace

LvJpegDcScan::LvJpegDcScan(const jpeg_decompress_struct &info)
{
    // readTables relies on the components that read filled in, and && runs it only after read
    // succeeds.
    m_valid = read(info) && readTables(info);
}

bool LvJpegDcScan::read(const jpeg_decompress_struct &info)
{
    const int n = info.num_components;
    const bool colour = n == 3 && info.jpeg_color_space == JCS_YCbCr;
    const bool grey = n == 1 && info.jpeg_color_space == JCS_GRAYSCALE;
    // Every component must be in this one scan, because the decoder reads all blocks of an MCU
    // from a single scan.
    if ((!colour && !grey) || info.progressive_mode || info.arith_code || info.data_precision != 8
        || info.comps_in_scan != n || jpeg_has_multiple_scans(const_cast<j_decompress_ptr>(&info))
        || info.image_width == 0 || info.image_height == 0)
        return false;
    for (int c = 0; c < n; ++c) {
        const jpeg_component_info &comp = info.comp_info[c];
        // The components must be in the scan in header order, since blockComponents records them
        // by header index.
        if (info.cur_comp_info[c] != &info.comp_info[c] || !supportedFactor(comp.h_samp_factor)
            || !supportedFactor(comp.v_samp_factor))
            return false;
        m_maxH = qMax(m_maxH, comp.h_samp_factor);
        m_maxV = qMax(m_maxV, comp.v_samp_factor);
    }
    // A grey scan codes one block per MCU whatever its factors say.
    if (grey)
        m_maxH = m_maxV = 1;
    m_restartInterval = int(info.restart_interval);
    m_scaledSize = QSize(divideUp(info.image_width, 8), divideUp(info.image_height, 8));
    // Width 1001 with maxH 2 gives 63 MCUs per row, against 126 scaled columns.
    m_mcusPerRow = divideUp(info.image_width, 8 * m_maxH);
    m_mcuRows = divideUp(info.image_height, 8 * m_maxV);
    for (int c = 0; c < n; ++c) {
        const jpeg_component_info &comp = info.comp_info[c];
        const JQUANT_TBL *quant = comp.quant_tbl_no >= 0 && comp.quant_tbl_no < NUM_QUANT_TBLS
            ? info.quant_tbl_ptrs[comp.quant_tbl_no]
            : nullptr;
        if (!quant)
            return false;
        const int h = grey ? 1 : comp.h_samp_factor, v = grey ? 1 : comp.v_samp_factor;
        // Blocks per block row for the whole picture: 63 MCUs with h = 2 gives 126.
        m_components.push_back({h, v, quant->quantval[0], comp.dc_tbl_no, comp.ac_tbl_no, m_mcusPerRow * h});
        for (int i = 0; i < h * v; ++i)
            m_blockComponent.push_back(c);
    }
    // libjpeg's limit for an interleaved MCU.
    return m_blockComponent.size() <= 10;
}

bool LvJpegDcScan::readTables(const jpeg_decompress_struct &info)
{
    for (const Component &c : m_components) {
        // DC tables are stored at slots 0 to 3 and AC tables at 4 to 7, so an index outside
        // libjpeg's range would leave those slots.
        if (c.dcTable < 0 || c.dcTable >= NUM_HUFF_TBLS || c.acTable < 0 || c.acTable >= NUM_HUFF_TBLS)
            return false;
        const JHUFF_TBL *dc = info.dc_huff_tbl_ptrs[c.dcTable];
        const JHUFF_TBL *ac = info.ac_huff_tbl_ptrs[c.acTable];
        // A table that several components share is built again for each component.
        if (!dc || !ac || !m_tables[c.dcTable].build(LvJpegHuffman::Dc, dc->bits, dc->huffval)
            || !m_tables[4 + c.acTable].build(LvJpegHuffman::Ac, ac->bits, ac->huffval))
            return false;
    }
    return true;
}
