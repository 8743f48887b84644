#pragma once

#include <QImage>

// Lanczos-3 resampling, separable (rows, then columns), on premultiplied
// pixels so transparent edges do not bleed dark. The service's
// super-resolution: a sharper enlargement than the toolkit's bilinear one.
class CLanczosScaler
{
public:
    // The picture at size (ARGB32), or a null picture for an empty size.
    static QImage scale(const QImage &image, const QSize &size);
};
