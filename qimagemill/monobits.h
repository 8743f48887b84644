#pragma once

#include <QtGlobal>

// Pixel x of a 1-bit row, in the bit order of its format (most significant
// bit first for Format_Mono, least significant first for Format_MonoLSB).
inline bool monoBit(const uchar *row, int x, bool lsb)
{
    return lsb ? (row[x >> 3] >> (x & 7)) & 1 : (row[x >> 3] >> (7 - (x & 7))) & 1;
}

inline void setMonoBit(uchar *row, int x, bool lsb)
{
    row[x >> 3] |= lsb ? uchar(1 << (x & 7)) : uchar(0x80 >> (x & 7));
}

inline void putMonoBit(uchar *row, int x, bool lsb, bool on)
{
    const uchar mask = lsb ? uchar(1 << (x & 7)) : uchar(0x80 >> (x & 7));
    if (on)
        row[x >> 3] |= mask;
    else
        row[x >> 3] &= uchar(~mask);
}
