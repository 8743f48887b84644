/*
 * Implements the face tools as per-pixel operations on ARGB32 copies of a picture. Most tools
 * first build a helper (a box blur, the skin mask from CImageMasks, or per-channel percentiles),
 * then run perPixel, which hands each pixel with its mask weight to a lambda that blends the
 * original toward a target colour. mix and mixRgb do these linear blends with rounding and
 * clamping and keep the first colour's alpha. liquify instead resamples each row of the skin box
 * horizontally.
 */
#include "cfacetools.h"

#include <QVector>
#include <algorithm>
#include <cmath>

#include "cimagemasks.h"

namespace {

// Linear blend: t 0 gives a and t 1 gives b; e.g. a 100, b 200, t 0.25 gives 125.
int mix(int a, int b, double t)
{
    return qBound(0, int(std::lround(a + (b - a) * t)), 255);
}

QRgb mixRgb(QRgb a, QRgb b, double t)
{
    return qRgba(mix(qRed(a), qRed(b), t), mix(qGreen(a), qGreen(b), t), mix(qBlue(a), qBlue(b), t), qAlpha(a));
}

// Calls change(x, y, pixel) for every pixel of an ARGB32 copy, with the mask
// value (0..1) at that point when a mask is given.
template <typename Change> QImage perPixel(const QImage &image, const QImage &mask, Change change)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(out.scanLine(y));
        // The mask is read one byte per pixel with the image's own coordinates, so it has to be at
        // least as large as the image; without a mask every weight is 1.
        const uchar *m = mask.isNull() ? nullptr : mask.constScanLine(y);
        for (int x = 0; x < out.width(); ++x)
            row[x] = change(x, y, row[x], m ? m[x] / 255.0 : 1.0);
    }
    return out;
}

QRgb pixelAt(const QImage &image, int x, int y)
{
    // Reads an ARGB32 pixel directly, so the image must already be in that format and the
    // coordinates in range.
    return reinterpret_cast<const QRgb *>(image.constScanLine(y))[x];
}

} // namespace

// Two passes of a running-sum box filter: rows, then columns.
QImage CFaceTools::boxBlur(const QImage &image, int radius)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    const int w = out.width(), h = out.height();
    QVector<QRgb> line;
    // For each of count lines, pass first copies length pixels into line, so the averages read
    // unchanged values while set writes back into the same image.
    const auto pass = [&](int count, int length, auto get, auto set) {
        line.resize(length);
        for (int i = 0; i < count; ++i) {
            for (int k = 0; k < length; ++k)
                line[k] = get(i, k);
            for (int k = 0; k < length; ++k) {
                int sum[4] = {0, 0, 0, 0}, n = 0;
                // Near the ends the window is cut off and n counts only the pixels inside it; e.g.
                // radius 2 at k 0 averages 3 pixels.
                for (int j = std::max(0, k - radius); j <= std::min(length - 1, k + radius); ++j, ++n) {
                    sum[0] += qRed(line[j]), sum[1] += qGreen(line[j]), sum[2] += qBlue(line[j]);
                    sum[3] += qAlpha(line[j]);
                }
                set(i, k, qRgba(sum[0] / n, sum[1] / n, sum[2] / n, sum[3] / n));
            }
        }
    };
    const auto get = [&](int y, int x) { return pixelAt(out, x, y); };
    const auto set = [&](int y, int x, QRgb p) { reinterpret_cast<QRgb *>(out.scanLine(y))[x] = p; };
    pass(h, w, get, set);
    // The second pass swaps the roles so that lines are columns, getting and setting through
    // transposed coordinates.
    pass(
        w, h, [&](int x, int y) { return get(y, x); }, [&](int x, int y, QRgb p) { set(y, x, p); });
    return out;
}

QImage CFaceTools::retouchSkin(const QImage &image, int retouch, int whitening)
{
    // The blur radius grows with the degree: 1 for 0–19, up to 6 at 100.
    const QImage blurred = boxBlur(image, 1 + retouch / 20);
    const QImage mask = CImageMasks::skinMask(image);
    return perPixel(image, mask, [&](int x, int y, QRgb p, double m) {
        // Smoothing is full strength only where the mask is 1; whitening moves at most 30% toward
        // white, at degree 100 on full skin.
        const QRgb smooth = mixRgb(p, pixelAt(blurred, x, y), m * retouch / 100.0);
        return mixRgb(smooth, qRgba(255, 255, 255, qAlpha(p)), m * whitening / 100.0 * 0.3);
    });
}

