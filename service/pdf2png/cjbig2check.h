#pragma once

#include <QByteArray>

// Walks the segment headers of an embedded JBIG2 stream (and its globals) and
// tells whether the renderer's decoder would stay within memory bounds for it.
// The decoder sizes its bitmaps and tables from these headers alone: a few
// bytes can make it reserve gigabytes, or fill a code table for minutes with
// bits read past the end of the data.
class CJbig2Check
{
public:
    // Largest bitmap (page, region, collective pattern bitmap, halftone grid)
    // accepted, in pixels; at one bit a pixel 2^31 pixels are 256 MiB.
    static constexpr quint64 kMaxBitmapPixels = quint64(1) << 31;
    // Symbols one dictionary may add or export; a dense page has thousands.
    static constexpr quint32 kMaxSymbols = 1u << 20;

    // True when every segment in data stays within the bounds above. Data
    // that ends early is fine: the decoder stops there too.
    static bool withinBounds(const QByteArray &data);

private:
    class Reader;
    static bool segmentWithinBounds(quint32 type, const QByteArray &segment, quint64 *pageWidth, bool *striped);
    static bool regionWithinBounds(const QByteArray &segment, quint64 pageWidth, bool striped);
    static bool codeTableComplete(const QByteArray &segment);
};
