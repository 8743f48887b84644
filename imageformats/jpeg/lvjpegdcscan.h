#pragma once

#include <QSize>
#include <QtGlobal>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "lvjpeghuffman.h"

// The layout of a sequential Huffman JPEG's single scan as a decoder that
// keeps only each block's DC value needs it: 8-bit samples, one or three
// components (grey or YCbCr) with sampling factors of 1 or 2, all in one
// scan. At DCT scale 1/8 each block is one pixel, so the picture at that
// scale follows from the DC values alone.
class LvJpegDcScan
{
public:
    struct Component
    {
        int h; // sampling factors, 1 for the only component of a grey scan
        int v;
        int quant0; // the DC quantisation step
        int dcTable;
        int acTable;
        int blocksWide; // blocks a row of MCUs holds of this component per block row
    };

    LvJpegDcScan() = default;
    // From a decoder that has read the header up to the scan. Invalid for
    // anything else (progressive, arithmetic, 12-bit, CMYK, several scans,
    // other sampling factors, missing tables).
    explicit LvJpegDcScan(const jpeg_decompress_struct &info);

    bool isValid() const { return m_valid; }
    const std::vector<Component> &components() const { return m_components; }
    const LvJpegHuffman &dcTable(int i) const { return m_tables[i]; }
    const LvJpegHuffman &acTable(int i) const { return m_tables[4 + i]; }
    int mcusPerRow() const { return m_mcusPerRow; }
    int mcuRows() const { return m_mcuRows; }
    qint64 mcuCount() const { return qint64(m_mcusPerRow) * m_mcuRows; }
    // MCUs between restart markers, 0 without them.
    int restartInterval() const { return m_restartInterval; }
    int blocksPerMcu() const { return int(m_blockComponent.size()); }
    // The component of each block of an MCU, in the order they are coded.
    const std::vector<int> &blockComponents() const { return m_blockComponent; }
    // Pixel rows one row of MCUs gives at scale 1/8.
    int rowsPerMcuRow() const { return m_maxV; }
    int maxH() const { return m_maxH; }
    int maxV() const { return m_maxV; }
    // The picture at scale 1/8, as libjpeg sizes it.
    QSize scaledSize() const { return m_scaledSize; }

private:
    bool read(const jpeg_decompress_struct &info);
    bool readTables(const jpeg_decompress_struct &info);

    bool m_valid = false;
    std::vector<Component> m_components;
    std::vector<int> m_blockComponent;
    LvJpegHuffman m_tables[8];
    int m_mcusPerRow = 0;
    int m_mcuRows = 0;
    int m_restartInterval = 0;
    int m_maxH = 1;
    int m_maxV = 1;
    QSize m_scaledSize;
};
