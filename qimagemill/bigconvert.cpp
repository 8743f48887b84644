/*
 * Converts QImageMill images marked big between pixel formats with routines of its own, while
 * other images use QImage's conversion. Two tables indexed by source and target format hold the
 * routines: one kind fills a newly created image row by row, the other rewrites or relabels the
 * image in place, and a pair with no entry yields a null image or false. Conversion to 1 bit
 * dithers one grey value per pixel, and conversion to 8-bit indexes keeps an exact palette of up
 * to 256 colours or falls back to a 6 x 6 x 6 colour cube, with alpha dithered onto a transparent
 * entry; both share one 16 x 16 Bayer matrix.
 */
#include <QHash>
#include <QVector>
#include <algorithm>
#include <cstring>
#include <vector>

#include "qimagemill.h"
#include "qimagemillio_p.h"

namespace {

// The tables below are indexed by QImage::Format values below this count.
const int FormatCount = QImage::NImageFormats;
// The alpha byte alone; ORing it in makes a pixel opaque without touching its colour.
const QRgb Opaque = 0xFF000000u;

// Fills a newly created image of the target format from src; false on failure.
typedef bool (*Converter)(const QImageMill &src, QImageMill &dst, Qt::ImageConversionFlags flags);
// Changes the image itself by relabelling or rewriting its pixels; false when it cannot.
typedef bool (*InPlaceConverter)(QImageMill &image, Qt::ImageConversionFlags flags);

int grey(QRgb c)
{
    // Weights 11, 16 and 5 add to 32, so the shift keeps 0 to 255: white gives 255 x 32 >> 5 =
    // 255, pure red gives 87.
    return (11 * qRed(c) + 16 * qGreen(c) + 5 * qBlue(c)) >> 5;
}

QVector<QRgb> ramp(bool alpha)
{
    QVector<QRgb> table(256);
    for (int i = 0; i < 256; ++i)
        table[i] = alpha ? QRgb(i) << 24 : Opaque + QRgb(i) * 0x010101u;
    return table;
}

uchar reverseBits(uchar b)
{
    // Swaps nibbles, then bit pairs, then single bits. Example: 0x01 becomes 0x80, 0xC0 becomes
    // 0x03.
    b = uchar((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = uchar((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return uchar((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

QRgb premultiply(QRgb c)
{
    const uint a = qAlpha(c);
    // Close to v x a / 255, rounded. Example: v 255, a 128: 32640 + 127 + 128 = 32895, and >> 8
    // gives 128.
    auto channel = [a](uint v) { return (v * a + ((v * a) >> 8) + 128) >> 8; };
    return a << 24 | channel(qRed(c)) << 16 | channel(qGreen(c)) << 8 | channel(qBlue(c));
}

QVector<QRgb> adaptTable(QVector<QRgb> table, QImage::Format target)
{
    for (QRgb &c : table) {
        // RGB32 targets get every entry opaque, premultiplied targets get each entry
        // premultiplied, and ARGB32 keeps the table as it is.
        if (target == QImage::Format_RGB32 && c < Opaque)
            c |= Opaque;
        else if (target == QImage::Format_ARGB32_Premultiplied)
            c = premultiply(c);
    }
    return table;
}

QVector<QRgb> twoEntryTable(QVector<QRgb> table)
{
    // Missing entries become black then white; longer tables are cut to 2, as one bit picks only
    // index 0 or 1.
    if (table.isEmpty())
        table = {0xFF000000u, 0xFFFFFFFFu};
    else if (table.size() == 1)
        table.append(0xFFFFFFFFu);
    table.resize(2);
    return table;
}

bool tableHasAlpha(const QVector<QRgb> &table)
{
    return std::any_of(table.begin(), table.end(), [](QRgb c) { return qAlpha(c) != 255; });
}

bool identityTable(const QVector<QRgb> &table, int (*value)(QRgb))
{
    // True only for a 256-entry table whose entry i maps to i, so the indexes already are the
    // values.
    if (table.size() != 256)
        return false;
    for (int i = 0; i < 256; ++i) {
        if (value(table[i]) != i)
            return false;
    }
    return true;
}

int alphaOf(QRgb c)
{
    return qAlpha(c);
}

int bitAt(const uchar *row, int x, bool lsb)
{
    // MSB-first counts bit 7 as x 0, LSB-first counts bit 0. Example: x 9 reads byte 1, bit 6 or
    // bit 1.
    return lsb ? (row[x >> 3] >> (x & 7)) & 1 : (row[x >> 3] >> (7 - (x & 7))) & 1;
}

// The 16 x 16 Bayer threshold matrix, row first, with 0 replaced by 1.
struct BayerMatrix
{
    uchar t[16][16];
    BayerMatrix()
    {
        static const int quadrant[2][2] = {{0, 2}, {3, 1}};
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                int v = 0;
                for (int bit = 0; bit < 4; ++bit)
                    v = v * 4 + quadrant[(y >> bit) & 1][(x >> bit) & 1];
                // Every threshold is then 1 to 255, so value 0 is always below it and 255 never
                // is: pure black and white stay pure under ordered dithering.
                t[y][x] = uchar(v ? v : 1);
            }
        }
    }
};
// Built once at static initialisation and shared by both ordered ditherers.
const BayerMatrix Bayer;

// ---- 1-bit sources -------------------------------------------------------

bool monoToRgb(const QImageMill &src, QImageMill &dst, Qt::ImageConversionFlags)
{
    // Each bit writes entry 0 or 1 of the two-entry table, adapted to the target format.
    const QVector<QRgb> table = adaptTable(twoEntryTable(src.colorTable()), dst.format());
    const bool lsb = src.format() == QImage::Format_MonoLSB;
    for (int y = 0; y < src.height(); ++y) {
        const uchar *in = src.scanLineEx(y);
        QRgb *out = reinterpret_cast<QRgb *>(dst.scanLineEx(y));
        for (int x = 0; x < src.width(); ++x)
            out[x] = table[bitAt(in, x, lsb)];
    }
    return true;
}

bool monoToMono(const QImageMill &src, QImageMill &dst, Qt::ImageConversionFlags)
{
    // Same table, each byte reversed: only the bit order within bytes changes, and padding bits
    // move with them.
    dst.setColorTable(src.colorTable());
    for (int y = 0; y < src.height(); ++y) {
        const uchar *in = src.scanLineEx(y);
        uchar *out = dst.scanLineEx(y);
        for (int i = 0; i < src.bytesPerLine(); ++i)
            out[i] = reverseBits(in[i]);
    }
    return true;
}

bool monoToIndexed(const QImageMill &src, QImageMill &dst, Qt::ImageConversionFlags)
{
    // Indexes 0 and 1 keep their meaning against a table grown or cut to two entries.
    dst.setColorTable(twoEntryTable(src.colorTable()));
    const bool lsb = src.format() == QImage::Format_MonoLSB;
    for (int y = 0; y < src.height(); ++y) {
        const uchar *in = src.scanLineEx(y);
        uchar *out = dst.scanLineEx(y);
        for (int x = 0; x < src.width(); ++x)
            out[x] = uchar(bitAt(in, x, lsb));
    }
    return true;
}

// ---- 8-bit sources -------------------------------------------------------

bool indexedToRgb(const QImageMill &src, QImageMill &dst, Qt::ImageConversionFlags)
{
    // An empty table reads as a grey ramp; a table with alpha is adapted to the target, one
    // without is used as it is.
    QVector<QRgb> table = src.colorTable();
    if (table.isEmpty())
        table = ramp(false);
    else if (tableHasAlpha(table))
        table = adaptTable(table, dst.format());
    table.resize(256);
    const QRgb pad = dst.format() == QImage::Format_RGB32 ? Opaque : 0;
    // Indexes past a given table read as opaque black for RGB32 and transparent elsewhere; a ramp
    // is left whole.
    for (int i = src.colorTable().size(); i < 256 && !src.colorTable().isEmpty(); ++i)
        table[i] = pad;
    for (int y = 0; y < src.height(); ++y) {
        const uchar *in = src.scanLineEx(y);
        QRgb *out = reinterpret_cast<QRgb *>(dst.scanLineEx(y));
        for (int x = 0; x < src.width(); ++x)
            out[x] = table[in[x]];
    }
    return true;
}

bool mapIndexes(const QImageMill &src, QImageMill &dst, int (*value)(QRgb))
{
    const QVector<QRgb> table = src.colorTable();
    // A table whose values are already the indexes lets rows be copied byte for byte.
    const bool copy = identityTable(table, value);
    // Indexes past the table map to 0.
    uchar map[256] = {0};
    for (int i = 0; i < table.size() && i < 256; ++i)
        map[i] = uchar(value(table[i]));
    for (int y = 0; y < src.height(); ++y) {
        const uchar *in = src.scanLineEx(y);
        uchar *out = dst.scanLineEx(y);
        if (copy) {
            memcpy(out, in, size_t(src.bytesPerLine()));
            continue;
        }
        for (int x = 0; x < src.width(); ++x)
            out[x] = map[in[x]];
    }
    return true;
}

bool indexedToGrey(const QImageMill &src, QImageMill &dst, Qt::ImageConversionFlags)
{
    return mapIndexes(src, dst, grey);
}

bool indexedToAlpha(const QImageMill &src, QImageMill &dst, Qt::ImageConversionFlags)
{
    return mapIndexes(src, dst, alphaOf);
}

bool copyWithRamp(const QImageMill &src, QImageMill &dst, bool alpha)
{
    // Grayscale8 and Alpha8 bytes are already indexes into a 256-entry ramp, so rows copy
    // unchanged.
    dst.setColorTable(ramp(alpha));
    for (int y = 0; y < src.height(); ++y)
        memcpy(dst.scanLineEx(y), src.scanLineEx(y), size_t(src.bytesPerLine()));
    return true;
}

bool greyToIndexed(const QImageMill &src, QImageMill &dst, Qt::ImageConversionFlags)
{
    return copyWithRamp(src, dst, false);
}

bool alphaToIndexed(const QImageMill &src, QImageMill &dst, Qt::ImageConversionFlags)
{
    return copyWithRamp(src, dst, true);
}

// ---- 32- and 64-bit sources ----------------------------------------------

bool rgba64ToArgb(const QImageMill &src, QImageMill &dst, Qt::ImageConversionFlags)
{
    // Rounds 16 bits to 8 much like v / 257. Example: 65535 gives 255, 32768 gives 128, 0 gives 0.
    auto to8 = [](uint v) { return (v + 128 - ((v + 128) >> 8)) >> 8; };
    for (int y = 0; y < src.height(); ++y) {
        const quint16 *in = reinterpret_cast<const quint16 *>(src.scanLineEx(y));
        QRgb *out = reinterpret_cast<QRgb *>(dst.scanLineEx(y));
        // Source pixels are R, G, B, A in 16-bit units.
        for (int x = 0; x < src.width(); ++x, in += 4)
            out[x] = to8(in[3]) << 24 | to8(in[0]) << 16 | to8(in[1]) << 8 | to8(in[2]);
    }
    return true;
}

bool rgbToGrey(const QImageMill &src, QImageMill &dst, Qt::ImageConversionFlags)
{
    // Grey bytes here are the floating-point weighted sum truncated, not grey()'s integer weights.
    dst.setColorTable(ramp(false));
    for (int y = 0; y < src.height(); ++y) {
        const QRgb *in = reinterpret_cast<const QRgb *>(src.scanLineEx(y));
        uchar *out = dst.scanLineEx(y);
        for (int x = 0; x < src.width(); ++x)
            out[x] = uchar(0.299 * qRed(in[x]) + 0.587 * qGreen(in[x]) + 0.114 * qBlue(in[x]));
    }
    return true;
}

bool setOpaque(const QImageMill &src, QImageMill &dst, Qt::ImageConversionFlags)
{
    for (int y = 0; y < src.height(); ++y) {
        const QRgb *in = reinterpret_cast<const QRgb *>(src.scanLineEx(y));
        QRgb *out = reinterpret_cast<QRgb *>(dst.scanLineEx(y));
        for (int x = 0; x < src.width(); ++x)
            out[x] = in[x] | Opaque;
    }
    return true;
}

// ---- dithering to 1 bit ----------------------------------------------------

// Values (0..255) of one row; bit 1 of out means "dark" (black, or opaque for masks).
typedef void (*RowValues)(const QImageMill &src, int y, int *values);

void greyValues(const QImageMill &src, int y, int *values)
{
    const uchar *in = src.scanLineEx(y);
    if (src.format() == QImage::Format_Indexed8) {
        const QVector<QRgb> table = src.colorTable();
        // Indexes past the table count as 0, dark.
        for (int x = 0; x < src.width(); ++x)
            values[x] = in[x] < table.size() ? grey(table[in[x]]) : 0;
        return;
    }
    const QRgb *px = reinterpret_cast<const QRgb *>(in);
    for (int x = 0; x < src.width(); ++x)
        values[x] = grey(px[x]);
}

void inverseAlphaValues(const QImageMill &src, int y, int *values)
{
    const QRgb *px = reinterpret_cast<const QRgb *>(src.scanLineEx(y));
    // Inverted so opaque pixels count as dark: alpha 200 gives 55, which Threshold marks.
    for (int x = 0; x < src.width(); ++x)
        values[x] = 255 - qAlpha(px[x]);
}

void setBit(uchar *row, int x)
{
    // MSB first: x 0 is 0x80 of byte 0, x 9 is 0x40 of byte 1.
    row[x >> 3] |= uchar(0x80 >> (x & 7));
}

enum DitherMethod { Diffuse, Ordered, Threshold };

// Writes a 1-bit MSB-first image: bit set where the value counts as dark.
template <typename RowSink>
void ditherToBits(const QImageMill &src, RowValues valuesOf, DitherMethod method, RowSink sink)
{
    const int w = src.width();
    std::vector<int> values(size_t(w) + 2);
    // Errors carried into the current row from the row above; zero for the first row.
    std::vector<int> below(size_t(w) + 2, 0);
    std::vector<uchar> bits(size_t((w + 7) / 8));
    for (int y = 0; y < src.height(); ++y) {
        // Cleared per row, since setBit only ORs bits in.
        std::fill(bits.begin(), bits.end(), 0);
        valuesOf(src, y, values.data());
        if (method == Threshold) {
            // Threshold: 127 and below are dark.
            for (int x = 0; x < w; ++x)
                if (values[size_t(x)] < 128)
                    setBit(bits.data(), x);
        } else if (method == Ordered) {
            // Ordered: the value against the Bayer threshold at row y and column x, each taken mod
            // 16.
            for (int x = 0; x < w; ++x)
                if (values[size_t(x)] < Bayer.t[y & 15][x & 15])
                    setBit(bits.data(), x);
        } else {
            // Errors for the row below, gathered while this row is scanned left to right.
            std::vector<int> next(size_t(w) + 2, 0);
            for (int x = 0; x < w; ++x) {
                const int v = values[size_t(x)] + below[size_t(x)];
                int error;
                // Above 127 is white with error v - 255 (0 or less); otherwise dark with error v.
                if (v > 127) {
                    error = v - 255;
                } else {
                    setBit(bits.data(), x);
                    error = v;
                }
                // Shares of 7, 3 and 5 sixteenths, rounded, with the fourth taking the rest so the
                // whole error moves on. Example: error 100 gives 44, 19, 31 and 6.
                const int right = (error * 7 + 8) >> 4;
                const int lowerLeft = (error * 3 + 8) >> 4;
                const int lower = (error * 5 + 8) >> 4;
                const int lowerRight = error - right - lowerLeft - lower;
                // Shares past the row's ends are dropped.
                if (x + 1 < w)
                    values[size_t(x) + 1] += right;
                if (x > 0)
                    next[size_t(x) - 1] += lowerLeft;
                next[size_t(x)] += lower;
                if (x + 1 < w)
                    next[size_t(x) + 1] += lowerRight;
            }
            below.swap(next);
        }
        // The sink gets each row's bits before the next row overwrites them.
        sink(y, bits.data());
    }
}

DitherMethod colourMethod(Qt::ImageConversionFlags flags)
{
    // Bits 0x30 of the flags choose: 0x10 ordered, 0x20 threshold, anything else diffusion.
    switch (int(flags) & 0x30) {
    case 0x10:
        return Ordered;
    case 0x20:
        return Threshold;
    default:
        return Diffuse;
    }
}

DitherMethod alphaMethod(Qt::ImageConversionFlags flags)
{
    // Bits 0x0C choose for alpha: 4 ordered, 8 diffusion, anything else threshold.
    switch (int(flags) & 0x0C) {
    case 4:
        return Ordered;
    case 8:
        return Diffuse;
    default:
        return Threshold;
    }
}

bool toMono(const QImageMill &src, QImageMill &dst, Qt::ImageConversionFlags flags)
{
    // Index 0 white, index 1 black, so a set bit shows black.
    dst.setColorTable({0xFFFFFFFFu, 0xFF000000u});
    const bool lsb = dst.format() == QImage::Format_MonoLSB;
    const int bytes = (src.width() + 7) / 8;
    ditherToBits(src, greyValues, colourMethod(flags), [&](int y, const uchar *bits) {
        uchar *out = dst.scanLineEx(y);
        // Cleared first so padding bytes past the bits are zero.
        memset(out, 0, size_t(dst.bytesPerLine()));
        for (int i = 0; i < bytes; ++i)
            out[i] = lsb ? reverseBits(bits[i]) : bits[i];
    });
    return true;
}

// ---- palette quantisation ----------------------------------------------------

// Exact palette of at most 256 colours, in order of first appearance.
bool exactPalette(const QImageMill &src, QImageMill &dst, QRgb mask)
{
    // A prime number of slots with linear probing; at most 256 keys go in, so a free slot always
    // turns up.
    const int Slots = 997;
    std::vector<QRgb> keys(Slots);
    std::vector<int> index(Slots, -1);
    QVector<QRgb> palette;
    for (int y = 0; y < src.height(); ++y) {
        const QRgb *in = reinterpret_cast<const QRgb *>(src.scanLineEx(y));
        uchar *out = dst.scanLineEx(y);
        for (int x = 0; x < src.width(); ++x) {
            // With Opaque as mask, colours that differ only in alpha share one entry.
            const QRgb p = in[x] | mask;
            int slot = int(p % Slots);
            while (index[size_t(slot)] >= 0 && keys[size_t(slot)] != p)
                slot = slot == Slots - 1 ? 0 : slot + 1;
            if (index[size_t(slot)] < 0) {
                // A 257th colour ends the attempt with false; the rows already written are
                // overwritten by the caller's fallback.
                if (palette.size() == 256)
                    return false;
                keys[size_t(slot)] = p;
                index[size_t(slot)] = palette.size();
                palette.append(p);
            }
            out[x] = uchar(index[size_t(slot)]);
        }
    }
    dst.setColorTable(palette);
    return true;
}

int cubeIndex(int r, int g, int b)
{
    // Red, green and blue levels of 0 to 5 give indexes 0 to 215. Example: (5, 0, 0) is 180.
    return (r * 6 + g) * 6 + b;
}

void quantiseRowThreshold(const QRgb *in, uchar *out, int w)
{
    // Nearest of six levels 51 apart: 25 gives 0, 26 gives 1, 255 gives 5.
    auto level = [](int c) { return (c * 5 + 127) / 255; };
    for (int x = 0; x < w; ++x)
        out[x] = uchar(cubeIndex(level(qRed(in[x])), level(qGreen(in[x])), level(qBlue(in[x]))));
}

void quantiseRowOrdered(const QRgb *in, uchar *out, int w, int y)
{
    for (int x = 0; x < w; ++x) {
        const int t = Bayer.t[x & 15][y & 15] << 8;
        // About c x 5 / 255 in 16.16 fixed point, plus a threshold below one level that decides
        // rounding up. Example: c 255 gives 5 and c 0 gives 0 whatever the threshold.
        auto level = [t](int c) { return (t + c * 1286) >> 16; };
        out[x] = uchar(cubeIndex(level(qRed(in[x])), level(qGreen(in[x])), level(qBlue(in[x]))));
    }
}

// Error diffusion per channel: even rows right to left, odd rows left to right.
class CubeDiffuser
{
public:
    explicit CubeDiffuser(int width)
        : m_w(width)
    {
        for (auto &row : m_err)
            row.assign(size_t(width) * 3, 0);
    }

    void row(const QRgb *in, uchar *out, int y)
    {
        // The two error rows swap roles by row parity; the one for the next row is cleared first.
        std::vector<int> &cur = m_err[y & 1];
        std::vector<int> &next = m_err[(y + 1) & 1];
        std::fill(next.begin(), next.end(), 0);
        const bool leftToRight = (y & 1) != 0;
        // step points forward in scan order, so the 7/16 share goes to the next pixel scanned.
        const int step = leftToRight ? 1 : -1;
        for (int i = 0; i < m_w; ++i) {
            const int x = leftToRight ? i : m_w - 1 - i;
            const int channels[3] = {qRed(in[x]), qGreen(in[x]), qBlue(in[x])};
            int levels[3];
            for (int c = 0; c < 3; ++c) {
                const int v = channels[c] + cur[size_t(x) * 3 + size_t(c)];
                // Carried error may push v outside 0 to 255; qBound keeps the level from 0 to 5.
                const int level = qBound(0, (v * 5 + 128) / 255, 5);
                levels[c] = level;
                // Error against the level's value, level x 51. Example: v 100 gives level 2 (102)
                // and error -2.
                const int e = v - 51 * level;
                spread(cur, x + step, c, (e * 7) >> 4);
                spread(next, x, c, (e * 5) >> 4);
                spread(next, x + step, c, (e * 1) >> 4);
                if (!(leftToRight && x == 1))
                    spread(next, x - step, c, (e * 3) >> 4);
            }
            out[x] = uchar(cubeIndex(levels[0], levels[1], levels[2]));
        }
    }

private:
    void spread(std::vector<int> &row, int x, int channel, int share)
    {
        // Shares past the row's ends are dropped.
        if (x >= 0 && x < m_w)
            row[size_t(x) * 3 + size_t(channel)] += share;
    }

    int m_w;
    // Three ints per pixel, one per channel, for the current and the next row.
    std::vector<int> m_err[2];
};

void quantiseToCube(const QImageMill &src, QImageMill &dst, Qt::ImageConversionFlags flags)
{
    const bool alpha = src.format() == QImage::Format_ARGB32;
    // RGB32 pixels are read as opaque; ARGB32 keeps its alpha for the mask pass below.
    const QRgb mask = alpha ? 0 : Opaque;
    // Entries 216 to 255 stay opaque black; the colour pass uses only the cube's first 216.
    QVector<QRgb> palette(256, Opaque);
    // Level n is n x 51 in each channel.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                palette[cubeIndex(r, g, b)] = Opaque + QRgb(r * 51) * 65536 + QRgb(g * 51) * 256 + QRgb(b * 51);
    const DitherMethod method = colourMethod(flags);
    const int w = src.width();
    // Built whatever the method; only diffusion uses its error rows.
    CubeDiffuser diffuser(w);
    std::vector<QRgb> row(static_cast<size_t>(w));
    for (int y = 0; y < src.height(); ++y) {
        const QRgb *in = reinterpret_cast<const QRgb *>(src.scanLineEx(y));
        for (int x = 0; x < w; ++x)
            row[size_t(x)] = in[x] | mask;
        uchar *out = dst.scanLineEx(y);
        if (method == Threshold)
            quantiseRowThreshold(row.data(), out, w);
        else if (method == Ordered)
            quantiseRowOrdered(row.data(), out, w, y);
        else
            diffuser.row(row.data(), out, y);
    }
    if (alpha) {
        // Entry 216 becomes transparent and marks every pixel the alpha pass leaves clear.
        palette[216] = 0;
        // Inverse alpha dithered to bits: a set bit keeps the colour, a clear one becomes 216.
        // Example under Threshold: alpha 200 stays, alpha 50 turns transparent.
        ditherToBits(src, inverseAlphaValues, alphaMethod(flags), [&](int y, const uchar *bits) {
            uchar *out = dst.scanLineEx(y);
            for (int x = 0; x < w; ++x)
                if (!((bits[x >> 3] << (x & 7)) & 0x80))
                    out[x] = 216;
        });
    }
    dst.setColorTable(palette);
}

bool rgbToIndexed(const QImageMill &src, QImageMill &dst, Qt::ImageConversionFlags flags)
{
    // The cube is used when the flags' 0xC0 bits equal Qt::PreferDither or the source has alpha;
    // otherwise an exact palette is tried and the cube follows only when more than 256 colours
    // turn up.
    const bool cube = (int(flags) & 0xC0) == Qt::PreferDither || src.format() == QImage::Format_ARGB32;
    if (cube || !exactPalette(src, dst, Opaque))
        quantiseToCube(src, dst, flags);
    return true;
}

// ---- in place --------------------------------------------------------------

bool relabelIndexed(QImageMill &image, QImage::Format target, int (*value)(QRgb))
{
    // The bytes can stay only when the table is the identity; otherwise false, with the image
    // untouched.
    if (!identityTable(image.colorTable(), value))
        return false;
    image.setFormat(target);
    return true;
}

bool inplaceIndexedToGrey(QImageMill &image, Qt::ImageConversionFlags)
{
    return relabelIndexed(image, QImage::Format_Grayscale8, grey);
}

bool inplaceIndexedToAlpha(QImageMill &image, Qt::ImageConversionFlags)
{
    return relabelIndexed(image, QImage::Format_Alpha8, alphaOf);
}

template <bool Swap, bool OpaqueResult>
void rewritePixels(QImageMill &image)
{
    for (int y = 0; y < image.height(); ++y) {
        quint32 *px = reinterpret_cast<quint32 *>(image.scanLineEx(y));
        for (int x = 0; x < image.width(); ++x) {
            quint32 p = px[x];
            // Example: 0x11223344 becomes 0x11443322: bytes 0 and 2 swap, 1 and 3 stay.
            if (Swap)  // RGBA byte order to BGRA
                p = (p & 0xFF00FF00u) | (p & 0xFF) << 16 | (p >> 16 & 0xFF);
            if (OpaqueResult)
                p |= Opaque;
            px[x] = p;
        }
    }
}

template <QImage::Format Target, bool Swap, bool OpaqueResult>
bool inplaceRewrite(QImageMill &image, Qt::ImageConversionFlags)
{
    rewritePixels<Swap, OpaqueResult>(image);
    image.setFormat(Target);
    return true;
}

template <bool Alpha>
bool inplaceRamp(QImageMill &image, Qt::ImageConversionFlags)
{
    // Only the label and table change; the bytes already are indexes into the ramp.
    image.setFormat(QImage::Format_Indexed8);
    image.setColorTable(ramp(Alpha));
    return true;
}

// ---- tables ----------------------------------------------------------------

struct ConverterTables
{
    // A null entry means the pair is not supported.
    Converter convert[FormatCount][FormatCount] = {};
    InPlaceConverter inPlace[FormatCount][FormatCount] = {};

    ConverterTables()
    {
        using F = QImage;
        for (F::Format mono : {F::Format_Mono, F::Format_MonoLSB}) {
            for (F::Format t : {F::Format_RGB32, F::Format_ARGB32, F::Format_ARGB32_Premultiplied})
                convert[mono][t] = monoToRgb;
            convert[mono][F::Format_Indexed8] = monoToIndexed;
        }
        // Between the two 1-bit orders only the bits within each byte reverse.
        convert[F::Format_Mono][F::Format_MonoLSB] = monoToMono;
        convert[F::Format_MonoLSB][F::Format_Mono] = monoToMono;
        for (F::Format t : {F::Format_RGB32, F::Format_ARGB32, F::Format_ARGB32_Premultiplied})
            convert[F::Format_Indexed8][t] = indexedToRgb;
        convert[F::Format_Indexed8][F::Format_Grayscale8] = indexedToGrey;
        convert[F::Format_Indexed8][F::Format_Alpha8] = indexedToAlpha;
        convert[F::Format_RGB32][F::Format_Indexed8] = rgbToIndexed;
        convert[F::Format_ARGB32][F::Format_Indexed8] = rgbToIndexed;
        convert[F::Format_Grayscale8][F::Format_Indexed8] = greyToIndexed;
        convert[F::Format_Alpha8][F::Format_Indexed8] = alphaToIndexed;
        convert[F::Format_RGBA64][F::Format_ARGB32] = rgba64ToArgb;
        convert[F::Format_RGB32][F::Format_Grayscale8] = rgbToGrey;
        convert[F::Format_ARGB32][F::Format_Grayscale8] = rgbToGrey;
        // RGB32 to premultiplied needs only opaque alpha, which is already premultiplied.
        convert[F::Format_RGB32][F::Format_ARGB32] = setOpaque;
        convert[F::Format_RGB32][F::Format_ARGB32_Premultiplied] = setOpaque;
        convert[F::Format_ARGB32][F::Format_RGB32] = setOpaque;
        for (F::Format s : {F::Format_Indexed8, F::Format_RGB32, F::Format_ARGB32}) {
            convert[s][F::Format_Mono] = toMono;
            convert[s][F::Format_MonoLSB] = toMono;
        }

        inPlace[F::Format_Indexed8][F::Format_Grayscale8] = inplaceIndexedToGrey;
        inPlace[F::Format_Indexed8][F::Format_Alpha8] = inplaceIndexedToAlpha;
        // In-place pairs keep 32 bits a pixel and only rewrite or relabel them.
        inPlace[F::Format_RGB32][F::Format_ARGB32] = inplaceRewrite<F::Format_ARGB32, false, true>;
        inPlace[F::Format_RGB32][F::Format_ARGB32_Premultiplied] =
            inplaceRewrite<F::Format_ARGB32_Premultiplied, false, true>;
        inPlace[F::Format_ARGB32][F::Format_RGB32] = inplaceRewrite<F::Format_RGB32, false, true>;
        for (F::Format s : {F::Format_RGBX8888, F::Format_RGBA8888}) {
            inPlace[s][F::Format_RGB32] = inplaceRewrite<F::Format_RGB32, true, true>;
            inPlace[s][F::Format_ARGB32] = inplaceRewrite<F::Format_ARGB32, true, false>;
        }
        inPlace[F::Format_RGBA8888_Premultiplied][F::Format_ARGB32_Premultiplied] =
            inplaceRewrite<F::Format_ARGB32_Premultiplied, true, false>;
        inPlace[F::Format_RGBA8888][F::Format_RGBX8888] = inplaceRewrite<F::Format_RGBX8888, false, true>;
        inPlace[F::Format_Grayscale8][F::Format_Indexed8] = inplaceRamp<false>;
        inPlace[F::Format_Alpha8][F::Format_Indexed8] = inplaceRamp<true>;
    }
};

// Filled once at static initialisation.
const ConverterTables Tables;

bool validFormat(QImage::Format format)
{
    // Checked before the tables are indexed, so out-of-range formats find no entry.
    return format > QImage::Format_Invalid && format < FormatCount;
}

} // namespace

QImageMill convert_big_image(const QImageMill &source, QImage::Format format, Qt::ImageConversionFlags flags)
{
    // The same format returns the source as it is.
    if (source.format() == format)
        return source;
    // Unknown formats, unsupported pairs, a failed allocation and a failed converter each give a
    // null QImageMill.
    if (!validFormat(source.format()) || !validFormat(format))
        return QImageMill();
    const Converter converter = Tables.convert[source.format()][format];
    if (!converter)
        return QImageMill();
    QImageMill result;
    // Created at full size before the converter runs, as converters only fill rows.
    if (!QImageMill::create(result, source.width(), source.height(), format))
        return QImageMill();
    if (!converter(source, result, flags))
        return QImageMill();
    return result;
}

bool convert_big_image_inplace(QImageMill &image, QImage::Format format, Qt::ImageConversionFlags flags)
{
    if (image.format() == format)
        return true;
    if (!validFormat(image.format()) || !validFormat(format))
        return false;
    const InPlaceConverter converter = Tables.inPlace[image.format()][format];
    // False for a pair with no in-place routine, leaving the image unchanged.
    return converter && converter(image, flags);
}

QImageMill QImageMill::convertToFormat(QImage::Format format, Qt::ImageConversionFlags flags) const
{
    // Images that are not big go through QImage's own conversion.
    if (!isBigImage())
        return QImageMill(QImage::convertToFormat(format, flags));
    QImageMill result = convert_big_image(*this, format, flags);
    // Metadata is copied only when the result uses other bits than the source, which a same-format
    // return may not.
    if (!result.isNull() && result.constBits() != constBits()) {
        result.setDotsPerMeterX(dotsPerMeterX());
        result.setDotsPerMeterY(dotsPerMeterY());
        result.setDevicePixelRatio(devicePixelRatio());
        const QStringList keys = textKeys();
        for (const QString &key : keys)
            result.setText(key, text(key));
    }
    return result;
}

void QImageMill::convertTo(QImage::Format format, Qt::ImageConversionFlags flags)
{
    if (!isBigImage()) {
        QImage::convertTo(format, flags);
        return;
    }
    // A pair without an in-place routine leaves the image in its format, and nothing reports it.
    convert_big_image_inplace(*this, format, flags);
}

QImage converImageFormat(QImage &image, QImage::Format format)
{
    // The argument is copied first, so the caller's image keeps its format.
    QImage copy = image;
    copy.convertTo(format);
    return copy;
}
