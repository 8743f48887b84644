#pragma once

#include <QImage>

#include "qimagemill_p.h"

// Makes every image that create() builds big while it lives, so the
// row-block paths run on small pictures.
class BigStorage
{
public:
    BigStorage()
        : m_ordinary(QImageMillPrivate::ordinaryPixelLimit())
        , m_big(QImageMillPrivate::bigPixelLimit())
    {
        QImageMillPrivate::setPixelLimits(0, 0);
    }
    ~BigStorage() { QImageMillPrivate::setPixelLimits(m_ordinary, m_big); }

private:
    qint64 m_ordinary;
    qint64 m_big;
};

namespace MillTest {
// A copy of image in big storage (row blocks).
QImageMill toBig(const QImage &image);
// Whether both hold the same size, format and pixel bytes (row padding ignored).
bool samePixels(const QImageMill &a, const QImageMill &b);
// The pixels of any image as a plain image, for comparing with the toolkit.
QImage plain(const QImageMill &image);
// A test picture in any format, including 1-bit and palette formats.
QImage picture(int width, int height, QImage::Format format);
}
