#pragma once

#include <QtGlobal>
#include <emmintrin.h>

// Exact integer division of channel sums (at most 255 per summand) by a pixel
// count, without a division instruction per byte.
struct ExactDivider
{
    // Largest count whose sums still fit 16-bit lanes.
    static constexpr int MaxCount16 = 257;
    // Largest count for which divide32 is exact on sums of up to 255 * count.
    static constexpr int MaxCount32 = 4096;

    static quint16 reciprocal16(int n) { return n == 1 ? quint16(65535) : quint16(65536 / n); }

    // floor(x / n) per 16-bit lane, given m = reciprocal16(n): the estimate is
    // low by at most one and is corrected with the remainder.
    static __m128i divide16(__m128i x, __m128i n, __m128i m)
    {
        __m128i q = _mm_mulhi_epu16(x, m);
        const __m128i r = _mm_sub_epi16(x, _mm_mullo_epi16(q, n));
        const __m128i tooSmall = _mm_cmpgt_epi16(r, _mm_sub_epi16(n, _mm_set1_epi16(1)));
        return _mm_sub_epi16(q, tooSmall);
    }

    static quint64 reciprocal32(int n) { return (quint64(1) << 32) / quint64(n) + ((quint64(1) << 32) % quint64(n) ? 1 : 0); }
    static uint divide32(uint x, quint64 m) { return uint((quint64(x) * m) >> 32); }
};
