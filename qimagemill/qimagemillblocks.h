#pragma once

#include <QtGlobal>

// The rows of a big image: row y lives in block y / rowsPerBlock at byte
// (y % rowsPerBlock) * bytesPerLine.
struct QImageMillBlocks
{
    uchar **blocks = nullptr;
    int blockCount = 0;
    int rowsPerBlock = 0;
    int bytesPerLine = 0;

    uchar *row(int y) const
    {
        return blocks[y / rowsPerBlock] + qint64(y % rowsPerBlock) * bytesPerLine;
    }
};
