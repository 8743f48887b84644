#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <jpeglib.h>

#include "lvjpegreducer.h"

class QImageMill;

// The lower rows of a large baseline JPEG file, decoded on a thread of their
// own by a decoder of their own while the reader's decoder does the upper
// rows. Up to the band the entropy-coded data is only parsed, so the two
// finish together when the band starts below the middle: the further below,
// the more of the work that parsing is. A file with restart markers is
// entered at a restart interval instead, with nothing above it parsed.
class LvJpegBand
{
public:
    using RowAt = std::function<unsigned char *(int)>;

    // Entering at a restart interval: the header of a picture that begins
    // with the interval's row of MCUs, the file's bytes from the interval on
    // (restart numbers counted from renumber), and the rows of that first MCU
    // row, decoded only so that the rows below see their neighbours above.
    struct Restart
    {
        QByteArray header;
        std::function<qint64(qint64, char *, qint64)> readAt;
        qint64 dataOffset = 0;
        int renumber = 0;
        int contextRows = 0;
    };

    // Rows [firstRow, size.height()) of the file's full-size decode to the
    // given libjpeg output colour space, written where rowAt says; with an ICC
    // profile, 32-bit rows are turned to sRGB through a transform of the band's
    // own. Nothing is written unless the file still decodes to that size.
    LvJpegBand(const QString &fileName, int colourSpace, const QSize &size, int firstRow, RowAt rowAt,
               const QByteArray &icc = QByteArray());
    ~LvJpegBand();
    LvJpegBand(const LvJpegBand &) = delete;
    LvJpegBand &operator=(const LvJpegBand &) = delete;

    // Where the band should start in a picture of this height whose row
    // groups (MCU rows) are rowGroup high, for a file of this many bytes per pixel.
    static int splitRow(int height, int rowGroup, double fileBytesPerPixel);

    // Before start(): decode at DCT scale n/8 and enter at a restart
    // interval. A decoder warning then fails the band, so that the reader's
    // decoder does those rows as it would alone.
    void enterAtRestart(const Restart &restart, int scaleNumerator);

    // Before start(): the rows go through a reducer to this size, which
    // writes the output rows whose input rows are all the band's through rowAt.
    void reduceTo(const QSize &output, int bytesPerPixel);

    int firstRow() const { return m_firstRow; }
    bool isCancelled() const { return m_cancelled; }
    void start();
    void cancel();
    // Waits for the band; reportRows(rows done) is called now and then on the
    // caller's thread and cancels the band by returning false.
    bool finish(const std::function<bool(int)> &reportRows);

private:
    void run();
    bool decode();
    bool decodeRows(jpeg_decompress_struct &info, QImageMill &colour);

    QString m_fileName;
    int m_colourSpace;
    QSize m_size;
    int m_firstRow;
    RowAt m_rowAt;
    QByteArray m_icc;
    Restart m_restart;
    int m_scaleNumerator = 8;
    std::unique_ptr<LvJpegReducer> m_reducer;
    std::vector<JSAMPLE> m_contextRow;
    std::atomic<int> m_done{0};
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_finished{false};
    bool m_ok = false;
    std::thread m_thread;
};
