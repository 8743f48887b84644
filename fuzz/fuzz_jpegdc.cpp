// The DC decoder of the reduced JPEG read, one decoder and two. The input is a
// JPEG file; libjpeg reads its header. Checked: the split at the data's middle
// and at a byte the input picks (or, with restart markers, at the interval
// past the middle) gives what one decoder gives (success, every row once, the
// same values), and where one decoder gets through the data without libjpeg
// warning, its DC values are libjpeg's.

#include <QByteArray>
#include <QVector>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "lvjpegdcfixture.h"
#include "lvjpegrestartentry.h"

using namespace LvJpegDcFixture;

namespace {

// Pictures with more blocks are skipped: their planes would not fit the limits.
const qint64 MaxBlocks = 1 << 22;

struct Result
{
    bool ok = false;
    DcPlanes planes;
    QVector<int> rowsSeen;
};

// Our decoder's values of every real block, alone (splitAt < 0) or split.
Result ours(const QByteArray &file, const Header &h, const LvJpegDcScan &scan, qint64 splitAt)
{
    Result r;
    Gather gather(scan, h.info);
    const LvJpegDcTrack::RowSink sink = gather.sink();
    const LvJpegDcSplit::ReadAt read = readFrom(file);
    LvJpegDcSplit split(scan, read, h.dataStart);
    if (splitAt < 0) {
        r.ok = split.decodeAll(sink);
    } else if (scan.restartInterval() > 0) {
        const LvJpegRestartEntry::Layout layout{h.dataStart, scan.restartInterval(), scan.mcusPerRow(), scan.mcuRows()};
        const LvJpegRestartEntry entry = LvJpegRestartEntry::find(read, layout, splitAt);
        if (!entry.isValid())
            r.ok = split.decodeAll(sink);
        else
            r.ok = split.decodeFromRestart(entry.dataOffset(), entry.interval(), sink,
                                           LvJpegDcSplit::Lower{sink, entry.mcuRow(), entry.mcuRow()},
                                           LvJpegDcSplit::Report());
    } else {
        const auto lower = [&sink](int row) { return LvJpegDcSplit::Lower{sink, row + 1, row + 1}; };
        r.ok = split.decodeSplit(splitAt, sink, lower, LvJpegDcSplit::Report());
    }
    r.planes = gather.planes;
    r.rowsSeen = gather.rowsSeen;
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray file(reinterpret_cast<const char *>(bytes), int(size));
    Header h;
    if (!readHeader(h, file))
        return 0;
    const LvJpegDcScan scan(h.info);
    if (!scan.isValid() || scan.mcuCount() * scan.blocksPerMcu() > MaxBlocks)
        return 0;
    const Result alone = ours(file, h, scan, -1);
    const qint64 data = file.size() - h.dataStart;
    const qint64 picked = data > 0 ? h.dataStart + (bytes[size - 1] * 65537 + bytes[size / 2]) % data : 0;
    for (qint64 at : {h.dataStart + data / 2, picked}) {
        const Result split = ours(file, h, scan, at);
        if (split.ok != alone.ok)
            abort();
        if (alone.ok && (split.planes != alone.planes || split.rowsSeen != alone.rowsSeen))
            abort();
    }
    if (alone.ok && std::any_of(alone.rowsSeen.begin(), alone.rowsSeen.end(), [](int n) { return n != 1; }))
        abort();
    bool warned = false;
    const DcPlanes libjpeg = alone.ok ? libjpegDc(file, &warned) : DcPlanes();
    if (!libjpeg.isEmpty() && !warned && libjpeg != alone.planes)
        abort();
    return 0;
}
