#pragma once

#include <QImage>

#include "qimagemill.h"

qint64 physicalMemoryBytes();
// Whether one picture (with its decoder's working memory) may take this many
// bytes here: three quarters of the machine's memory at most. A header can claim
// any size, and nothing is allocated for a claim this memory cannot hold.
bool fitsInMemory(qint64 bytes);

// Where a reading handler puts its rows: the extended image behind the
// reader's QImage (big images included) or the plain QImage itself.
class FormatTarget
{
public:
    explicit FormatTarget(QImage *image)
        : m_image(image)
        , m_mill(QImageMill::getQimageMill(image))
    {
    }

    // Makes the target an unshared image of that size and format.
    bool prepare(int width, int height, QImage::Format format)
    {
        const qint64 bytesPerLine = ((qint64(width) * QImage::toPixelFormat(format).bitsPerPixel() + 31) >> 5) << 2;
        if (width <= 0 || height <= 0 || !fitsInMemory(bytesPerLine * height))
            return false;
        if (m_mill) {
            if (m_mill->width() == width && m_mill->height() == height && m_mill->format() == format
                && m_mill->isDetached())
                return true;
            return QImageMill::create(*m_mill, width, height, format);
        }
        if (m_image->width() != width || m_image->height() != height || m_image->format() != format)
            *m_image = QImage(width, height, format);
        return !m_image->isNull();
    }

    // Replaces the target with a finished plain picture.
    void assign(const QImage &image)
    {
        if (m_mill)
            *m_mill = image;
        else
            *m_image = image;
    }

    // Null means stop: the user cancelled, or the row is outside the image.
    uchar *row(int y) { return image_scanLine(m_mill, m_image, y); }
    // A row again, without progress: for readers that revisit rows.
    uchar *rowAt(int y)
    {
        if (y < 0 || y >= m_image->height())
            return nullptr;
        return m_mill ? m_mill->scanLineEx(y) : m_image->scanLine(y);
    }
    QImageMill *mill() const { return m_mill; }
    QImage *image() const { return m_image; }

private:
    QImage *m_image;
    QImageMill *m_mill;
};

// Naive CMYK from BGR, the fallback when no colour profile is at hand.
inline void naiveBgrToCmyk(uchar *cmyk, const uchar *bgr, int count)
{
    for (int i = 0; i < count; ++i, bgr += 3, cmyk += 4) {
        const int c = 255 - bgr[2], m = 255 - bgr[1], y = 255 - bgr[0];
        const int k = qMin(c, qMin(m, y));
        cmyk[0] = uchar(c - k);
        cmyk[1] = uchar(m - k);
        cmyk[2] = uchar(y - k);
        cmyk[3] = uchar(k);
    }
}

inline void naiveCmykToBgr(uchar *bgr, const uchar *cmyk, int count)
{
    for (int i = 0; i < count; ++i, bgr += 3, cmyk += 4) {
        const int k = 255 - cmyk[3];
        bgr[0] = uchar((255 - cmyk[2]) * k / 255);
        bgr[1] = uchar((255 - cmyk[1]) * k / 255);
        bgr[2] = uchar((255 - cmyk[0]) * k / 255);
    }
}

// CMYK pixels to opaque BGRA through the library's CMYK profile.
inline void cmykRowToArgb(uchar *argb, uchar *cmyk, uchar *bgr, int count)
{
    naiveCmykToBgr(bgr, cmyk, count);
    QImageMill::CmykToBgr(bgr, cmyk, uint(count));
    for (int i = 0; i < count; ++i) {
        argb[4 * i] = bgr[3 * i];
        argb[4 * i + 1] = bgr[3 * i + 1];
        argb[4 * i + 2] = bgr[3 * i + 2];
        argb[4 * i + 3] = 0xFF;
    }
}

// Orientation of an EXIF block ("Exif\0\0" and a TIFF header), 0 when absent.
int exifOrientation(const uchar *data, int size);
// The same from a bare TIFF header and its first directory (a PNG eXIf chunk).
int tiffOrientation(const uchar *tiff, int length);

// The toolkit's transformation for an EXIF/TIFF orientation value.
inline int transformationForOrientation(int orientation)
{
    static const int map[9] = {0, 0, 1, 3, 2, 6, 4, 5, 7};
    return orientation >= 1 && orientation <= 8 ? map[orientation] : 0;
}
