#pragma once

#include <QImage>
#include <QVector>
#include <functional>
#include <memory>

class FormatTarget;

// The pixel data of a non-interlaced PNG of 8 or 16 bits a sample, decoded in
// one go: the IDAT chunks' bytes gathered, inflated in one call by libdeflate
// (two to three times zlib's speed), unfiltered and turned into the rows that
// libpng's read transforms in LvPngHandler give. Whatever this path does not
// read, and any fault in the data (zlib header, stream, length, Adler-32,
// filter type), is Unusable: libpng then reads the file again and decides as
// before, so damaged files fail or stop exactly as they did. One leniency of
// libdeflate's stays: the reserved length codes 286 and 287, which zlib
// refuses, read as length 258; such a stream shows when its Adler-32 holds.
// Threading: one object per decode, used by one thread.
class LvPngIdat
{
public:
    enum Result { Decoded, Unusable, Stopped };

    // The format rows of this layout read into here, or Format_Invalid when
    // this path does not read it (interlaced, fewer than 8 bits, a tRNS chunk
    // outside a palette, grey with alpha at 16 bits).
    static QImage::Format formatFor(int colourType, int bitDepth, bool interlaced, bool transparent);

    LvPngIdat(int width, int height, int colourType, int bitDepth);
    ~LvPngIdat();
    LvPngIdat(const LvPngIdat &) = delete;
    LvPngIdat &operator=(const LvPngIdat &) = delete;

    // Room for the compressed data: at most what the stored rows could take
    // with deflate's own overhead, and never more than sourceBytes (what the
    // file still holds). False when that and the stored rows pass 512 MiB or
    // do not fit in memory beside the picture.
    bool reserve(qint64 sourceBytes);
    // One IDAT chunk's data; false (and the data dropped) past the reserved room.
    bool append(const uchar *data, size_t size);
    // Whether all of these chunks and bytes were appended.
    bool holds(qint64 chunks, qint64 bytes) const { return !m_overflow && chunks == m_chunks && bytes == m_size; }
    // Fills target with a picture of formatFor's format (colours: an indexed
    // picture's table).
    Result decode(FormatTarget &target, QImage::Format format, const QVector<QRgb> &colours);

private:
    Result inflate(uchar *raw) const;
    Result decodeIntoOwnBuffer(FormatTarget &target, QImage::Format format, const QVector<QRgb> &colours,
                               qint64 stride);
    // Unfilters the stored rows into rowOut(y) (null: stop).
    Result unfilterRows(const uchar *raw, const std::function<uchar *(int)> &rowOut) const;
    uchar *inPlaceArea(FormatTarget &target) const;

    int m_width;
    int m_height;
    int m_colourType;
    int m_bitDepth;
    int m_pixelBytes;
    qint64 m_rowBytes;
    qint64 m_rawBytes;
    std::unique_ptr<uchar[]> m_data;
    qint64 m_capacity = 0;
    qint64 m_size = 0;
    qint64 m_chunks = 0;
    bool m_overflow = false;
};
