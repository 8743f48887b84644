#pragma once

#include <QtGlobal>
#include <cstdint>

// One Huffman table of a baseline JPEG scan, made for a decoder that keeps
// only the DC values. A lookahead of LookBits bits finds most DC codes at
// once: the code's length and the count of extra bits that follow, and where
// those fit too, the difference they make. For an AC
// table a lookahead of RunBits bits gives every whole symbol (code and extra
// bits) those bits hold, how far they move the coefficient index and whether
// the last ends the block, so that several AC symbols are skipped in one step;
// and the first symbol alone, for where the run would pass the block's end.
// Longer codes are found through the canonical code ranges.
class LvJpegHuffman
{
public:
    enum Kind { Dc, Ac };
    static constexpr int LookBits = 10;
    static constexpr int RunBits = 12;
    // How far an end of block moves the coefficient index: past the last one.
    static constexpr int EndOfBlock = 64;

    LvJpegHuffman() = default;
    // counts[l] codes of length l (l = 1..16), then their symbols in order.
    // False for a table a decoder must refuse: more than 256 codes, codes
    // that overflow their length, or a DC symbol above 15.
    bool build(Kind kind, const quint8 counts[17], const quint8 *symbols);
    bool isValid() const { return m_valid; }

    // DC lookahead entry for the next LookBits bits: bits 0-4 the bits to
    // drop; with bit 5 those are the extra bits too and bits 16-31 hold the
    // difference, else bits 8-11 count the extra bits. 0: decode() instead.
    quint32 look(quint64 bits) const { return m_look[bits >> (64 - LookBits)]; }
    // AC lookahead entry for the next RunBits bits: bits 0-7 the bits the
    // whole symbols take, 8-15 their index step (the end of block left out),
    // bit 16 whether the last ends the block; bits 17-21 and 22-28 the bits
    // and index step of the first symbol alone. 0: decode() instead.
    quint32 run(quint64 bits) const { return m_run[bits >> (64 - RunBits)]; }
    // The symbol whose code starts the bits (MSB first), and its length; -1
    // when no code matches.
    int decode(quint64 bits, int *length) const;

private:
    quint32 runEntry(quint32 index) const;

    quint32 m_look[1 << LookBits] = {};
    quint32 m_run[1 << RunBits] = {};
    qint32 m_maxCode[17] = {};
    qint32 m_offset[17] = {};
    quint8 m_symbols[256] = {};
    bool m_valid = false;
};
