#pragma once

#include <QVector>
#include <QtGlobal>

// The horizontal pass of the smooth scaler, planned once per operation: for
// each kept output column the input pixels and weights it takes. Every byte
// is an independent 8-bit channel.
class RowResampler
{
public:
    RowResampler(int srcW, int dstW, int bitsPerPixel, int x0, int x1);

    // Writes output pixels x0 .. x1-1 of one input row to out.
    void run(uchar *out, const uchar *in) const;
    int outputBytes() const { return m_columns * m_bpp; }

private:
    enum class Mode { Copy, Enlarge, Reduce };

    void planEnlarge();
    void planReduce();
    void enlarge(uchar *out, const uchar *in) const;
    void reduce(uchar *out, const uchar *in) const;
    template<int Bpp>
    void reduceFixed(uchar *out, const uchar *in) const;
    void reduce4(uchar *out, const uchar *in) const;
    template<int Window>
    int reduceWindowed(uchar *out, const quint32 *src) const;

    Mode m_mode;
    int m_srcW;
    int m_dstW;
    int m_bpp;
    int m_x0;
    int m_columns;
    // Enlarge: left input pixel, right input pixel and weight of the right one (0..255).
    // Reduce: first input pixel and pixel count.
    QVector<int> m_first;
    QVector<int> m_second;
    QVector<int> m_weight;
    // Reduce: exact reciprocal of each column's pixel count (0: divide).
    QVector<quint64> m_reciprocals32;
    // Reduce with 4-byte pixels: per pair of columns, divisor and 16-bit reciprocal per lane.
    QVector<quint16> m_divisors;
    QVector<quint16> m_reciprocals;
    bool m_simd = false;
    // Columns whose pixels are summed as a masked window of m_window (4 or 8)
    // pixels without a loop; the window never reaches past the input row.
    int m_window = 0;
    int m_windowColumns = 0;
};
