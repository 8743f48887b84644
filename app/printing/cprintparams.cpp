/*
 * Turns the print page's map into CPrintParams. Each absent key falls back to the struct's own
 * default. pageLayout means landscape only for the text "x", so any other value, or none, prints
 * portrait.
 */
#include "cprintparams.h"

CPrintParams CPrintParams::fromMap(const QVariantMap &map)
{
    CPrintParams params;
    params.printerName = map.value("printerName", params.printerName).toString();
    params.alignIndex = map.value("alignIndex", params.alignIndex).toInt();
    params.positionMode = map.value("positionMode", params.positionMode).toString();
    params.sizeId = map.value("sizeId", params.sizeId).toInt();
    params.landscape = map.value("pageLayout").toString() == QLatin1String("x");
    // Text that is not a number converts to 0. For example, printNumber "abc" becomes 0, which
    // setUp later raises to one copy.
    params.printNumber = map.value("printNumber", params.printNumber).toInt();
    params.printDpi = map.value("printDpi", params.printDpi).toInt();
    params.docType = map.value("docType", params.docType).toString();
    params.freeScale = map.value("freeScale", params.freeScale).toDouble();
    return params;
}
