#pragma once

#include <QImage>
#include <QVector>
#include <initializer_list>
#include <vector>

#include "qimagemill.h"

// The rows of a picture being written, in the layout its encoder takes. A
// writer names the formats it takes as they are; a picture in another one is
// converted once, except a big one, which is never copied whole. Each layout
// step writes to a line of its own, valid until that step's next call.
class RowSource
{
public:
    enum class Ink { Plain, Inverted };

    explicit RowSource(const QImage &image);

    // False for a big picture in a format not taken. A picture saved as CMYK
    // that is converted gets its CMYK transform made for the rows handed out.
    bool take(const QVector<QImage::Format> &formats, QImage::Format fallback);
    // The format of the rows handed out.
    QImage::Format format() const { return m_converted.isNull() ? m_image->format() : m_converted.format(); }
    bool isConverted() const { return !m_converted.isNull(); }
    bool saveAsCmyk() const { return m_mill && m_mill->getSaveAsCmyk(); }
    int width() const { return m_image->width(); }
    int height() const { return m_image->height(); }

    // Null means stop: the user cancelled. Bottom-up writers count progress from the last row.
    const uchar *row(int y) const;
    const uchar *rowFromBottom(int y) const;

    // The channels picked, in that order, from each pixel of pixelBytes bytes.
    const uchar *picked(const uchar *pixels, int pixelBytes, std::initializer_list<int> channels);
    // Palette indexes as 32-bit pixels; an index past the table is opaque black.
    const uchar *expanded(const uchar *indexes, const QVector<QRgb> &table);
    const uchar *unpremultiplied(const uchar *pixels);
    // CMYK from BGR: naive, then through the picture's CMYK transform from
    // the row as handed out (row()) when one is given.
    const uchar *cmyk(const uchar *bgr, const uchar *stored, Ink ink);

private:
    static uchar *line(std::vector<uchar> &buffer, int bytesPerPixel, int width);

    const QImage *m_image;
    QImageMill *m_mill;
    QImage m_converted;
    std::vector<uchar> m_picked;
    std::vector<uchar> m_expanded;
    std::vector<uchar> m_straight;
    std::vector<uchar> m_cmyk;
};
