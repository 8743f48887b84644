#include "lvjpeghuffman.h"

#include <cstring>

namespace {

// How an AC symbol moves the coefficient index: a value skips its run of
// zeros and itself, 0xF0 sixteen zeros, any other symbol without a value ends
// the block.
int acStep(int symbol)
{
    const int run = symbol >> 4, size = symbol & 15;
    if (size)
        return run + 1;
    return run == 15 ? 16 : LvJpegHuffman::EndOfBlock;
}

// A DC code of length bits and its size symbol, followed by the bits of
// rest (the LookBits - length bits after the code).
quint32 dcEntry(int length, int size, int rest)
{
    const int spare = LvJpegHuffman::LookBits - length;
    if (size > spare)
        return quint32(length) | quint32(size) << 8;
    int difference = 0;
    if (size) {
        const int value = (rest >> (spare - size)) & ((1 << size) - 1);
        difference = value < (1 << (size - 1)) ? value - (1 << size) + 1 : value;
    }
    return quint32(length + size) | 32u | quint32(quint16(difference)) << 16;
}

} // namespace

bool LvJpegHuffman::build(Kind kind, const quint8 counts[17], const quint8 *symbols)
{
    m_valid = false;
    memset(m_look, 0, sizeof m_look);
    memset(m_run, 0, sizeof m_run);
    int total = 0;
    for (int l = 1; l <= 16; ++l)
        total += counts[l];
    if (total > 256)
        return false;
    memcpy(m_symbols, symbols, size_t(total));
    qint32 code = 0;
    int k = 0;
    for (int l = 1; l <= 16; ++l) {
        m_offset[l] = k - code;
        for (int i = 0; i < counts[l]; ++i, ++k, ++code) {
            const int symbol = m_symbols[k];
            // Codes must fit their length, and the next code too, as the
            // standard's own decoders require.
            if ((kind == Dc && symbol > 15) || code + 1 >= (1 << l))
                return false;
            for (int j = 0; kind == Dc && l <= LookBits && j < 1 << (LookBits - l); ++j)
                m_look[(code << (LookBits - l)) + j] = dcEntry(l, symbol, j);
        }
        m_maxCode[l] = counts[l] ? code - 1 : -1;
        code <<= 1;
    }
    for (quint32 i = 0; kind == Ac && i < (1u << RunBits); ++i)
        m_run[i] = runEntry(i);
    m_valid = true;
    return true;
}

quint32 LvJpegHuffman::runEntry(quint32 index) const
{
    quint32 entry = 0;
    int used = 0, step = 0;
    for (int n = 0; used < RunBits; ++n) {
        int length = 0;
        const int symbol = decode(quint64(index) << (64 - RunBits + used), &length);
        const int bits = length + (symbol & 15);
        if (symbol < 0 || used + bits > RunBits)
            break;
        const int move = acStep(symbol);
        if (n == 0)
            entry |= quint32(bits) << 17 | quint32(move) << 22;
        // A step past the last coefficient is left to the single symbol.
        if (move != EndOfBlock && step + move > 63)
            break;
        used += bits;
        if (move == EndOfBlock)
            return entry | quint32(used) | quint32(step) << 8 | 1u << 16;
        step += move;
    }
    return entry | quint32(used) | quint32(step) << 8;
}

int LvJpegHuffman::decode(quint64 bits, int *length) const
{
    for (int l = 1; l <= 16; ++l) {
        const qint32 code = qint32(bits >> (64 - l));
        if (code <= m_maxCode[l]) {
            *length = l;
            return m_symbols[code + m_offset[l]];
        }
    }
    return -1;
}
