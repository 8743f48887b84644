#pragma once

#include <QByteArray>
#include <QVector>

#include "lvjpegdcscan.h"
#include "lvjpegdcsplit.h"
#include "lvjpegerrors.h"

// What the checks of the DC decoder against libjpeg share. The decoder's own
// sources are built into each program that uses this.
namespace LvJpegDcFixture {

// Per component, its real blocks' DC values row after row.
using DcPlanes = QVector<QVector<qint16>>;

// A header read by libjpeg, what our decoder needs from it, and where the data starts.
struct Header
{
    jpeg_decompress_struct info;
    LvJpegErrors errors;
    qint64 dataStart = -1;
    Header();
    ~Header();
};

bool readHeader(Header &h, const QByteArray &file);

// libjpeg's DC values of every real block, none when it fails; warned: whether
// it warned while reading them.
DcPlanes libjpegDc(const QByteArray &file, bool *warned = nullptr);

LvJpegDcSplit::ReadAt readFrom(const QByteArray &file);

// Gathers rows of MCUs into planes of the real blocks (columns and rows past
// the picture's edge left out, as libjpeg's coefficient arrays have them).
struct Gather
{
    const LvJpegDcScan &scan;
    QVector<int> wide, high;
    DcPlanes planes;
    QVector<int> rowsSeen;
    Gather(const LvJpegDcScan &s, const jpeg_decompress_struct &info);
    LvJpegDcTrack::RowSink sink();
    bool eachRowOnce() const;
};

} // namespace LvJpegDcFixture
