/*
 * Reads reference DC coefficients with libjpeg and gathers the rows a separate DC decoder
 * delivers, so tests can compare the two plane by plane. readHeader sets up a decompressor over an
 * in-memory file and records where the scan data starts. libjpegDc keeps coefficient 0 of each
 * real block. readFrom serves byte ranges to LvJpegDcSplit, and a Gather's sink writes each MCU
 * row into planes shaped like libjpeg's.
 */
#include "lvjpegdcfixture.h"

#include <algorithm>
#include <cstring>

namespace LvJpegDcFixture {

Header::Header()
{
    memset(&info, 0, sizeof info);
}

Header::~Header()
{
    jpeg_destroy_decompress(&info);
}

bool readHeader(Header &h, const QByteArray &file)
{
    h.errors.install(reinterpret_cast<j_common_ptr>(&h.info));
    // A libjpeg error jumps back here and returns false; this jump point is valid only while
    // readHeader runs.
    if (setjmp(h.errors.jump))
        return false;
    jpeg_create_decompress(&h.info);
    jpeg_mem_src(&h.info, reinterpret_cast<const unsigned char *>(file.constData()), (unsigned long)file.size());
    jpeg_read_header(&h.info, TRUE);
    // Subtracting the bytes the memory source still holds gives the data offset: a 5000-byte file
    // with 4400 left gives 600.
    h.dataStart = file.size() - qint64(h.info.src->bytes_in_buffer);
    return true;
}

DcPlanes libjpegDc(const QByteArray &file, bool *warned)
{
    Header h;
    // The second setjmp replaces readHeader's jump point, which ended with that call.
    if (!readHeader(h, file) || setjmp(h.errors.jump))
        return {};
    jvirt_barray_ptr *arrays = jpeg_read_coefficients(&h.info);
    if (warned)
        *warned = h.info.err->num_warnings > 0;
    DcPlanes planes(h.info.num_components);
    for (int c = 0; c < h.info.num_components; ++c) {
        const jpeg_component_info &comp = h.info.comp_info[c];
        for (JDIMENSION y = 0; y < comp.height_in_blocks; ++y) {
            JBLOCKARRAY row =
                (*h.info.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&h.info), arrays[c], y, 1, FALSE);
            for (JDIMENSION x = 0; x < comp.width_in_blocks; ++x)
                planes[c] << row[0][x][0];
        }
    }
    jpeg_finish_decompress(&h.info);
    return planes;
}

LvJpegDcSplit::ReadAt readFrom(const QByteArray &file)
{
    return [file](qint64 offset, char *to, qint64 size) -> qint64 {
        // Out-of-file offsets read nothing; a range past the end is cut short: 100 bytes, offset
        // 90, size 20 copies 10.
        if (offset < 0 || offset >= file.size())
            return 0;
        const qint64 n = qMin<qint64>(size, file.size() - offset);
        memcpy(to, file.constData() + offset, size_t(n));
        return n;
    };
}

Gather::Gather(const LvJpegDcScan &s, const jpeg_decompress_struct &info)
    : scan(s)
{
    for (int c = 0; c < info.num_components; ++c) {
        wide << int(info.comp_info[c].width_in_blocks);
        high << int(info.comp_info[c].height_in_blocks);
        planes << QVector<qint16>(wide[c] * high[c], 0);
    }
    rowsSeen.fill(0, s.mcuRows());
}

LvJpegDcTrack::RowSink Gather::sink()
{
    // Captures this, so the Gather must outlive the decoder's use of the sink.
    return [this](int mcuRow, const std::vector<qint16> *rows) {
        ++rowsSeen[mcuRow];
        for (int c = 0; c < planes.size(); ++c) {
            const LvJpegDcScan::Component &comp = scan.components()[size_t(c)];
            for (int y = 0; y < comp.v; ++y) {
                // An MCU row spans comp.v block rows: with v 2, MCU row 3 covers block rows 6 and
                // 7; rows past high are padding and skipped.
                const int row = mcuRow * comp.v + y;
                for (int x = 0; row < high[c] && x < wide[c]; ++x)
                    planes[c][row * wide[c] + x] = rows[c][size_t(y * comp.blocksWide + x)];
            }
        }
        return true;
    };
}

bool Gather::eachRowOnce() const
{
    // True for an empty range, as all_of holds on no rows.
    return std::all_of(rowsSeen.begin(), rowsSeen.end(), [](int n) { return n == 1; });
}

} // namespace LvJpegDcFixture
