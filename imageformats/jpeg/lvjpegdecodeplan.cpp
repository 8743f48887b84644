#include "lvjpegdecodeplan.h"

namespace {

// Whether clip edge at (an edge of a picture of extent size) falls on a pixel boundary at DCT scale n/8.
bool edgeMapsExactly(int at, int size, int n)
{
    return at == 0 || at == size || (at * n) % 8 == 0;
}

// The smallest DCT scale n/8 at which the clip still covers the asked size and
// its edges fall on whole pixels of the scaled picture, so that nothing shifts.
int smallestNumerator(const QSize &full, const QRect &clip, const QSize &wanted)
{
    for (int n = 1; n < 8; ++n) {
        const bool covers = (clip.width() * n + 7) / 8 >= wanted.width() && (clip.height() * n + 7) / 8 >= wanted.height();
        const bool exact = edgeMapsExactly(clip.x(), full.width(), n)
            && edgeMapsExactly(clip.x() + clip.width(), full.width(), n) && edgeMapsExactly(clip.y(), full.height(), n)
            && edgeMapsExactly(clip.y() + clip.height(), full.height(), n);
        if (covers && exact)
            return n;
    }
    return 8;
}

} // namespace

LvJpegDecodePlan::LvJpegDecodePlan(const QSize &picture, const QRect &clipRect, const QSize &scaledSize)
    : m_picture(picture)
{
    const QRect full(QPoint(), picture);
    // An empty rectangle clips nothing, as with the toolkit's handler.
    m_clip = clipRect.isValid() ? clipRect.intersected(full) : full;
    // The scaled size is the size of the clipped part, as the toolkit defines it.
    m_wanted = scaledSize.isValid() && !scaledSize.isEmpty() ? scaledSize : m_clip.size();
    m_numerator = isScaled() && !isEmpty() ? smallestNumerator(picture, m_clip, m_wanted) : 8;
}

QRect LvJpegDecodePlan::region(const QSize &output) const
{
    const int n = m_numerator;
    auto map = [n](int at, int size, int scaled) { return at == size ? scaled : at * n / 8; };
    const int left = map(m_clip.x(), m_picture.width(), output.width());
    const int top = map(m_clip.y(), m_picture.height(), output.height());
    const int right = map(m_clip.x() + m_clip.width(), m_picture.width(), output.width());
    const int bottom = map(m_clip.y() + m_clip.height(), m_picture.height(), output.height());
    return QRect(left, top, right - left, bottom - top);
}

LvJpegDecodePlan::Columns LvJpegDecodePlan::cropColumns(const QRect &region, int outputWidth, int margin)
{
    const int left = qMax(0, region.x() - margin);
    const int right = qMin(outputWidth, region.x() + region.width() + margin);
    return {left, right - left};
}

qint64 LvJpegDecodePlan::bytesNeeded(const QRect &region, int components, bool multipleScans) const
{
    const qint64 coefficients = multipleScans ? qint64(m_picture.width()) * m_picture.height() * components * 2 : 0;
    return coefficients + qint64(region.width()) * region.height() * 4;
}
