/*
 * Runs one print on the user-interface thread. print sets up a QPrinter from the parsed choices
 * and can let the system dialog change them. It then loads the picture, scales it for free scale,
 * and hands it to draw, which asks CPrintLayout where it lands and paints it once per page. setUp
 * runs before the dialog, so the dialog opens with the page's choices, and whatever the user
 * changes there is read back from the printer by draw.
 */
#include "cprintjob.h"

#include <QDebug>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <qimagemill.h>

#include "cprintlayout.h"
#include "cprintsource.h"

void CPrintJob::setUp(QPrinter &printer, const CPrintParams &params)
{
    if (!params.printerName.isEmpty())
        printer.setPrinterName(params.printerName);
    printer.setOutputFormat(QPrinter::NativeFormat);
    // An id outside the page-size enum, such as -1, falls back to A4; likewise a resolution of 0
    // or less becomes 300 dpi, and fewer than one copy becomes one.
    const bool knownSize = params.sizeId >= 0 && params.sizeId <= QPageSize::LastPageSize;
    printer.setPageSize(QPageSize(knownSize ? QPageSize::PageSizeId(params.sizeId) : QPageSize::A4));
    printer.setResolution(params.printDpi > 0 ? params.printDpi : 300);
    printer.setPageOrientation(params.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setCopyCount(qMax(1, params.printNumber));
    printer.setFullPage(true);
    printer.setDocName(QStringLiteral("lumivue"));
}

bool CPrintJob::draw(QPrinter &printer, const QImageMill &picture, const CPrintParams &params)
{
    QPainter painter;
    if (!painter.begin(&printer)) {
        qWarning() << "printer could not be opened:" << printer.printerName();
        return false;
    }
    const CPrintLayout::Placement placement = CPrintLayout::place(
        QSize(printer.width(), printer.height()), picture.size(), params.positionMode, params.alignIndex);
    // The copy count is read back from the printer because the dialog may have changed it. For
    // example, 3 copies draw 1 page on a printer that makes copies itself and 3 pages otherwise.
    const int pages = CPrintLayout::pagesToDraw(printer.copyCount(), printer.supportsMultipleCopies());
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            printer.newPage();
        painter_drawImageEx(&painter, QRectF(placement.target), picture, QRectF(placement.source));
    }
    return painter.end();
}

bool CPrintJob::print(const CPrintParams &params, const CPrintSource &source, bool showDialog, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    setUp(printer, params);
    if (showDialog) {
        QPrintDialog dialog(&printer, parent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    // A document that is not a picture still returns true once the dialog has been accepted or
    // skipped.
    if (params.docType != QLatin1String("normalImg"))
        return true;
    QImageMill picture = source.picture();
    const QSize size = CPrintLayout::scaledPicture(picture.size(), params.positionMode, params.freeScale);
    // Only free scale changes the size, so the other modes draw the loaded picture without a
    // scaling pass.
    if (size != picture.size())
        picture = picture.scaled(size);
    return draw(printer, picture, params);
}
