#pragma once

// Library-internal interface: shared by the library's sources and by the
// tests, which link the library's static variant.

#include <functional>

#include "qimagemill.h"

class QImageMillPrivate
{
public:
    static const QImageMillBlocks *blocks(const QImageMill &image) { return image.m_blocks; }

    // Size rules for create(); tests lower them to exercise big storage with small pictures.
    static qint64 ordinaryPixelLimit();
    static qint64 bigPixelLimit();
    static void setPixelLimits(qint64 ordinaryLimit, qint64 bigLimit);
    static void resetPixelLimits();

    // Band rules of run_row_blocks; tests vary them to prove band independence.
    static void setBandLimits(int minRows, int maxBandCount);
    static void resetBandLimits();

    // Copies colour table, resolution, device pixel ratio, text, colour space,
    // offset and CMYK origin from src to dst (which must be unshared).
    static void copyAttributes(QImageMill &dst, const QImageMill &src);
    // Re-creates dst unless it already is an unshared image of that size and format.
    static bool prepareTarget(QImageMill &dst, int width, int height, QImage::Format format);
    // A plain image with the pixels of image, for handing to QPainter.
    static QImage paintable(const QImageMill &image);
};

typedef std::function<void(int first, int end)> RowJob;

// Runs job over rows first .. first + count - 1 in bands on the global thread
// pool and returns when every band is done.
void run_row_blocks(int first, int count, const RowJob &job);
// The band sizes run_row_blocks uses for count rows.
QVector<int> row_band_sizes(int count);

bool smooth_scale_image(QImageMill &dst, const QImageMill &src, QSize &size, QRect &rect, bool copy);
void resample_row(uchar *out, int dstW, const uchar *in, int srcW, int bitsPerPixel, int x0, int x1);

bool rotate_image(QImageMill &dst, const QImageMill &src, double angle, uint fill);
bool rotate_quarter(QImageMill &dst, const QImageMill &src, int direction);
bool rotate_any(QImageMill &dst, const QImageMill &src, double angle, uint fill);

// Strips that draw a big source of the given size: rows per strip and strip count.
struct DrawStrips
{
    int rows = 0;
    int count = 0;
};
DrawStrips draw_strips(int sourceWidth, int sourceHeight);
