#pragma once

#include "cprintparams.h"

class CPrintSource;
class QImageMill;
class QPrinter;
class QWidget;

// One print: a printer set up from the print page's choices, and the picture
// drawn through the image library on as many pages as the copies need.
// User-interface thread only (the system print dialog and the painter).
class CPrintJob
{
public:
    // Printer name (the system default for ""), paper, resolution,
    // orientation and copies; the page is the whole paper, so layouts are
    // measured from its corner.
    static void setUp(QPrinter &printer, const CPrintParams &params);
    // Draws picture (for "freeScale" already scaled) by the layout: one page
    // per copy unless the printer makes the copies itself. False when the
    // printer cannot be opened.
    static bool draw(QPrinter &printer, const QImageMill &picture, const CPrintParams &params);
    // The whole job. False when the user cancels the system print dialog or
    // the printer cannot be opened. Documents other than "normalImg" print
    // nothing here. A picture that cannot be read prints an empty page.
    static bool print(const CPrintParams &params, const CPrintSource &source, bool showDialog, QWidget *parent);
};