QImage CFaceTools::liquify(const QImage &image, int slim)
{
    const QImage src = image.convertToFormat(QImage::Format_ARGB32);
    const QRect box = CImageMasks::maskBounds(CImageMasks::skinMask(src));
    // No skin found, or no slimming, returns the ARGB32 copy unchanged.
    if (box.isEmpty() || slim <= 0)
        return src;
    // centre is the middle of the box in pixel-centre coordinates; reach is the box width, so the
    // effect fades out one box width either side of the centre.
    const double centre = box.center().x() + 0.5;
    const double reach = box.width();
    const double pull = slim / 100.0 * 0.35;
    QImage out = src;
    // Only the rows of the skin box change, but each of them is resampled across the whole width.
    for (int y = box.top(); y <= box.bottom(); ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            const double offset = x + 0.5 - centre;
            const double falloff = std::max(0.0, 1.0 - std::fabs(offset) / reach);
            // Reading further out draws the contour in.
            const double from = centre + offset * (1.0 + pull * falloff) - 0.5;
            const int x0 = qBound(0, int(std::floor(from)), src.width() - 1);
            const int x1 = std::min(x0 + 1, src.width() - 1);
            // Linear interpolation between two neighbouring source pixels, with both positions
            // held inside the picture.
            row[x] = mixRgb(pixelAt(src, x0, y), pixelAt(src, x1, y), qBound(0.0, from - x0, 1.0));
        }
    }
    return out;
}

QImage CFaceTools::beauty(const QImage &image, int sharp, int smooth, int white)
{
    // One fixed radius-2 blur serves both the unsharp mask and the smoothing.
    const QImage blurred = boxBlur(image, 2);
    return perPixel(image, QImage(), [&](int x, int y, QRgb p, double) {
        const QRgb b = pixelAt(blurred, x, y);
        const double amount = sharp / 100.0;
        // The difference from the blur is added back scaled by sharp/100, so at 100 the local
        // contrast is doubled before clamping.
        const auto unsharp = [amount](int v, int soft) { return qBound(0, int(v + (v - soft) * amount), 255); };
        QRgb q =
            qRgba(unsharp(qRed(p), qRed(b)), unsharp(qGreen(p), qGreen(b)), unsharp(qBlue(p), qBlue(b)), qAlpha(p));
        q = mixRgb(q, b, smooth / 100.0 * 0.8);
        return mixRgb(q, qRgba(255, 255, 255, qAlpha(p)), white / 100.0 * 0.3);
    });
}

QImage CFaceTools::tidyUp(const QImage &image, int strength)
{
    const QImage src = image.convertToFormat(QImage::Format_ARGB32);
    int low[3], high[3];
    for (int c = 0; c < 3; ++c) {
        QVector<int> histogram(256, 0);
        for (int y = 0; y < src.height(); ++y)
            for (int x = 0; x < src.width(); ++x) {
                const QRgb p = pixelAt(src, x, y);
                ++histogram[c == 0 ? qRed(p) : c == 1 ? qGreen(p) : qBlue(p)];
            }
        const qint64 total = qint64(src.width()) * src.height();
        qint64 seen = 0;
        low[c] = 0, high[c] = 255;
        for (int v = 0; v < 256; ++v) {
            seen += histogram[v];
            // low ends as the highest value with at most 1% of pixels at or below it; high as one
            // past the last value where fewer than 99% are at or below.
            if (seen * 100 <= total)
                low[c] = v;
            if (seen * 100 < total * 99)
                high[c] = v + 1;
        }
        // Keeps the divisor below positive, e.g. for a single-colour channel where low and high
        // would meet.
        high[c] = std::max(high[c], low[c] + 1);
    }
    const double t = strength / 100.0;
    return perPixel(src, QImage(), [&](int, int, QRgb p, double) {
        const int v[3] = {qRed(p), qGreen(p), qBlue(p)};
        int s[3];
        for (int c = 0; c < 3; ++c)
            s[c] = qBound(0, (v[c] - low[c]) * 255 / (high[c] - low[c]), 255);
        return mixRgb(p, qRgba(s[0], s[1], s[2], qAlpha(p)), t);
    });
}

QImage CFaceTools::makeup(const QImage &image, int type, int strength)
{
    // Four fixed wash colours; the type's absolute value is taken modulo 4, so any integer,
    // negative too, picks one.
    static const QRgb kColours[] = {qRgb(200, 60, 80), qRgb(220, 120, 110), qRgb(170, 70, 120), qRgb(230, 150, 90)};
    const QRgb colour = kColours[qAbs(type) % 4];
    const QImage mask = CImageMasks::skinMask(image);
    return perPixel(image, mask, [&](int, int, QRgb p, double m) {
        // The wash moves at most 35% toward the colour, on full skin at strength 100.
        return mixRgb(p, qRgba(qRed(colour), qGreen(colour), qBlue(colour), qAlpha(p)), m * strength / 100.0 * 0.35);
    });
}
