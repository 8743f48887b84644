/*
 * Draws images with QPainter. Ordinary images go straight to the painter. Big ones are either
 * scaled and cropped into one picture when the target is small enough, or copied out in horizontal
 * strips of bounded pixel count and drawn one strip at a time. mergerImage writes a tile's rows
 * into this image at a rectangle and clips them to the image.
 */
#include <QDebug>
#include <QPainter>
#include <cstring>

#include "qimagemill_p.h"

namespace {

// The pixel limit for one strip, and the target area below which a single scaled picture is drawn.
const int PixelBudget = 8388608;  // 0x800000

} // namespace

// Example: width 4096 and height 5000 give 2048 rows per strip and 3 strips, the last with 904
// rows. An empty source gives zero strips.
DrawStrips draw_strips(int sourceWidth, int sourceHeight)
{
    DrawStrips strips;
    if (sourceWidth <= 0 || sourceHeight <= 0)
        return strips;
    // A row wider than the budget is drawn one row at a time.
    strips.rows = qMax(1, PixelBudget / sourceWidth);
    strips.count = sourceHeight / strips.rows + (sourceHeight % strips.rows ? 1 : 0);
    return strips;
}

void painter_drawImageEx(QPainter *painter, const QRectF &target, const QImageMill &image, const QRectF &source,
                         Qt::ImageConversionFlags flags)
{
    if (!painter || image.isNull())
        return;
    if (!image.isBigImage()) {
        painter->drawImage(target, image, source, flags);
        return;
    }
    // A null source rectangle means the whole image, and any source is clipped to the image.
    QRect src = source.toRect();
    if (src.isNull())
        src = image.rect();
    src &= image.rect();
    if (src.isEmpty())
        return;

    // Scaling the whole image by sx and sy and cropping at the scaled source rectangle yields only
    // the target's pixels. If that fails, the strips below are used.
    if (target.width() * target.height() < PixelBudget) {
        const double sx = target.width() / src.width();
        const double sy = target.height() / src.height();
        QSize size(int(image.width() * sx), int(image.height() * sy));
        QRect crop(int(src.left() * sx), int(src.top() * sy), int(src.width() * sx), int(src.height() * sy));
        QImageMill scaled;
        if (image_scale_crop(scaled, image, size, crop, Qt::FastTransformation, false)) {
            // An unscaled request shares the big source, which the painter cannot read.
            const QImage plain = QImageMillPrivate::paintable(scaled);
            if (!plain.isNull()) {
                painter->drawImage(target, plain, QRectF(plain.rect()), flags);
                return;
            }
        }
    }

    const DrawStrips strips = draw_strips(src.width(), src.height());
    const double m = target.height() / src.height();
    // Strip k covers the source rows from k * strips.rows on, and is drawn at m target pixels per
    // source row.
    for (int k = 0; k < strips.count; ++k) {
        const int first = k * strips.rows;
        const int rows = qMin(strips.rows, src.height() - first);
        const QImageMill strip = image.copyEx(src.left(), src.top() + first, src.width(), rows);
        if (strip.isNull())
            continue;
        const QImage plain = QImageMillPrivate::paintable(strip);
        if (plain.isNull())
            continue;
        painter->drawImage(QRectF(target.left(), target.top() + m * first, target.width(), m * rows), plain);
    }
}

void QImageMill::mergerImage(const QImage &tile, const QRect &rect)
{
    const int b = tile.depth() / 8;
    if (b != depth() / 8) {
        qDebug() << "QImageMill::mergerImage error,channels != dst_channels";
        return;
    }
    // The tile must match the rectangle exactly, and sub-byte depths (b == 0) are refused.
    if (tile.width() != rect.width() || tile.height() != rect.height() || b == 0)
        return;
    const QImageMill *mill = dynamic_cast<const QImageMill *>(&tile);
    const int h = height();
    const int w = width();
    for (int i = 0; i < tile.height(); ++i) {
        const uchar *in = nullptr;
        if (mill) {
            // A false progress result stops the merge, keeping the rows already written.
            if (!mill->set_progress(i + 1))
                return;
            in = mill->scanLineEx(i);
        } else {
            in = tile.constScanLine(i);
        }
        if (!in)
            return;
        const int y = i + rect.top();
        if (y < 0 || y >= h)
            continue;
        int left = rect.left();
        int pixels = rect.width();
        // Example: left -3, width 10 and 4 bytes per pixel skip 12 tile bytes and write 7 pixels
        // from column 0.
        if (left < 0) {
            in += qint64(-left) * b;
            pixels += left;
            left = 0;
        }
        if (left + pixels > w)
            pixels = w - left;
        if (pixels > 0)
            memcpy(scanLineEx(y) + qint64(left) * b, in, size_t(qint64(pixels) * b));
    }
}
