#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <functional>

// Where a second decoder can begin on its own in a sequential JPEG with
// restart markers: the first restart interval past a given byte that also
// begins a row of MCUs. The data before it need not be decoded, only its
// markers counted, because every interval starts with fresh DC predictions.
class LvJpegRestartEntry
{
public:
    struct Layout
    {
        qint64 dataStart; // first byte after the start-of-scan segment
        int restartInterval; // in MCUs
        int mcusPerRow;
        int mcuRows;
    };
    // Reads up to size bytes at offset; fewer at the end of the file.
    using ReadAt = std::function<qint64(qint64 offset, char *to, qint64 size)>;

    LvJpegRestartEntry() = default;

    // Invalid when the data has no such interval: no markers, a marker other
    // than a restart before it, or the end of the file.
    static LvJpegRestartEntry find(const ReadAt &read, const Layout &layout, qint64 fromByte);
    // The file's header up to the entropy-coded data with the frame made
    // rowsLeft rows high; empty unless there is one frame, sequential Huffman.
    static QByteArray header(const QByteArray &fileHeader, int rowsLeft);

    bool isValid() const { return m_mcuRow > 0; }
    // First byte of the interval's data, after its restart marker.
    qint64 dataOffset() const { return m_dataOffset; }
    qint64 interval() const { return m_interval; }
    int mcuRow() const { return m_mcuRow; }

private:
    LvJpegRestartEntry(qint64 dataOffset, qint64 interval, int mcuRow);

    qint64 m_dataOffset = -1;
    qint64 m_interval = 0;
    int m_mcuRow = 0;
};
