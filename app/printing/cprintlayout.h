#pragma once

#include <QRect>
#include <QSize>
#include <QString>

// Where a picture lands on a printed page, shared by the print job and the
// print page's preview (which works in page points). Pure arithmetic.
//
// Position modes: "trueSize" (one picture pixel per device pixel, cut to the
// page), "autoFit" (widthFit or heightFit, whichever keeps all of the picture
// on the page), "widthFit", "heightFit" (the picture spans the page's width or
// height; what overflows the other side is cut), "fillPage" (stretched over
// the page) and "freeScale" (scaled by a factor first, then like trueSize).
// Alignments are numbered 0 left top … 8 right bottom, row by row; they place
// the target on the page and choose which part of a cut picture is kept.
class CPrintLayout
{
public:
    struct Placement
    {
        QRect target; // on the page, in device pixels
        QRect source; // in the picture drawn
    };

    // picture is the picture drawn: for "freeScale" already scaled (scaledPicture).
    static Placement place(const QSize &page, const QSize &picture, const QString &positionMode, int alignIndex);
    // The size the picture is drawn from: multiplied by freeScale (integer
    // parts) in "freeScale", else unchanged.
    static QSize scaledPicture(const QSize &picture, const QString &positionMode, double freeScale);
    // Pages to draw for copyCount copies: one when the printer makes the copies itself.
    static int pagesToDraw(int copyCount, bool printerMakesCopies);
    // The preview's size: picture fitted into limit keeping its aspect
    // ratio when it is larger, else unchanged; scale is new width / old width.
    static QSize previewSize(const QSize &picture, const QSize &limit, double *scale);
};
