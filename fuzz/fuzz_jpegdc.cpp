// The DC decoder of the reduced JPEG read, one decoder and two. The input is a
// JPEG file; libjpeg reads its header. Checked: the split at the data's middle
// and at a byte the input picks (or, with restart markers, at the interval
// past the middle) gives what one decoder gives (success, every row once, the
// same values), and where one decoder gets through the data without libjpeg
// warning, its DC values are libjpeg's.

#include <QByteArray>
#include <QVector>
#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lvjpegdcscan.h"
#include "lvjpegdcsplit.h"
#include "lvjpegerrors.h"
#include "lvjpegrestartentry.h"

namespace {

// Pictures with more blocks are skipped: their planes would not fit the limits.
const qint64 MaxBlocks = 1 << 22;

struct Header
{
    jpeg_decompress_struct info;
    LvJpegErrors errors;
    qint64 dataStart = -1;
    Header() { memset(&info, 0, sizeof info); }
    ~Header() { jpeg_destroy_decompress(&info); }
};

bool readHeader(Header &h, const QByteArray &file)
{
    h.errors.install(reinterpret_cast<j_common_ptr>(&h.info));
    if (setjmp(h.errors.jump))
        return false;
    jpeg_create_decompress(&h.info);
    jpeg_mem_src(&h.info, reinterpret_cast<const unsigned char *>(file.constData()), (unsigned long)file.size());
    jpeg_read_header(&h.info, TRUE);
    h.dataStart = file.size() - qint64(h.info.src->bytes_in_buffer);
    return true;
}

struct Result
{
    bool ok = false;
    QVector<QVector<qint16>> planes;
    QVector<int> rowsSeen;
};

// Our decoder's values of every real block, alone (splitAt < 0) or split.
Result ours(const QByteArray &file, const Header &h, const LvJpegDcScan &scan, qint64 splitAt)
{
    Result r;
    r.rowsSeen.fill(0, scan.mcuRows());
    QVector<int> wide, high;
    for (int c = 0; c < h.info.num_components; ++c) {
        wide << int(h.info.comp_info[c].width_in_blocks);
        high << int(h.info.comp_info[c].height_in_blocks);
        r.planes << QVector<qint16>(wide[c] * high[c], 0);
    }
    const LvJpegDcTrack::RowSink sink = [&](int mcuRow, const std::vector<qint16> *rows) {
        ++r.rowsSeen[mcuRow];
        for (int c = 0; c < r.planes.size(); ++c) {
            const LvJpegDcScan::Component &comp = scan.components()[size_t(c)];
            for (int y = 0; y < comp.v && mcuRow * comp.v + y < high[c]; ++y) {
                for (int x = 0; x < wide[c]; ++x)
                    r.planes[c][(mcuRow * comp.v + y) * wide[c] + x] = rows[c][size_t(y * comp.blocksWide + x)];
            }
        }
        return true;
    };
    const auto read = [&file](qint64 offset, char *to, qint64 size) -> qint64 {
        if (offset < 0 || offset >= file.size())
            return 0;
        const qint64 n = std::min<qint64>(size, file.size() - offset);
        memcpy(to, file.constData() + offset, size_t(n));
        return n;
    };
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
    return r;
}

void compareWithLibjpeg(const QByteArray &file, const Result &alone)
{
    Header h;
    if (!readHeader(h, file) || setjmp(h.errors.jump))
        return;
    jvirt_barray_ptr *arrays = jpeg_read_coefficients(&h.info);
    if (h.info.err->num_warnings)
        return;
    for (int c = 0; c < h.info.num_components; ++c) {
        const jpeg_component_info &comp = h.info.comp_info[c];
        for (JDIMENSION y = 0; y < comp.height_in_blocks; ++y) {
            JBLOCKARRAY row =
                (*h.info.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&h.info), arrays[c], y, 1, FALSE);
            for (JDIMENSION x = 0; x < comp.width_in_blocks; ++x) {
                if (row[0][x][0] != alone.planes[c][int(y * comp.width_in_blocks + x)])
                    abort();
            }
        }
    }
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
    if (alone.ok)
        compareWithLibjpeg(file, alone);
    return 0;
}
