#pragma once

#include <QImage>
#include <QJsonArray>
#include <QString>

// Style transfer by colour statistics (after Reinhard et al.): each YCbCr
// channel of the picture is shifted and stretched to the mean and spread of
// the style's, luma weighted by the style ratio and chroma by the colour
// ratio. The style is a picture or one of the built-in looks.
class CColorTransfer
{
public:
    struct Stats
    {
        double mean[3] = {0, 0, 0}; // Y, Cb, Cr
        double spread[3] = {1, 1, 1};
    };

    static Stats measure(const QImage &image);
    // The built-in look of that name; false when there is none.
    static bool builtinStyle(const QString &name, Stats *stats);
    // {"id", "name", "type"} of every built-in look.
    static QJsonArray styleList();
    static QImage apply(const QImage &image, const Stats &style, double styleRatio, double colorRatio);
};
