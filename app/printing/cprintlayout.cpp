/*
 * Integer arithmetic turns a page size, a picture size, a position mode and an alignment into a
 * target rectangle on the page and a source rectangle in the picture. It also gives the free-scale
 * size, the page count and the preview size. place first fixes the source and target sizes by
 * mode. The alignment then positions the target inside the page and the source inside the picture,
 * using the same grid cell for both.
 */
#include "cprintlayout.h"

#include <QtGlobal>
#include <limits>

namespace {

// The offset of a length inside a span for a column (or row) of the alignment
// grid: 0 start, 1 centre, 2 end; never below 0.
int alignedOffset(int span, int length, int cell)
{
    // Example: span 1000, length 600 and cell 1 give 200. A length larger than the span gives a
    // negative offset, which is clamped to 0.
    const int offset = cell == 0 ? 0 : cell == 1 ? (span - length) / 2 : span - length;
    return qMax(0, offset);
}

// The target spans the page's width; the picture's rows that would run past
// the page's height are left out.
void fitWidth(const QSize &page, QSize &source, QSize &target)
{
    target.setWidth(page.width());
    // The 64-bit products keep large pictures from overflowing int. Example: on a 2480x3508 page,
    // a 1000x4000 picture would be 9920 high. The target is cut to 3508, and the source keeps
    // 3508*1000/2480 = 1414 rows.
    target.setHeight(int(qint64(source.height()) * page.width() / source.width()));
    if (target.height() > page.height()) {
        target.setHeight(page.height());
        source.setHeight(int(qint64(target.height()) * source.width() / target.width()));
    }
}

void fitHeight(const QSize &page, QSize &source, QSize &target)
{
    target.setHeight(page.height());
    // Same as fitWidth with the axes swapped: the target takes the page's height, and columns that
    // would overflow the width are cut from the source.
    target.setWidth(int(qint64(source.width()) * page.height() / source.height()));
    if (target.width() > page.width()) {
        target.setWidth(page.width());
        source.setWidth(int(qint64(target.width()) * source.height() / target.height()));
    }
}

} // namespace

CPrintLayout::Placement CPrintLayout::place(const QSize &page, const QSize &picture, const QString &positionMode,
                                            int alignIndex)
{
    // An empty page or picture returns empty rectangles, so a picture that failed to load draws
    // nothing.
    if (page.isEmpty() || picture.isEmpty())
        return {};
    QString mode = positionMode;
    QSize source = picture;
    QSize target = page;
    if (mode == QLatin1String("trueSize") || mode == QLatin1String("freeScale")) {
        // trueSize and freeScale keep one picture pixel per page pixel: the source is cut to the
        // page and the target takes the same size.
        source = source.boundedTo(page);
        target = source;
    } else if (mode != QLatin1String("fillPage") && mode != QLatin1String("widthFit")
               && mode != QLatin1String("heightFit")) {
        // "autoFit", and any unknown mode as the default
        const bool wider = double(source.width()) / source.height() > double(page.width()) / page.height();
        // Example: a 4000x3000 picture (ratio 1.33) on a 2480x3508 page (ratio 0.71) counts as
        // wider, so it spans the width and fits whole in height. fillPage reaches the alignment
        // step with the whole picture and the whole page, so it is stretched.
        mode = wider ? QStringLiteral("widthFit") : QStringLiteral("heightFit");
    }
    if (mode == QLatin1String("widthFit"))
        fitWidth(page, source, target);
    else if (mode == QLatin1String("heightFit"))
        fitHeight(page, source, target);

    // An alignment outside 0 to 8 centres the picture (4). Example: 5 gives column 2 and row 1,
    // which is the right edge at mid height. Because the source uses the same cell, a cut picture
    // keeps its right part.
    const int align = alignIndex >= 0 && alignIndex <= 8 ? alignIndex : 4;
    const int column = align % 3;
    const int row = align / 3;
    Placement placement;
    placement.target = QRect(
        QPoint(alignedOffset(page.width(), target.width(), column), alignedOffset(page.height(), target.height(), row)),
        target);
    placement.source = QRect(QPoint(alignedOffset(picture.width(), source.width(), column),
                                    alignedOffset(picture.height(), source.height(), row)),
                             source);
    return placement;
}

QSize CPrintLayout::scaledPicture(const QSize &picture, const QString &positionMode, double freeScale)
{
    if (positionMode != QLatin1String("freeScale") || picture.isEmpty())
        return picture;
    // A scale that would leave nothing keeps one pixel; one past the int range is cut there.
    const auto scaled = [freeScale](int length) {
        return int(qBound(1.0, length * freeScale, double(std::numeric_limits<int>::max())));
    };
    return QSize(scaled(picture.width()), scaled(picture.height()));
}

int CPrintLayout::pagesToDraw(int copyCount, bool printerMakesCopies)
{
    // Zero or a negative copy count still draws one page.
    if (copyCount < 1 || printerMakesCopies)
        return 1;
    return copyCount;
}

QSize CPrintLayout::previewSize(const QSize &picture, const QSize &limit, double *scale)
{
    *scale = 1.0;
    // scale is set to 1.0 before any return, so callers always get a value. It stays 1.0 when the
    // picture already fits or either size is empty.
    if (picture.isEmpty() || limit.isEmpty()
        || (picture.width() <= limit.width() && picture.height() <= limit.height()))
        return picture;
    // Example: 4000x3000 into 800x800 gives 800x600 and scale 0.2. A 10000x10 picture would get
    // height 0 and is kept at 1 pixel. The scale is taken from the width only.
    const QSize fitted = picture.scaled(limit, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    *scale = double(fitted.width()) / picture.width();
    return fitted;
}
