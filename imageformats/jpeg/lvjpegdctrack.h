#pragma once

#include <QtGlobal>
#include <functional>
#include <vector>

#include "lvjpegdcscan.h"

// Turns a decoder's DC differences into DC values (each component's values
// are running sums of its differences) and gathers them a row of MCUs at a
// time, handing each complete row to a sink.
// Threading: one thread at a time uses a track.
class LvJpegDcTrack
{
public:
    // A row of MCUs: per component its blocks' DC values, v rows of
    // blocksWide each (as libjpeg keeps them: the low 16 bits). False stops.
    using RowSink = std::function<bool(int mcuRow, const std::vector<qint16> *planes)>;

    explicit LvJpegDcTrack(const LvJpegDcScan &scan);

    // From MCU index `index` on, with these predictions; rows from firstRow
    // on go to the sink, rows above it are only summed.
    void startAt(qint64 index, const int *predictions, RowSink sink, int firstRow);
    const int *predictions() const { return m_predictions; }
    qint64 index() const { return m_index; }
    // The next MCU's differences (from 0 after a restart marker); false when
    // the sink said stop.
    bool add(const int *differences, bool restarted = false);

private:
    const LvJpegDcScan &m_scan;
    std::vector<qint16> m_planes[3];
    // Per block of an MCU: its component, and its offset in the plane's first MCU.
    std::vector<int> m_component;
    std::vector<size_t> m_offset;
    RowSink m_sink;
    int m_firstRow = 0;
    qint64 m_index = 0;
    int m_column = 0;
    int m_predictions[3] = {};
};
