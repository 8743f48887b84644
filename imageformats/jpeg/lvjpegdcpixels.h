#pragma once

#include <QtGlobal>
#include <vector>

#include "lvjpegdcscan.h"
#include "lvjpegreducer.h"

// The picture at DCT scale 1/8 made from DC values, a row of MCUs at a time,
// fed to a reducer: each block is one pixel, (DC x step + 4) / 8 + 128 as
// libjpeg's 1x1 transform makes it, subsampled colour repeated, YCbCr turned
// to BGRA with libjpeg's fixed-point factors (grey stays one byte).
// Threading: one thread at a time uses it.
class LvJpegDcPixels
{
public:
    // Rows [firstRow, rowEnd) of the scaled picture go to the reducer, which
    // must have been made for rows from firstRow on.
    LvJpegDcPixels(const LvJpegDcScan &scan, LvJpegReducer *reducer, int firstRow, int rowEnd);

    void setRowEnd(int rowEnd) { m_rowEnd = qMin(rowEnd, m_scan.scaledSize().height()); }
    // False when the reducer could not write an output row (the caller stopped).
    bool addRow(int mcuRow, const std::vector<qint16> *planes);
    bool isStopped() const { return m_stopped; }
    // Scaled rows given to the reducer so far, counted from the top.
    int rowsDone() const { return m_done; }

private:
    void makeSamples(const std::vector<qint16> *planes, int sub);
    void makeLine(unsigned char *out) const;

    const LvJpegDcScan &m_scan;
    LvJpegReducer *m_reducer;
    int m_rowEnd;
    int m_done;
    bool m_stopped = false;
    // Per component: the samples of one block row, and which one each pixel takes.
    std::vector<unsigned char> m_samples[3];
    std::vector<int> m_columnOf[3];
};
