/*
 * Helpers for the QImageMill tests: a big-storage copy of a plain image, a comparison of pixel
 * bits only, a paintable QImage of any mill, and test pictures in any format.
 */
#include "millhelpers.h"

#include <cstring>

#include "lvtestfixture.h"

namespace MillTest {

QImageMill toBig(const QImage &image)
{
    // Zero pixel limits make create() choose row blocks; they are restored on return and the
    // result stays big.
    BigStorage big;
    QImageMill result;
    if (!QImageMill::create(result, image.width(), image.height(), image.format()))
        return result;
    // Copied row by row because block rows do not form one buffer.
    for (int y = 0; y < image.height(); ++y)
        memcpy(result.scanLineEx(y), image.constScanLine(y), size_t(image.bytesPerLine()));
    QImageMillPrivate::copyAttributes(result, QImageMill(image));
    return result;
}

bool samePixels(const QImageMill &a, const QImageMill &b)
{
    if (a.size() != b.size() || a.format() != b.format())
        return false;
    const int bits = a.width() * a.depth();
    const int bytes = bits / 8;
    const int rest = bits % 8;
    const bool lsb = a.format() == QImage::Format_MonoLSB;
    // Keeps only the pixel bits of the last partial byte. For Mono at width 10, bits = 10, bytes =
    // 1 and rest = 2, so the mask is 0xC0, or 0x03 for MonoLSB.
    const uchar mask = rest ? (lsb ? uchar((1 << rest) - 1) : uchar(0xFF << (8 - rest))) : 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar *ra = a.scanLineEx(y);
        const uchar *rb = b.scanLineEx(y);
        if (memcmp(ra, rb, size_t(bytes)) != 0)
            return false;
        if (rest && ((ra[bytes] ^ rb[bytes]) & mask))
            return false;
    }
    return true;
}

QImage plain(const QImageMill &image)
{
    return QImageMillPrivate::paintable(image);
}

QImage picture(int width, int height, QImage::Format format)
{
    const QImage argb = LvTest::makeImage(width, height);
    // Thresholding makes each pixel depend only on its own colour.
    if (format == QImage::Format_Mono || format == QImage::Format_MonoLSB || format == QImage::Format_Indexed8)
        return argb.convertToFormat(format, Qt::ThresholdDither);
    return argb.convertToFormat(format);
}

} // namespace MillTest
