#pragma once

#include <QVariantList>

// The printers the print system offers, for the print page: each with
// "printerName", "isDefault" and "supportedPageSizes" (entries of "id",
// "key", "name" and "size" in device pixels at a resolution). The default
// printer comes first; A4 leads each paper list.
class CPrinterList
{
public:
    static QVariantList printers(int dpi);
};
