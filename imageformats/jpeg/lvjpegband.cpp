#include "lvjpegband.h"

#include <QFile>
#include <chrono>
#include <cstring>
#include <lcms2.h>
#include <memory>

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

const int SourceBytes = 65536;

// Serves a restart entry's header, then the file's bytes from the interval
// on with restart numbers counted from the entry, as a decoder of a picture
// beginning there expects them.
struct RestartSource
{
    jpeg_source_mgr pub;
    const LvJpegBand::Restart *restart;
    qint64 at;
    bool headerServed;
    bool afterFF;
    JOCTET buffer[SourceBytes];
};

// Markers are rare in entropy-coded data: the search hops from 0xFF to 0xFF.
void renumber(RestartSource &src, JOCTET *bytes, qint64 count)
{
    for (qint64 i = 0; i < count; ++i) {
        if (!src.afterFF) {
            const void *ff = memchr(bytes + i, 0xFF, size_t(count - i));
            if (!ff)
                return;
            i = static_cast<const JOCTET *>(ff) - bytes;
            src.afterFF = true;
            continue;
        }
        if (bytes[i] == 0xFF)
            continue;
        if ((bytes[i] & 0xF8) == 0xD0)
            bytes[i] = JOCTET(0xD0 | ((bytes[i] - 0xD0 - src.restart->renumber) & 7));
        src.afterFF = false;
    }
}

boolean fillRestart(j_decompress_ptr info)
{
    auto *src = reinterpret_cast<RestartSource *>(info->src);
    if (!src->headerServed) {
        src->headerServed = true;
        src->pub.next_input_byte = reinterpret_cast<const JOCTET *>(src->restart->header.constData());
        src->pub.bytes_in_buffer = size_t(src->restart->header.size());
        return TRUE;
    }
    const qint64 n = src->restart->readAt(src->at, reinterpret_cast<char *>(src->buffer), SourceBytes);
    if (n <= 0) {
        // A truncated file ends as if an end marker followed.
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        src->pub.bytes_in_buffer = 2;
    } else {
        renumber(*src, src->buffer, n);
        src->at += n;
        src->pub.bytes_in_buffer = size_t(n);
    }
    src->pub.next_input_byte = src->buffer;
    return TRUE;
}

void skipRestart(j_decompress_ptr info, long count)
{
    auto *src = reinterpret_cast<RestartSource *>(info->src);
    while (count > long(src->pub.bytes_in_buffer)) {
        count -= long(src->pub.bytes_in_buffer);
        fillRestart(info);
    }
    if (count > 0) {
        src->pub.next_input_byte += count;
        src->pub.bytes_in_buffer -= size_t(count);
    }
}

void noSourceAction(j_decompress_ptr)
{ }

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
{ }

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

void LvJpegBand::enterAtRestart(const Restart &restart, int scaleNumerator)
{
    m_restart = restart;
    m_scaleNumerator = scaleNumerator;
}

void LvJpegBand::reduceTo(const QSize &output, int bytesPerPixel)
{
    m_reducer.reset(new LvJpegReducer(m_size, output, bytesPerPixel, m_firstRow, m_rowAt));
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
    const bool atRestart = bool(m_restart.readAt);
    FileCloser file{atRestart ? nullptr : fopen(QFile::encodeName(m_fileName).constData(), "rb")};
    if (!atRestart && !file.file)
        return false;
    // Made before the jump frame: a decoder error returns past it.
    std::unique_ptr<RestartSource> source(atRestart ? new RestartSource : nullptr);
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
    if (atRestart) {
        source->restart = &m_restart;
        source->at = m_restart.dataOffset;
        source->headerServed = false;
        source->afterFF = false;
        source->pub.bytes_in_buffer = 0;
        source->pub.next_input_byte = nullptr;
        source->pub.init_source = noSourceAction;
        source->pub.fill_input_buffer = fillRestart;
        source->pub.skip_input_data = skipRestart;
        source->pub.resync_to_restart = jpeg_resync_to_restart;
        source->pub.term_source = noSourceAction;
        info.src = &source->pub;
    } else {
        jpeg_stdio_src(&info, file.file);
    }
    jpeg_read_header(&info, TRUE);
    info.out_color_space = J_COLOR_SPACE(m_colourSpace);
    info.scale_num = unsigned(m_scaleNumerator);
    info.scale_denom = 8;
    info.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&info);
    const bool ok = decodeRows(info, colour);
    colour.releaseIccReadTransform();
    jpeg_abort_decompress(&info);
    jpeg_destroy_decompress(&info);
    return ok;
}

// The file is opened a second time: it must still be the same picture, or
// its rows would not fit the target's.
bool LvJpegBand::decodeRows(jpeg_decompress_struct &info, QImageMill &colour)
{
    const int lastRow = m_size.height();
    const uint width = info.output_width;
    bool ok = int(width) == m_size.width();
    if (m_restart.readAt) {
        const int context = m_restart.contextRows;
        ok = ok && int(info.output_height) == lastRow - m_firstRow + context;
        m_contextRow.resize(size_t(width) * size_t(qMax(1, info.output_components)));
        JSAMPROW row = m_contextRow.data();
        for (int i = 0; ok && i < context; ++i)
            ok = jpeg_read_scanlines(&info, &row, 1) == 1;
    } else {
        ok = ok && int(info.output_height) == lastRow
            && int(jpeg_skip_scanlines(&info, JDIMENSION(m_firstRow))) == m_firstRow;
    }
    JSAMPROW rows[16];
    for (int y = m_firstRow; ok && y < lastRow && !m_cancelled;) {
        const int count = qMin(qMin(int(info.rec_outbuf_height), 16), lastRow - y);
        for (int i = 0; i < count; ++i)
            rows[i] = m_reducer ? m_reducer->line(i) : m_rowAt(y + i);
        const int got = int(jpeg_read_scanlines(&info, rows, JDIMENSION(count)));
        for (int i = 0; i < got && !m_icc.isEmpty(); ++i)
            colour.doIccTransformRead(rows[i], rows[i], width, 1, width * 4, width * 4);
        ok = got > 0 && (!m_reducer || m_reducer->add(got));
        y += got;
        m_done = y - m_firstRow;
    }
    // Entered at an interval, the band cannot know how damage above it would
    // have changed its rows: any warning leaves them to the reader.
    const bool clean = !m_restart.readAt || info.err->num_warnings == 0;
    return ok && clean && m_done == lastRow - m_firstRow;
}
