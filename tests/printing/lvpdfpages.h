#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

// What a printed PDF holds, read with poppler's tools (pdfinfo, pdftoppm, pdfimages).
namespace LvPdf {
bool toolsAvailable();
int pageCount(const QString &pdf);
// Page page (1 for the first) drawn at dpi.
QImage renderPage(const QString &pdf, int page, int dpi);
// The pixel sizes of the pictures the PDF embeds, in page order.
QList<QSize> embeddedPictures(const QString &pdf);
// The bounding box of everything that is not paper white.
QRect inkBox(const QImage &page);
// How many of the sample points inside target differ from the picture's
// pixel that the layout puts there (target maps onto source); points near a
// colour edge of the picture are not counted.
int misplacedSamples(const QImage &page, const QImage &picture, const QRect &target, const QRect &source);
} // namespace LvPdf
