#pragma once

#include <QRect>
#include <QSize>

// What a JPEG read decodes: the reader's clip rectangle and scaled size turned
// into a DCT scale, the rows and columns to decode at that scale and the
// memory it takes. Arithmetic only, so that it can be checked without a file.
class LvJpegDecodePlan
{
public:
    // Decoded columns [left, left + width) of the scaled picture.
    struct Columns
    {
        int left;
        int width;
    };

    LvJpegDecodePlan(const QSize &picture, const QRect &clipRect, const QSize &scaledSize);

    // A clip that misses the picture leaves nothing to read.
    bool isEmpty() const { return m_clip.isEmpty(); }
    QRect clip() const { return m_clip; }
    // The size the read hands back.
    QSize wanted() const { return m_wanted; }
    bool isScaled() const { return m_wanted != m_clip.size(); }
    bool isWholePicture() const { return !isScaled() && m_clip == QRect(QPoint(), m_picture); }
    // n of the DCT scale n/8 the decoder is asked for.
    int scaleNumerator() const { return m_numerator; }

    // The clip in the pixels of the picture as the decoder sizes it at that scale.
    QRect region(const QSize &output) const;
    // The decoder smooths subsampled colour as if a crop's edges were the
    // picture's, so the crop reaches margin pixels past the clip on either side.
    static Columns cropColumns(const QRect &region, int outputWidth, int margin);
    // The picture and, for progressive files, every coefficient kept until the last scan.
    qint64 bytesNeeded(const QRect &region, int components, bool multipleScans) const;

private:
    QSize m_picture;
    QRect m_clip;
    QSize m_wanted;
    int m_numerator;
};
