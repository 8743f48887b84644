#include "lvjpegdcdecoder.h"

#include <cstring>

namespace {

const size_t ChunkBytes = 1 << 18;
const size_t MaxFill = 1024;
const size_t FirstRead = 4096;

quint64 bigEndian64(const unsigned char *p)
{
    quint64 v;
    memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

// Whether any of the eight bytes is 0xFF.
bool hasFF(quint64 word)
{
    const quint64 x = ~word;
    return ((x - 0x0101010101010101ULL) & ~x & 0x8080808080808080ULL) != 0;
}

// A value of size bits as the standard extends it to a signed difference.
int extend(quint64 value, int size)
{
    const int v = int(value);
    return v < (1 << (size - 1)) ? v - (1 << size) + 1 : v;
}

} // namespace

LvJpegDcDecoder::LvJpegDcDecoder(const LvJpegDcScan &scan, ReadAt read, qint64 from, qint64 restartsBefore)
    : m_scan(scan)
    , m_read(std::move(read))
    , m_chunk(FirstRead)
    , m_base(from)
    , m_restarts(restartsBefore)
{
    for (int c : scan.blockComponents()) {
        m_dc.push_back(&scan.dcTable(scan.components()[size_t(c)].dcTable));
        m_ac.push_back(&scan.acTable(scan.components()[size_t(c)].acTable));
    }
    refill();
}

LvJpegDcDecoder::Result LvJpegDcDecoder::decodeMcu(int *differences)
{
    const int interval = m_scan.restartInterval();
    m_restarted = interval > 0 && m_sinceRestart == interval;
    if (m_restarted && !restart())
        return Corrupt;
    ++m_sinceRestart;
    const size_t blocks = m_dc.size();
    for (size_t b = 0; b < blocks; ++b) {
        if (!decodeBlock(*m_dc[b], *m_ac[b], differences + b))
            return Corrupt;
    }
    return overran() ? Ended : Decoded;
}

bool LvJpegDcDecoder::decodeBlock(const LvJpegHuffman &dc, const LvJpegHuffman &ac, int *difference)
{
    need();
    int size;
    const quint32 e = dc.look(m_bits);
    if (e & 32) {
        drop(int(e & 31));
        *difference = qint16(e >> 16);
        size = 0;
    } else if (e) {
        drop(int(e & 31));
        size = int(e >> 8);
    } else {
        size = slowSymbol(dc);
        if (size < 0)
            return false;
    }
    if (size) {
        *difference = extend(m_bits >> (64 - size), size);
        drop(size);
    } else if (!(e & 32)) {
        *difference = 0;
    }
    for (int k = 1; k < 64;) {
        need();
        const quint32 e = ac.run(m_bits);
        const int used = int(e & 0xFF), step = int((e >> 8) & 0xFF);
        if (used && k + step < 64) {
            drop(used);
            k += step;
            if (e & 0x10000)
                break;
            continue;
        }
        if (e) {
            drop(int((e >> 17) & 31));
            k += int((e >> 22) & 127);
            continue;
        }
        const int symbol = slowSymbol(ac);
        if (symbol < 0)
            return false;
        const int run = symbol >> 4, extra = symbol & 15;
        drop(extra);
        k += extra ? run + 1 : run == 15 ? 16 : LvJpegHuffman::EndOfBlock;
    }
    return true;
}

// A code longer than the lookahead (or none): dropped, its symbol returned.
int LvJpegDcDecoder::slowSymbol(const LvJpegHuffman &table)
{
    int length = 0;
    const int symbol = table.decode(m_bits, &length);
    if (symbol >= 0)
        drop(length);
    return symbol;
}

bool LvJpegDcDecoder::stopsCleanly()
{
    const int interval = m_scan.restartInterval();
    return interval == 0 || m_sinceRestart < interval || restart();
}

// An interval's end: only the padding of its last byte may be left before the
// marker, which must be the next restart marker in turn (libjpeg warns of
// anything else and resynchronises; that is left to it).
bool LvJpegDcDecoder::restart()
{
    if (m_endAt < 0)
        refill();
    const qint64 consumed = m_units * 8 - m_count, real = (m_units - m_padUnits) * 8;
    if (m_endAt < 0 || consumed > real || real - consumed >= 8 || m_marker != 0xD0 + int(m_restarts % 8))
        return false;
    ++m_restarts;
    m_sinceRestart = 0;
    m_at = size_t(m_afterMarker - m_base);
    m_endAt = -1;
    m_marker = -1;
    m_bits = 0;
    m_count = 0;
    m_padUnits = 0;
    refill();
    return true;
}

qint64 LvJpegDcDecoder::position() const
{
    const qint64 consumed = m_units * 8 - m_count, unit = consumed / 8;
    qint64 i = m_runs - 1;
    while (i > 0 && m_runUnit[i & 7] > unit)
        --i;
    return (m_runAt[i & 7] + unit - m_runUnit[i & 7]) * 8 + consumed % 8;
}

// Tops the bits up to at least 57: eight bytes at once while none is 0xFF.
void LvJpegDcDecoder::refill()
{
    while (m_count <= 56) {
        if (m_at + 8 <= m_size) {
            const quint64 word = bigEndian64(m_chunk.data() + m_at);
            if (!hasFF(word)) {
                const int n = (64 - m_count) >> 3;
                const int spare = 64 - m_count - 8 * n;
                m_bits |= (word >> m_count) & (~0ULL << spare);
                startRun(m_base + qint64(m_at));
                m_units += n;
                m_count += 8 * n;
                m_at += size_t(n);
                continue;
            }
        }
        qint64 offset = 0;
        const int byte = nextUnit(&offset);
        if (byte < 0) {
            ++m_padUnits;
            append(0, m_endAt);
        } else {
            append(byte, offset);
        }
    }
}

void LvJpegDcDecoder::append(int byte, qint64 offset)
{
    m_bits |= quint64(byte) << (56 - m_count);
    m_count += 8;
    startRun(offset);
    ++m_units;
}

// The next data byte and where it starts, a stuffed FF 00 (after any fill
// bytes) being one; -1 at a marker or the end of the file.
int LvJpegDcDecoder::nextUnit(qint64 *offset)
{
    if (m_endAt >= 0 || !ensure(1)) {
        if (m_endAt < 0)
            m_endAt = m_base + qint64(m_at);
        return -1;
    }
    *offset = m_base + qint64(m_at);
    const int byte = m_chunk[m_at];
    if (byte != 0xFF) {
        ++m_at;
        return byte;
    }
    // Fill bytes may stand before a marker; a run longer than any writer
    // makes ends the data.
    size_t after = 1;
    while (after < MaxFill && ensure(after + 1) && m_chunk[m_at + after] == 0xFF)
        ++after;
    if (m_at + after < m_size && m_chunk[m_at + after] == 0) {
        m_at += after + 1;
        return 0xFF;
    }
    m_endAt = *offset;
    if (m_at + after < m_size) {
        m_marker = m_chunk[m_at + after];
        m_afterMarker = m_base + qint64(m_at + after + 1);
    }
    return -1;
}

// At least bytes unread bytes in the chunk, unless the file ends first.
bool LvJpegDcDecoder::ensure(size_t bytes)
{
    while (m_size - m_at < bytes) {
        if (m_fileEnded)
            return false;
        memmove(m_chunk.data(), m_chunk.data() + m_at, m_size - m_at);
        m_base += qint64(m_at);
        m_size -= m_at;
        m_at = 0;
        // The chunk grows from a small first one: a decoder that starts on
        // damage and is soon given up reads little.
        if (m_chunk.size() < ChunkBytes && m_size >= m_chunk.size() / 2)
            m_chunk.resize(m_chunk.size() * 2);
        const qint64 got = m_read(m_base + qint64(m_size), reinterpret_cast<char *>(m_chunk.data() + m_size),
                                  qint64(m_chunk.size() - m_size));
        if (got <= 0)
            m_fileEnded = true;
        else
            m_size += size_t(got);
    }
    return true;
}
