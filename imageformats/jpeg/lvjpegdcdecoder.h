#pragma once

#include <QtGlobal>
#include <functional>
#include <vector>

#include "lvjpegdcscan.h"

// Decodes a scan's entropy-coded data MCU by MCU, keeping only each block's
// DC difference: the AC symbols are read and skipped. It may start at any
// byte (not inside a stuffed FF 00), as if an MCU began there, which is how a
// second decoder starts mid-data. With restart markers it starts right after
// one (or at the data's start) and checks each interval's marker; elsewhere
// the data ends at the first marker, and a file that ends counts as one.
// Threading: one thread at a time uses a decoder.
class LvJpegDcDecoder
{
public:
    // Reads up to size bytes at offset; fewer at the end of the file.
    using ReadAt = std::function<qint64(qint64 offset, char *to, qint64 size)>;
    enum Result {
        Decoded,
        Ended, // the MCU needed bits past the end of the data
        Corrupt // a bit pattern no code of the table has
    };

    // restartsBefore: the restart markers before from, when the scan has them.
    LvJpegDcDecoder(const LvJpegDcScan &scan, ReadAt read, qint64 from, qint64 restartsBefore = 0);
    LvJpegDcDecoder(const LvJpegDcDecoder &) = delete;
    LvJpegDcDecoder &operator=(const LvJpegDcDecoder &) = delete;

    // The DC differences of the next MCU's blocks, in coding order. After a
    // restart marker the differences are from 0: restarted() says so.
    Result decodeMcu(int *differences);
    bool restarted() const { return m_restarted; }
    // Where a decoder stops before the data ends: whether an interval that
    // ends here ends as it should (its restart marker next, in turn).
    bool stopsCleanly();
    // Where the next bit to be decoded lies: its byte's file offset times 8
    // plus its index in the byte. Two decoders at the same position are in step.
    qint64 position() const;
    // The file offset of the marker that ends the data, once reached; else -1.
    qint64 endOffset() const { return m_endAt; }

private:
    bool restart();
    bool decodeBlock(const LvJpegHuffman &dc, const LvJpegHuffman &ac, int *difference);
    int slowSymbol(const LvJpegHuffman &table);
    void drop(int bits)
    {
        m_bits <<= bits;
        m_count -= bits;
    }
    void need()
    {
        if (m_count < 32)
            refill();
    }
    void refill();
    bool ensure(size_t bytes);
    int nextUnit(qint64 *offset);
    void append(int byte, qint64 offset);
    void startRun(qint64 offset)
    {
        m_runUnit[m_runs & 7] = m_units;
        m_runAt[m_runs & 7] = offset;
        ++m_runs;
    }
    bool overran() const { return m_units * 8 - m_count > (m_units - m_padUnits) * 8; }

    const LvJpegDcScan &m_scan;
    ReadAt m_read;
    std::vector<const LvJpegHuffman *> m_dc;
    std::vector<const LvJpegHuffman *> m_ac;
    std::vector<unsigned char> m_chunk;
    qint64 m_base; // file offset of m_chunk[0]
    size_t m_at = 0;
    size_t m_size = 0;
    bool m_fileEnded = false;
    qint64 m_endAt = -1;
    // The marker that ended the data (-1: the file's end) and the offset after it.
    int m_marker = -1;
    qint64 m_afterMarker = -1;
    qint64 m_restarts;
    int m_sinceRestart = 0;
    bool m_restarted = false;
    // Bits not yet decoded, most significant first.
    quint64 m_bits = 0;
    int m_count = 0;
    // Bytes of data loaded so far (a stuffed FF 00 is one) and how many zero
    // bytes were made up past the end; the last eight runs of bytes loaded
    // from consecutive file offsets: their first byte's number and offset.
    qint64 m_units = 0;
    qint64 m_padUnits = 0;
    qint64 m_runUnit[8] = {};
    qint64 m_runAt[8] = {};
    qint64 m_runs = 0;
};
