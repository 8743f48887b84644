/*
 * Copies a rectangle of an image into a new image of the same format, and fills any part of the
 * rectangle outside the source with the colour from getFillColorForRotate. A null rectangle copies
 * the whole image. 1-bit copies that do not start and end on byte boundaries move bit by bit, and
 * all others move whole bytes per row. Attributes are copied last, and every copy overload ends in
 * copyEx(QRect).
 */
#include <cstring>

#include "monobits.h"
#include "qimagemill_p.h"

// 32-bit images fill with 0 and report transparency. 1-bit and Indexed8 images use the first fully
// transparent table entry, or index 0 when there is none. All other formats get all ones. A 1-bit
// table whose entry 1 is transparent yields 0xFFFFFFFF.
uint getFillColorForRotate(const QImageMill &image, bool &transparent)
{
    transparent = false;
    const int depth = image.depth();
    if (depth == 32) {
        transparent = true;
        return 0;
    }
    if (depth != 1 && image.format() != QImage::Format_Indexed8)
        return 0xFFFFFFFF;
    int t = 0;
    const QVector<QRgb> table = image.colorTable();
    for (int i = 0; i < table.size(); ++i) {
        if (qAlpha(table[i]) == 0) {
            transparent = true;
            t = i;
            break;
        }
    }
    if (image.format() == QImage::Format_Indexed8)
        return uint(t);
    return t == 1 ? 0xFFFFFFFF : 0;
}

QImageMill QImageMill::copyEx(const QRect &rect) const
{
    if (isNull())
        return QImageMill();
    if (rect.isNull()) {
        QImageMill result;
        if (!create(result, width(), height(), format()))
            return QImageMill();
        // qMin keeps each row copy inside the shorter of the two row lengths.
        const size_t bytes = size_t(qMin(bytesPerLine(), result.bytesPerLine()));
        for (int y = 0; y < height(); ++y)
            memcpy(result.scanLineEx(y), scanLineEx(y), bytes);
        QImageMillPrivate::copyAttributes(result, *this);
        return result;
    }

    int x = rect.x();
    int y = rect.y();
    const int w = rect.width();
    const int h = rect.height();
    if (w <= 0 || h <= 0)
        return QImageMill();
    QImageMill result;
    if (!create(result, w, h, format()))
        return result;

    int dx = 0;
    int dy = 0;
    if (x < 0 || y < 0 || x + w > width() || y + h > height()) {
        bool transparent;
        result.fill(getFillColorForRotate(*this, transparent));
        if (x < 0) {
            dx = -x;
            x = 0;
        }
        if (y < 0) {
            dy = -y;
            y = 0;
        }
    }

    // Example: width 100, rect x -10 and w 50 give dx 10, x 0 and 40 pixels. A rect that starts
    // past the right edge copies nothing.
    const int pixels = width() >= x ? qMin(width() - x, qMax(0, w - dx)) : 0;
    const int lines = height() >= y ? qMin(height() - y, qMax(0, h - dy)) : 0;
    const int depth = this->depth();
    // Bits move one at a time when an offset or the pixel count is not a multiple of 8, e.g. x =
    // 3.
    if (depth == 1 && ((dx | pixels | x) & 7)) {
        const bool lsb = format() == QImage::Format_MonoLSB;
        for (int l = 0; l < lines; ++l) {
            const uchar *in = scanLineEx(y + l);
            uchar *out = result.scanLineEx(dy + l);
            for (int p = 0; p < pixels; ++p)
                putMonoBit(out, dx + p, lsb, monoBit(in, x + p, lsb));
        }
    } else {
        const size_t bytes = size_t(qint64(pixels) * depth / 8);
        const qint64 from = qint64(x) * depth / 8;
        const qint64 to = qint64(dx) * depth / 8;
        for (int l = 0; l < lines; ++l)
            memcpy(result.scanLineEx(dy + l) + to, scanLineEx(y + l) + from, bytes);
    }
    QImageMillPrivate::copyAttributes(result, *this);
    return result;
}

QImageMill QImageMill::copyEx(int x, int y, int w, int h) const
{
    return copyEx(QRect(x, y, w, h));
}

QImageMill QImageMill::copy(const QRect &rect) const
{
    return copyEx(rect);
}

QImageMill QImageMill::copy(int x, int y, int w, int h) const
{
    return copyEx(QRect(x, y, w, h));
}
