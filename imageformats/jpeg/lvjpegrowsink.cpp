/*
 * Takes rows from a started libjpeg decoder and writes them to the target, or to a reducer that
 * writes the target. Rows already in the target's layout go straight there, several at a time.
 * CMYK rows and rows cropped on the left are read one at a time into m_line and converted first.
 * m_done counts the input rows handled. m_stopped is set by a null row or by a reducer that
 * declines rows, and after that decode() does nothing more.
 */
#include "lvjpegrowsink.h"

#include <cstring>
#include <lcms2.h>

namespace {

// libjpeg hands out at most this many rows at once (rec_outbuf_height).
const int MaxRows = 16;

} // namespace

LvJpegRowSink::LvJpegRowSink(const FormatTarget &target)
    : m_target(target)
    , m_colour(target.mill() ? target.mill() : &m_ownColour)
{ }

LvJpegRowSink::~LvJpegRowSink()
{
    releaseColour();
}

void LvJpegRowSink::start(const jpeg_decompress_struct &info, int width, int skipColumns, QByteArray *icc)
{
    m_width = width;
    m_components = info.output_components;
    m_skipColumns = skipColumns;
    m_cmyk = info.out_color_space == JCS_CMYK;
    // Adobe writers store CMYK inverted.
    m_inverted = m_cmyk && info.saw_Adobe_marker;
    // Plain only when each decoded row is exactly the row wanted. CMYK needs converting, and a
    // skip or a wider output row needs cropping.
    m_plain = !m_cmyk && skipColumns == 0 && int(info.output_width) == width;
    if (!m_plain) {
        // m_bgr is scratch space for cmykRowToArgb, three bytes a pixel.
        m_line.resize(size_t(info.output_width) * size_t(m_components));
        m_bgr.resize(size_t(width) * 3);
    }
    m_useIcc = icc != nullptr;
    if (m_useIcc)
        m_colour->prepareIccReadTransform(TYPE_BGRA_8, TYPE_BGRA_8, *icc);
}

void LvJpegRowSink::decode(j_decompress_ptr info, int end)
{
    if (m_plain)
        decodePlain(info, end);
    else
        decodeConverting(info, end);
}

bool LvJpegRowSink::reach(int inputEnd)
{
    // With a reducer, the input rows become the fewer output rows it has written. A null row for
    // the last of them means stop.
    const int rows = m_reducer ? m_reducer->outputRowsBefore(inputEnd) : inputEnd;
    return rows <= 0 || m_target.row(rows - 1) != nullptr;
}

void LvJpegRowSink::releaseColour()
{
    if (m_useIcc)
        m_colour->releaseIccReadTransform();
    m_useIcc = false;
}

void LvJpegRowSink::decodePlain(j_decompress_ptr info, int end)
{
    JSAMPROW rows[MaxRows];
    while (!m_stopped && m_done < end) {
        // Example: with rec_outbuf_height 2, MaxRows 16 and 5 rows left, 2 rows are asked for.
        const int count = qMin(qMin(int(info->rec_outbuf_height), MaxRows), end - m_done);
        for (int i = 0; i < count && !m_stopped; ++i) {
            rows[i] = rowFor(i);
            m_stopped = !rows[i];
        }
        if (m_stopped)
            return;
        const int got = int(jpeg_read_scanlines(info, rows, JDIMENSION(count)));
        if (got <= 0)
            return;
        for (int i = 0; i < got && m_useIcc; ++i)
            toSrgb(rows[i]);
        // A reducer that declines more rows stops the sink, just as a null target row would.
        m_stopped = m_reducer && !m_reducer->add(got);
        m_done += got;
    }
}

void LvJpegRowSink::decodeConverting(j_decompress_ptr info, int end)
{
    while (!m_stopped && m_done < end) {
        uchar *out = rowFor(0);
        m_stopped = !out;
        if (m_stopped)
            return;
        JSAMPROW row = m_line.data();
        if (jpeg_read_scanlines(info, &row, 1) != 1)
            return;
        // The crop starts skipColumns pixels into the decoded line.
        convert(out, m_line.data() + size_t(m_skipColumns) * size_t(m_components));
        m_stopped = m_reducer && !m_reducer->add(1);
        ++m_done;
    }
}

void LvJpegRowSink::convert(uchar *out, uchar *in)
{
    if (!m_cmyk) {
        memcpy(out, in, size_t(m_width) * size_t(m_components));
        if (m_useIcc)
            toSrgb(out);
        return;
    }
    // The inversion is done in place in m_line, before the conversion reads it.
    if (m_inverted) {
        for (int i = 0; i < m_width * 4; ++i)
            in[i] = uchar(255 - in[i]);
    }
    cmykRowToArgb(out, in, m_bgr.data(), m_width);
}

void LvJpegRowSink::toSrgb(uchar *row)
{
    const uint width = uint(m_width);
    m_colour->doIccTransformRead(row, row, width, 1, width * 4, width * 4);
}
