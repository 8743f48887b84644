/*
 * Converts pictures to YCbCr with the full-range JPEG coefficients, measures each channel's mean
 * and standard deviation, and remaps a picture's channels to those of a style, either measured
 * from another picture by measure or taken from the built-in looks. apply measures its own input
 * first, then moves each pixel's channels around the means by the style-to-own spread ratio, and
 * converts back with clamping while keeping alpha.
 */
#include "ccolortransfer.h"

#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace {

// One built-in look: the id that builtinStyle matches and styleList reports, a display name, and
// the statistics it stands for; the mono look's near-zero chroma spread squeezes Cb and Cr onto
// 128, leaving grey.
struct Look
{
    const char *id;
    const char *name;
    CColorTransfer::Stats stats;
};

// Means and spreads of Y, Cb, Cr (0..255) that give each look.
const Look kLooks[] = {
    {"warm", "Warm light", {{140, 110, 150}, {55, 12, 14}}},
    {"cool", "Cool morning", {{135, 145, 118}, {55, 14, 10}}},
    {"sepia", "Sepia print", {{125, 112, 140}, {50, 3, 4}}},
    {"mono", "Black and white", {{128, 128, 128}, {62, 0.01, 0.01}}},
    {"vivid", "Vivid colour", {{130, 128, 134}, {65, 30, 32}}},
    {"dusk", "Dusk", {{95, 140, 145}, {45, 16, 16}}},
};

void toYcc(QRgb p, double ycc[3])
{
    const double r = qRed(p), g = qGreen(p), b = qBlue(p);
    ycc[0] = 0.299 * r + 0.587 * g + 0.114 * b;
    ycc[1] = 128 - 0.168736 * r - 0.331264 * g + 0.5 * b;
    ycc[2] = 128 + 0.5 * r - 0.418688 * g - 0.081312 * b;
}

// Inverse of toYcc; each channel is rounded and held to 0..255 because remapped Y, Cb, Cr values
// can leave the RGB range.
QRgb fromYcc(const double ycc[3], int alpha)
{
    const double y = ycc[0], cb = ycc[1] - 128, cr = ycc[2] - 128;
    const auto clamp = [](double v) { return qBound(0, int(std::lround(v)), 255); };
    return qRgba(clamp(y + 1.402 * cr), clamp(y - 0.344136 * cb - 0.714136 * cr), clamp(y + 1.772 * cb), alpha);
}

} // namespace

CColorTransfer::Stats CColorTransfer::measure(const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_ARGB32);
    double sum[3] = {0, 0, 0}, squares[3] = {0, 0, 0};
    // Counted in double so the width times height product cannot overflow.
    const double count = double(rgb.width()) * rgb.height();
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            double ycc[3];
            toYcc(row[x], ycc);
            for (int c = 0; c < 3; ++c) {
                sum[c] += ycc[c];
                squares[c] += ycc[c] * ycc[c];
            }
        }
    }
    Stats stats;
    // An empty picture skips this loop and returns the defaults: means 0 and spreads 1.
    for (int c = 0; c < 3 && count > 0; ++c) {
        stats.mean[c] = sum[c] / count;
        // Variance as the mean of squares minus the squared mean; the max with zero keeps rounding
        // from putting a small negative under the square root.
        stats.spread[c] = std::sqrt(std::max(0.0, squares[c] / count - stats.mean[c] * stats.mean[c]));
    }
    return stats;
}

bool CColorTransfer::builtinStyle(const QString &name, Stats *stats)
{
    for (const Look &look : kLooks) {
        if (name == QLatin1String(look.id)) {
            *stats = look.stats;
            return true;
        }
    }
    return false;
}

QJsonArray CColorTransfer::styleList()
{
    QJsonArray list;
    for (const Look &look : kLooks)
        list.append(QJsonObject{{"id", look.id}, {"name", look.name}, {"type", "colour-statistics"}});
    return list;
}

QImage CColorTransfer::apply(const QImage &image, const Stats &style, double styleRatio, double colorRatio)
{
    const Stats own = measure(image);
    const double weight[3] = {styleRatio, colorRatio, colorRatio};
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            double ycc[3];
            toYcc(row[x], ycc);
            for (int c = 0; c < 3; ++c) {
                // A channel with almost no spread (at most 0.5, e.g. a grey picture's chroma) is
                // only shifted, not stretched, so it is not blown up by dividing by nearly zero.
                const double gain = own.spread[c] > 0.5 ? style.spread[c] / own.spread[c] : 1.0;
                const double moved = (ycc[c] - own.mean[c]) * gain + style.mean[c];
                // Weight 0 keeps the pixel and 1 takes the full move; e.g. Y 200, own mean 120
                // spread 40, style mean 140 spread 55, ratio 0.5: moved = 80 * 1.375 + 140 = 250,
                // result 225.
                ycc[c] += (moved - ycc[c]) * weight[c];
            }
            row[x] = fromYcc(ycc, qAlpha(row[x]));
        }
    }
    return out;
}
