/*
 * Resizes a picture with a separable Lanczos filter: rows are resampled into a float buffer at the
 * new width, then the columns of that buffer are resampled at the new height. taps builds the
 * weight table for an axis once, and it is reused for every line; pixels stay premultiplied until
 * the final conversion.
 */
#include "clanczosscaler.h"

#include <QVector>
#include <cmath>

namespace {

constexpr int kLobes = 3;

double lanczos(double x)
{
    if (x == 0.0)
        return 1.0;
    if (std::fabs(x) >= kLobes)
        return 0.0;
    const double px = M_PI * x;
    // The windowed sinc a·sin(πx)·sin(πx/a)/(πx)² with a = 3; it is zero at every nonzero integer
    // below 3, so a copy at the same size weights only each pixel itself.
    return kLobes * std::sin(px) * std::sin(px / kLobes) / (px * px);
}

struct Tap
{
    int first = 0;
    QVector<float> weights;
};

// For each output position, the source positions it reads and their weights
// (normalised; a reduction widens the kernel to stay smooth).
QVector<Tap> taps(int from, int to)
{
    const double ratio = double(from) / to;
    const double support = kLobes * std::max(1.0, ratio);
    const double stretch = std::max(1.0, ratio);
    QVector<Tap> list(to);
    for (int i = 0; i < to; ++i) {
        // Maps output pixel centres to source coordinates; e.g. halving 4 → 2 puts output 0 at
        // 0.5, between sources 0 and 1, with a support of 6 instead of 3.
        const double centre = (i + 0.5) * ratio - 0.5;
        const int first = int(std::ceil(centre - support));
        const int last = int(std::floor(centre + support));
        Tap &tap = list[i];
        tap.first = first;
        double sum = 0;
        for (int k = first; k <= last; ++k) {
            const double w = lanczos((k - centre) / stretch);
            tap.weights.append(float(w));
            sum += w;
        }
        for (float &w : tap.weights)
            w = float(w / sum);
    }
    return list;
}

// Resamples along one axis: count lines of length from → to, reading pixel
// (line, k) through at and writing through put.
template <typename At, typename Put> void resampleLines(int count, int from, int to, At at, Put put)
{
    const QVector<Tap> list = taps(from, to);
    for (int line = 0; line < count; ++line) {
        for (int i = 0; i < to; ++i) {
            float sum[4] = {0, 0, 0, 0};
            const Tap &tap = list[i];
            for (int j = 0; j < tap.weights.size(); ++j) {
                // Taps past either end repeat the edge pixel.
                const int k = qBound(0, tap.first + j, from - 1);
                const float *p = at(line, k);
                for (int c = 0; c < 4; ++c)
                    sum[c] += p[c] * tap.weights[j];
            }
            put(line, i, sum);
        }
    }
}

} // namespace

QImage CLanczosScaler::scale(const QImage &image, const QSize &size)
{
    if (size.isEmpty() || image.isNull())
        return {};
    const QImage src = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int sw = src.width(), sh = src.height(), dw = size.width(), dh = size.height();
    // Two float buffers of four channels each: the source, and the row-resampled intermediate,
    // which is dw wide and sh high.
    QVector<float> in(sw * sh * 4), mid(dw * sh * 4);
    for (int y = 0; y < sh; ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        for (int x = 0; x < sw; ++x) {
            float *p = &in[(y * sw + x) * 4];
            p[0] = qRed(row[x]), p[1] = qGreen(row[x]), p[2] = qBlue(row[x]), p[3] = qAlpha(row[x]);
        }
    }
    resampleLines(
        sh, sw, dw, [&](int y, int k) { return &in[(y * sw + k) * 4]; },
        [&](int y, int i, const float *v) { std::copy(v, v + 4, &mid[(y * dw + i) * 4]); });
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    resampleLines(
        dw, sh, dh, [&](int x, int k) { return &mid[(k * dw + x) * 4]; },
        [&](int x, int i, const float *v) {
            // Rounded alpha is clamped to 0–255 and each colour to at most alpha, which keeps the
            // premultiplied rule (colour ≤ alpha) despite overshoot from the negative lobes.
            const int a = qBound(0, int(std::lround(v[3])), 255);
            const auto channel = [a](float value) { return qBound(0, int(std::lround(value)), a); };
            reinterpret_cast<QRgb *>(out.scanLine(i))[x] = qRgba(channel(v[0]), channel(v[1]), channel(v[2]), a);
        });
    return out.convertToFormat(QImage::Format_ARGB32);
}
