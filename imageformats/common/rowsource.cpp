/*
 * Gives a writer its picture's rows. take() decides once whether the rows come from the picture
 * itself, through its mill when there is one, or from a single converted copy, and row() and
 * rowFromBottom() follow that choice.
 */
#include "rowsource.h"

#include "formattarget.h"

RowSource::RowSource(const QImage &image)
    : m_image(&image)
    , m_mill(QImageMill::getQimageMill(const_cast<QImage *>(&image)))
{
}

bool RowSource::take(const QVector<QImage::Format> &formats, QImage::Format fallback)
{
    // A listed format is used as it is. m_converted stays null, so isConverted() stays false.
    if (formats.contains(m_image->format()))
        return true;
    if (m_mill && m_mill->isBigImage())
        return false;
    m_converted = m_image->convertToFormat(fallback);
    // The picture's CMYK transform reads rows as the picture holds them; the
    // rows handed out are now another layout.
    if (saveAsCmyk())
        m_mill->rePrepareSaveCmyk(fallback);
    return true;
}

const uchar *RowSource::row(int y) const
{
    // A converted copy is read with plain constScanLine. Only the picture's own rows go through
    // the mill helper.
    return isConverted() ? m_converted.constScanLine(y) : image_constScanLine(m_mill, m_image, y);
}

const uchar *RowSource::rowFromBottom(int y) const
{
    return isConverted() ? m_converted.constScanLine(y) : image_constScanLine_reverse(m_mill, m_image, y);
}

const uchar *RowSource::picked(const uchar *pixels, int pixelBytes, std::initializer_list<int> channels)
{
    const int count = int(channels.size());
    uchar *out = line(m_picked, count, width());
    // Example: picked(p, 4, {2,1,0}) with width 2 writes bytes p[2],p[1],p[0],p[6],p[5],p[4].
    for (int x = 0; x < width(); ++x, pixels += pixelBytes) {
        for (int channel : channels)
            *out++ = pixels[channel];
    }
    return m_picked.data();
}

const uchar *RowSource::expanded(const uchar *indexes, const QVector<QRgb> &table)
{
    QRgb *out = reinterpret_cast<QRgb *>(line(m_expanded, 4, width()));
    // Example: with a four-entry table, index 5 becomes 0xFF000000.
    for (int x = 0; x < width(); ++x)
        out[x] = indexes[x] < table.size() ? table[indexes[x]] : 0xFF000000u;
    return m_expanded.data();
}

const uchar *RowSource::unpremultiplied(const uchar *pixels)
{
    const QRgb *in = reinterpret_cast<const QRgb *>(pixels);
    QRgb *out = reinterpret_cast<QRgb *>(line(m_straight, 4, width()));
    for (int x = 0; x < width(); ++x)
        out[x] = qUnpremultiply(in[x]);
    return m_straight.data();
}

const uchar *RowSource::cmyk(const uchar *bgr, const uchar *stored, Ink ink)
{
    uchar *out = line(m_cmyk, 4, width());
    // The naive result fills out first, so without a stored row it is what comes back. With a
    // stored row, the transform writes into out.
    naiveBgrToCmyk(out, bgr, width());
    const uint pixels = uint(width());
    if (stored)
        m_mill->doCmykTransform(stored, out, pixels, 1, pixels * 4, pixels * 4);
    // Adobe CMYK is stored inverted, which readers expect beside the Adobe marker.
    if (ink == Ink::Inverted) {
        // Example: C=0 becomes 255 and K=255 becomes 0.
        for (uint i = 0; i < pixels * 4; ++i)
            out[i] = uchar(255 - out[i]);
    }
    return out;
}

uchar *RowSource::line(std::vector<uchar> &buffer, int bytesPerPixel, int width)
{
    // The size_t product keeps width times bytes from overflowing int. Because resize keeps
    // capacity, repeated rows of one width do not reallocate.
    buffer.resize(size_t(width) * size_t(bytesPerPixel));
    return buffer.data();
}
