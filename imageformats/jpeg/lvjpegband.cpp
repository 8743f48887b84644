#include "lvjpegband.h"

#include <QFile>
#include <chrono>
#include <cstring>
#include <lcms2.h>

#include "lvjpegerrors.h"
#include "qimagemill.h"

namespace {

// Share of the rows the reader's own decoder keeps. Parsing the skipped
// entropy-coded data weighs more the more bytes each pixel takes: measured
// best near 0.57 for a smooth picture at 0.04 bytes a pixel, 0.62 at 0.12
// and 0.67 for camera-like detail at 0.5.
double upperShare(double fileBytesPerPixel)
{
    return qBound(0.56, 0.56 + 0.5 * fileBytesPerPixel, 0.68);
}

struct FileCloser
{
    FILE *file;
    ~FileCloser()
    {
        if (file)
            fclose(file);
    }
};

} // namespace

LvJpegBand::LvJpegBand(const QString &fileName, int colourSpace, const QSize &size, int firstRow, RowAt rowAt,
                       const QByteArray &icc)
    : m_fileName(fileName)
    , m_colourSpace(colourSpace)
    , m_size(size)
    , m_firstRow(firstRow)
    , m_rowAt(std::move(rowAt))
    , m_icc(icc)
{
}

LvJpegBand::~LvJpegBand()
{
    cancel();
    if (m_thread.joinable())
        m_thread.join();
}

int LvJpegBand::splitRow(int height, int rowGroup, double fileBytesPerPixel)
{
    if (rowGroup <= 0)
        return height;
    return int(height * upperShare(fileBytesPerPixel)) / rowGroup * rowGroup;
}

void LvJpegBand::start()
{
    m_thread = std::thread([this] { run(); });
}

void LvJpegBand::cancel()
{
    m_cancelled = true;
}

bool LvJpegBand::finish(const std::function<bool(int)> &reportRows)
{
    while (!m_finished) {
        if (!reportRows(m_done)) {
            cancel();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_thread.join();
    return m_ok && !m_cancelled && reportRows(m_done);
}

void LvJpegBand::run()
{
    m_ok = decode();
    m_finished = true;
}

bool LvJpegBand::decode()
{
    FileCloser file{fopen(QFile::encodeName(m_fileName).constData(), "rb")};
    if (!file.file)
        return false;
    jpeg_decompress_struct info;
    memset(&info, 0, sizeof info);
    // The reader's transform belongs to its own thread.
    QImageMill colour;
    if (!m_icc.isEmpty())
        colour.prepareIccReadTransform(TYPE_BGRA_8, TYPE_BGRA_8, m_icc);
    LvJpegErrors errors;
    errors.install(reinterpret_cast<j_common_ptr>(&info));
    if (setjmp(errors.jump)) {
        colour.releaseIccReadTransform();
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file.file);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = J_COLOR_SPACE(m_colourSpace);
    info.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&info);
    // The file is opened a second time: it must still be the same picture,
    // or its rows would not fit the target's.
    const int lastRow = m_size.height();
    bool ok = QSize(int(info.output_width), int(info.output_height)) == m_size
        && int(jpeg_skip_scanlines(&info, JDIMENSION(m_firstRow))) == m_firstRow;
    const uint width = info.output_width;
    JSAMPROW rows[16];
    for (int y = m_firstRow; ok && y < lastRow && !m_cancelled;) {
        const int count = qMin(qMin(int(info.rec_outbuf_height), 16), lastRow - y);
        for (int i = 0; i < count; ++i)
            rows[i] = m_rowAt(y + i);
        const int got = int(jpeg_read_scanlines(&info, rows, JDIMENSION(count)));
        for (int i = 0; i < got && !m_icc.isEmpty(); ++i)
            colour.doIccTransformRead(rows[i], rows[i], width, 1, width * 4, width * 4);
        ok = got > 0;
        y += got;
        m_done = y - m_firstRow;
    }
    colour.releaseIccReadTransform();
    jpeg_abort_decompress(&info);
    jpeg_destroy_decompress(&info);
    return ok && m_done == lastRow - m_firstRow;
}
