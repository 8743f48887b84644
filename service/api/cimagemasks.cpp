/*
 * Builds 8-bit masks for background, sky and skin, and applies masks as alpha. The background and
 * sky masks share floodMask: one rule decides which pixels pass and a seed rule starts the fill,
 * so only passing regions that touch the border or the top row are marked. Skin is a per-pixel
 * test with no connectivity. withAlpha multiplies a picture's alpha by any such mask, and cutOut
 * and skinCutOut use it after building theirs.
 */
#include "cimagemasks.h"

#include <QVector>
#include <algorithm>

namespace {

// Each channel's median is taken separately with nth_element, so the result can be a colour that
// no single border pixel has.
QRgb borderMedian(const QImage &image)
{
    QVector<int> channels[3];
    const int w = image.width(), h = image.height();
    const auto take = [&](int x, int y) {
        const QRgb p = image.pixel(x, y);
        channels[0].append(qRed(p));
        channels[1].append(qGreen(p));
        channels[2].append(qBlue(p));
    };
    for (int x = 0; x < w; ++x) {
        take(x, 0);
        take(x, h - 1);
    }
    for (int y = 1; y < h - 1; ++y) {
        take(0, y);
        take(w - 1, y);
    }
    int median[3];
    for (int c = 0; c < 3; ++c) {
        // With an even count this picks the upper of the two middle values, e.g. index 2 of 4.
        auto mid = channels[c].begin() + channels[c].size() / 2;
        std::nth_element(channels[c].begin(), mid, channels[c].end());
        median[c] = *mid;
    }
    return qRgb(median[0], median[1], median[2]);
}

// Marks in mask (255) every pixel that passes and is joined to a seed through
// passing pixels, four-connected.
template <typename Pass, typename Seed> QImage floodMask(const QImage &image, Pass passes, Seed isSeed)
{
    const int w = image.width(), h = image.height();
    QImage mask(w, h, QImage::Format_Grayscale8);
    mask.fill(0);
    // A pixel is marked before it is pushed, so it enters the stack at most once and the fill ends
    // after at most w×h pops.
    QVector<QPoint> stack;
    const auto visit = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h || mask.constScanLine(y)[x] || !passes(x, y))
            return;
        mask.scanLine(y)[x] = 255;
        stack.append(QPoint(x, y));
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (isSeed(x, y))
                visit(x, y);
    while (!stack.isEmpty()) {
        const QPoint p = stack.takeLast();
        visit(p.x() + 1, p.y());
        visit(p.x() - 1, p.y());
        visit(p.x(), p.y() + 1);
        visit(p.x(), p.y() - 1);
    }
    return mask;
}

bool looksLikeSky(QRgb p)
{
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    // Luma with the common 0.299/0.587/0.114 weights, kept in integers; e.g. pure (0, 0, 255)
    // gives 29, too dark to pass as blue sky.
    const int light = (r * 299 + g * 587 + b * 114) / 1000;
    const int spread = std::max({r, g, b}) - std::min({r, g, b});
    const bool blue = b >= r + 15 && b + 10 >= g && light >= 90;
    const bool overcast = spread <= 25 && light >= 170;
    return blue || overcast;
}

} // namespace

QImage CImageMasks::backgroundMask(const QImage &image, int tolerance)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const QRgb background = borderMedian(rgb);
    // Comparing squared distances avoids a square root per pixel; with the default 48, a
    // difference of (30, 30, 20) gives 2200 ≤ 2304 and counts as background.
    const int limit = tolerance * tolerance;
    const auto near = [&](int x, int y) {
        const QRgb p = reinterpret_cast<const QRgb *>(rgb.constScanLine(y))[x];
        const int dr = qRed(p) - qRed(background), dg = qGreen(p) - qGreen(background),
                  db = qBlue(p) - qBlue(background);
        return dr * dr + dg * dg + db * db <= limit;
    };
    const int w = rgb.width(), h = rgb.height();
    return floodMask(rgb, near, [w, h](int x, int y) { return x == 0 || y == 0 || x == w - 1 || y == h - 1; });
}

QImage CImageMasks::cutOut(const QImage &image)
{
    QImage subject = backgroundMask(image);
    // Inverting turns the background mask into the subject mask, so the background becomes 0 and
    // therefore transparent.
    subject.invertPixels();
    return withAlpha(image, subject);
}

QImage CImageMasks::skyMask(const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const auto sky = [&rgb](int x, int y) {
        return looksLikeSky(reinterpret_cast<const QRgb *>(rgb.constScanLine(y))[x]);
    };
    return floodMask(rgb, sky, [](int, int y) { return y == 0; });
}

QImage CImageMasks::skinMask(const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    QImage mask(rgb.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        uchar *out = mask.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x) {
            const int r = qRed(row[x]), g = qGreen(row[x]), b = qBlue(row[x]);
            // Integer YCbCr chroma with weights scaled by a million, and the division truncates
            // toward zero; e.g. white (255, 255, 255) gives cb = 128 + 0 = 128, outside 77–127, so
            // it is not skin.
            const int cb = 128 + (-168736 * r - 331264 * g + 500000 * b) / 1000000;
            const int cr = 128 + (500000 * r - 418688 * g - 81312 * b) / 1000000;
            out[x] = cb >= 77 && cb <= 127 && cr >= 133 && cr <= 173 ? 255 : 0;
        }
    }
    return mask;
}

QImage CImageMasks::skinCutOut(const QImage &image)
{
    return withAlpha(image, skinMask(image));
}

QRect CImageMasks::maskBounds(const QImage &mask)
{
    QRect bounds;
    for (int y = 0; y < mask.height(); ++y) {
        const uchar *row = mask.constScanLine(y);
        for (int x = 0; x < mask.width(); ++x)
            if (row[x])
                bounds |= QRect(x, y, 1, 1);
    }
    return bounds;
}

QImage CImageMasks::withAlpha(const QImage &image, const QImage &mask)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(out.scanLine(y));
        const uchar *alpha = mask.constScanLine(y);
        for (int x = 0; x < out.width(); ++x)
            row[x] = qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), qAlpha(row[x]) * alpha[x] / 255);
    }
    return out;
}
