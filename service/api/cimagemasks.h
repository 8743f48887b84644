#pragma once

#include <QImage>

// The service's segmentations, simple rules that are easy to check:
// - cut-out: the background is the colour of the picture's border (its
//   median); everything that is that colour (within a distance) and joined to
//   the border by such pixels becomes transparent;
// - sky: pixels that look like sky (blue or bright and grey, not darker than
//   a daylit sky) and are joined to the top row by such pixels;
// - skin: the YCbCr skin-tone box (Cb 77–127, Cr 133–173).
// Masks are Format_Grayscale8, 255 inside.
class CImageMasks
{
public:
    static QImage backgroundMask(const QImage &image, int tolerance = 48);
    // The picture with its background made transparent (ARGB32).
    static QImage cutOut(const QImage &image);
    static QImage skyMask(const QImage &image);
    static QImage skinMask(const QImage &image);
    // The picture with all but its skin made transparent (ARGB32).
    static QImage skinCutOut(const QImage &image);
    // Bounding box of a mask's set pixels; empty when none.
    static QRect maskBounds(const QImage &mask);
    // The picture with alpha taken from mask.
    static QImage withAlpha(const QImage &image, const QImage &mask);
};
