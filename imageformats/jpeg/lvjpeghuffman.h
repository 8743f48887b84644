#pragma once

#include <QtGlobal>
#include <cstdint>

// One Huffman table of a baseline JPEG scan, made for a decoder that keeps
// only the DC values. A lookahead of LookBits bits finds most codes at once:
// for a DC table the code's length and the count of extra bits that follow,
// for an AC table the code and its extra bits together and how far the
// coefficient index moves, so that an AC symbol is skipped in one step.
// Longer codes are found through the canonical code ranges.
class LvJpegHuffman
{
public:
    enum Kind { Dc, Ac };
    static constexpr int LookBits = 10;
    // How far an end of block moves the coefficient index: past the last one.
    static constexpr int EndOfBlock = 64;

    LvJpegHuffman() = default;
    // counts[l] codes of length l (l = 1..16), then their symbols in order.
    // False for a table a decoder must refuse: more than 256 codes, codes
    // that overflow their length, or a DC symbol above 15.
    bool build(Kind kind, const quint8 counts[17], const quint8 *symbols);
    bool isValid() const { return m_valid; }

    // Lookahead entry for the next LookBits bits: low byte the bits to drop,
    // high byte the extra-bit count (DC) or the index step (AC); 0: no code
    // this short, decode() instead.
    quint16 look(quint64 bits) const { return m_look[bits >> (64 - LookBits)]; }
    // The symbol whose code starts the bits (MSB first), and its length; -1
    // when no code matches.
    int decode(quint64 bits, int *length) const;

private:
    quint16 m_look[1 << LookBits] = {};
    qint32 m_maxCode[17] = {};
    qint32 m_offset[17] = {};
    quint8 m_symbols[256] = {};
    bool m_valid = false;
};
