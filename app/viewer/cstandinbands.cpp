#include "cstandinbands.h"

#include <QVector>
#include <cmath>
#include <cstring>
#include <qimagemill.h>

namespace {
// Source rows averaged per stand-in row: enough against aliasing from row to
// row, few enough that a gigapixel picture's bands cost little beside its decode.
const int kRowsPerRow = 3;
// Fewer stand-in rows than this wait for the next report (a repaint each).
const int kMinimumBand = 8;
} // namespace

CStandInBands::CStandInBands(const QSize &standIn, Deliver deliver)
    : m_size(standIn)
    , m_deliver(std::move(deliver))
{ }

void CStandInBands::advance(const QImageMill &source, int rowsDone)
{
    const int height = source.height();
    if (height <= 0 || m_size.isEmpty() || m_next >= m_size.height())
        return;
    const int end = rowsDone >= height ? m_size.height() : int(qint64(rowsDone) * m_size.height() / height);
    if (end <= m_next || (end - m_next < kMinimumBand && end < m_size.height()))
        return;
    const QImage rows = gatherRows(source, m_next, end, qMin(rowsDone, height));
    if (rows.isNull())
        return;
    const int top = m_next;
    m_next = end;
    m_deliver(rows.scaled(m_size.width(), end - top, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), top);
}

// The source rows behind stand-in rows [top, end), all final by then: every
// row they cover when that is a few, else kRowsPerRow spread evenly over them.
QImage CStandInBands::gatherRows(const QImageMill &source, int top, int end, int rowsDone) const
{
    const double step = double(source.height()) / m_size.height();
    QVector<int> picked;
    if (step <= kRowsPerRow) {
        const int last = qMin(rowsDone, int(std::ceil(end * step)));
        for (int from = int(top * step); from < last; ++from)
            picked.append(from);
    } else {
        for (int y = top; y < end; ++y)
            for (int s = 0; s < kRowsPerRow; ++s)
                picked.append(qMin(rowsDone - 1, int((y + (s + 0.5) / kRowsPerRow) * step)));
    }
    QImage rows(source.width(), qMax(1, picked.size()), source.format());
    if (rows.isNull() || picked.isEmpty())
        return QImage();
    rows.setColorTable(source.colorTable());
    const int bytes = qMin(rows.bytesPerLine(), source.bytesPerLine());
    for (int i = 0; i < picked.size(); ++i)
        memcpy(rows.scanLine(i), source.scanLineEx(picked.at(i)), size_t(bytes));
    return rows;
}
