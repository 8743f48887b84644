#pragma once

#include <QString>
#include <QVariantMap>

// The print page's choices as doPrint receives them, with the values used
// when a key is absent.
struct CPrintParams
{
    QString printerName; // "" is the system default
    int alignIndex = 4; // 0 left top … 8 right bottom, row by row
    QString positionMode = "autoFit"; // see CPrintLayout
    int sizeId = 0; // QPageSize::PageSizeId; 0 is A4
    bool landscape = false; // pageLayout "x"
    int printNumber = 1; // copies
    int printDpi = 300;
    QString docType = "normalImg"; // only "normalImg" prints here
    double freeScale = 1.0;

    static CPrintParams fromMap(const QVariantMap &map);
};
