/*
 * Turns DC differences into per-component DC values and hands them on one MCU row at a time. The
 * constructor lays out one MCU row of planes per component and maps each block of an MCU to its
 * plane, startAt seeds the index, column and predictions, and add sums each block's difference
 * into its component's prediction and stores it.
 */
#include "lvjpegdctrack.h"

LvJpegDcTrack::LvJpegDcTrack(const LvJpegDcScan &scan)
    : m_scan(scan)
{
    const auto &components = scan.components();
    for (size_t c = 0; c < components.size(); ++c) {
        const LvJpegDcScan::Component &comp = components[c];
        m_planes[c].assign(size_t(comp.blocksWide) * size_t(comp.v), 0);
        for (int y = 0; y < comp.v; ++y) {
            for (int x = 0; x < comp.h; ++x) {
                m_component.push_back(int(c));
                // Offset within the first MCU; add shifts it by column times h, so block x=1, y=0
                // with h=2 at column 3 lands at 1+6=7.
                m_offset.push_back(size_t(y) * size_t(comp.blocksWide) + size_t(x));
            }
        }
    }
}

void LvJpegDcTrack::startAt(qint64 index, const int *predictions, RowSink sink, int firstRow)
{
    m_index = index;
    // For example, index 250 with 100 MCUs per row starts at column 50.
    m_column = int(index % m_scan.mcusPerRow());
    for (size_t c = 0; c < m_scan.components().size(); ++c)
        m_predictions[c] = predictions[c];
    m_sink = std::move(sink);
    m_firstRow = firstRow;
}

bool LvJpegDcTrack::add(const int *differences, bool restarted)
{
    if (restarted) {
        for (int &p : m_predictions)
            p = 0;
    }
    const int row = int(m_index / m_scan.mcusPerRow());
    const bool kept = row >= m_firstRow;
    const size_t blocks = m_component.size();
    for (size_t b = 0; b < blocks; ++b) {
        const int c = m_component[b];
        // Wraps as libjpeg's sums do on absurd data, without overflowing.
        m_predictions[c] = int(unsigned(m_predictions[c]) + unsigned(differences[b]));
        if (kept) {
            const size_t h = size_t(m_scan.components()[size_t(c)].h);
            m_planes[c][m_offset[b] + size_t(m_column) * h] = qint16(m_predictions[c]);
        }
    }
    ++m_index;
    if (++m_column < m_scan.mcusPerRow())
        return true;
    m_column = 0;
    // Rows above firstRow, or a track without a sink, never stop decoding.
    return !kept || !m_sink || m_sink(row, m_planes);
}
