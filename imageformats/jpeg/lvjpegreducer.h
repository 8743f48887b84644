#pragma once

#include <QSize>
#include <functional>
#include <vector>

// Reduces the rows of a DCT-scaled decode to the size asked for as they
// arrive, so that the scaled picture is never held whole. Each output pixel
// is the area average of the input pixels under it, input pixels on its edges
// weighed by the part they cover (weights in 1/256). Rows are weighed into
// the output rows they cover as they come; an output row's columns are
// averaged when its last input row is in.
// A reducer fed from an input row below the top writes only the output rows
// that start at or below that row, so two reducers on the two halves of a
// decode write every output row once, as one reducer on all rows would.
// Threading: one decoding thread at a time uses a reducer.
class LvJpegReducer
{
public:
    // Null: the output row cannot be written, and the reducer stops.
    using Output = std::function<unsigned char *(int)>;
    // Called once an output row is written; false stops the reducer.
    using Written = std::function<bool(int)>;
    // libjpeg hands out at most this many rows at once.
    static const int MaxRows = 16;

    LvJpegReducer(const QSize &input, const QSize &output, int bytesPerPixel, int firstInput, Output out,
                  Written written = Written());

    // Whether rows of this size reduce to that size (no dimension grows).
    static bool reduces(const QSize &input, const QSize &output);
    // Where a reducer fed from the top must be fed to so that every output
    // row that a reducer fed from `from` leaves out is written.
    int upperEnd(int from) const;
    // Output rows wholly made of the input rows before inputEnd.
    int outputRowsBefore(int inputEnd) const;
    QSize outputSize() const { return m_output; }

    // Where the next rows are decoded to (i < MaxRows), input-width pixels each.
    unsigned char *line(int i) { return m_lines.data() + size_t(i) * m_lineBytes; }
    // The next count input rows are in line(0) … line(count - 1). False when
    // an output row could not be written.
    bool add(int count);

private:
    // Weight (in 1/256) of input index i in output index j, for in inputs over out outputs.
    static int weight(qint64 i, qint64 j, qint64 in, qint64 out);
    int firstOutput(int from) const;
    void addRow(const unsigned char *row, int slot, int weight);
    bool flush();
    template <int Bpp> void averageColumns(unsigned char *out) const;

    QSize m_input;
    QSize m_output;
    int m_bpp;
    Output m_out;
    Written m_written;
    size_t m_lineBytes;
    size_t m_padded;
    std::vector<unsigned char> m_lines;
    // Weighed sums of the output row being made and of the next one.
    std::vector<quint16> m_sums[2];
    // Per output column: its first input column, how many it takes and their weights.
    std::vector<int> m_first;
    std::vector<int> m_count;
    std::vector<int> m_weightAt;
    std::vector<quint16> m_weights;
    int m_next;
    int m_firstOutput;
    int m_row = 0;
};
