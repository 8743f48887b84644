#pragma once

#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "formattarget.h"
#include "lvjpegreducer.h"
#include "qimagemill.h"

// Where the reader's decoder puts its rows. Plain rows are decoded straight
// into the target, a few at a time, or into a reducer that writes the target
// at the size asked for; converting rows (CMYK, or a crop wider
// than the clip) go through a line of the sink's own first. With an ICC
// profile the rows are turned to sRGB in place.
// A decoder error may jump out of decode(): nothing in it needs destroying,
// and the sink's owner releases the colour transform.
class LvJpegRowSink
{
public:
    explicit LvJpegRowSink(const FormatTarget &target);
    ~LvJpegRowSink();
    LvJpegRowSink(const LvJpegRowSink &) = delete;
    LvJpegRowSink &operator=(const LvJpegRowSink &) = delete;

    // For a started decoder whose rows hold skipColumns pixels before the
    // width wanted; icc, when not null, is the profile to convert from.
    void start(const jpeg_decompress_struct &info, int width, int skipColumns, QByteArray *icc);
    // Before start(): rows go through the reducer, which writes the target.
    void reduceThrough(LvJpegReducer *reducer) { m_reducer = reducer; }
    bool isPlain() const { return m_plain; }
    // Decodes rows up to end, or until the target says stop or the data ends.
    void decode(j_decompress_ptr info, int end);
    // Rows another decoder has filled count as done.
    void skipTo(int row) { m_done = row; }
    int done() const { return m_done; }
    // The decoded rows before inputEnd are final: reports the target rows
    // they make; false when the target says stop.
    bool reach(int inputEnd);
    bool isStopped() const { return m_stopped; }
    void releaseColour();
    FormatTarget &target() { return m_target; }

private:
    void decodePlain(j_decompress_ptr info, int end);
    void decodeConverting(j_decompress_ptr info, int end);
    void convert(uchar *out, uchar *in);
    void toSrgb(uchar *row);
    uchar *rowFor(int i) { return m_reducer ? m_reducer->line(i) : m_target.row(m_done + i); }

    FormatTarget m_target;
    LvJpegReducer *m_reducer = nullptr;
    QImageMill m_ownColour;
    QImageMill *m_colour;
    std::vector<uchar> m_line;
    std::vector<uchar> m_bgr;
    int m_width = 0;
    int m_components = 0;
    int m_skipColumns = 0;
    bool m_plain = true;
    bool m_cmyk = false;
    bool m_inverted = false;
    bool m_useIcc = false;
    int m_done = 0;
    bool m_stopped = false;
};
