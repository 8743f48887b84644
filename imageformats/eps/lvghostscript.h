#pragma once

#include <QByteArray>
#include <QRectF>
#include <QSize>
#include <QString>

class FormatTarget;

// One page rendered by Ghostscript in a process of its own: -dSAFER, a clean
// environment, a fresh private folder (deleted afterwards) holding the page and the
// output, and limits on time, memory and output size. Whatever the PostScript does,
// the caller gets a picture of exactly the asked size or a failure with a reason.
// Reentrant: every call has its own folder and process, so any thread may render.
class LvGhostscript
{
public:
    struct Page
    {
        QByteArray postScript; // its first page is rendered
        QRectF box; // in points, mapped onto the whole picture
        QSize pixels;
        int alphaBits = 4; // anti-aliasing of text and graphics: 1, 2 or 4
    };

    static const qint64 MaxPixels = 100LL * 1000 * 1000;

    // Fills the target with an RGB888 picture of page.pixels.
    static bool render(const Page &page, FormatTarget &target, QString *reason);

    // The wall-clock limit of one run (20 s unless set; tests shorten it).
    static void setTimeLimit(int milliseconds);
    static int timeLimit();
};
