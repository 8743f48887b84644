#pragma once

#include <QImage>

// The face tools, as plain picture operations on the skin region
// (CImageMasks::skinMask); degrees run 0–100:
// - retouch skin: skin blended toward its box blur (smoothing) and toward
//   white (whitening);
// - liquify: the columns of the skin region drawn toward its centre line;
// - beauty: unsharp mask (sharp), box-blur blend (smooth), lift (white) over
//   the whole picture;
// - tidy-up: each channel stretched between its 1st and 99th percentile;
// - make-up: the skin washed with a colour picked by the make-up type.
class CFaceTools
{
public:
    static QImage boxBlur(const QImage &image, int radius);
    static QImage retouchSkin(const QImage &image, int retouch, int whitening);
    static QImage liquify(const QImage &image, int slim);
    static QImage beauty(const QImage &image, int sharp, int smooth, int white);
    static QImage tidyUp(const QImage &image, int strength);
    static QImage makeup(const QImage &image, int type, int strength);
};
