/*
 * Builds the printer list the print page shows. For each available printer it makes a map of the
 * printer's name, whether it is the system default, and its papers, each with its page-size id,
 * key, name and pixel size at the given resolution. The default printer and A4 are moved to the
 * front of their lists.
 */
#include "cprinterlist.h"

#include <QPageSize>
#include <QPrinterInfo>

namespace {

QVariantList pageSizes(const QPrinterInfo &printer, int dpi)
{
    QVariantList sizes;
    for (const QPageSize &page : printer.supportedPageSizes()) {
        const QVariantMap entry{
            {"id", int(page.id())}, {"key", page.key()}, {"name", page.name()}, {"size", page.sizePixels(dpi)}};
        // Prepending A4 while appending the rest keeps the other papers in the order the print
        // system gives them.
        if (page.id() == QPageSize::A4)
            sizes.prepend(entry);
        else
            sizes.append(entry);
    }
    return sizes;
}

} // namespace

QVariantList CPrinterList::printers(int dpi)
{
    const QString defaultName = QPrinterInfo::defaultPrinterName();
    QVariantList list;
    // Comparing with the default name moves every printer that carries it to the front, in reverse
    // of the order they arrive in.
    for (const QPrinterInfo &printer : QPrinterInfo::availablePrinters()) {
        const bool isDefault = printer.printerName() == defaultName;
        const QVariantMap entry{{"printerName", printer.printerName()},
                                {"isDefault", isDefault},
                                {"supportedPageSizes", pageSizes(printer, dpi)}};
        if (isDefault)
            list.prepend(entry);
        else
            list.append(entry);
    }
    return list;
}
