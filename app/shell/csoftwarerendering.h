#pragma once

#include <QString>

// Whether OpenGL on this desktop is emulated in software (llvmpipe and the
// like); there the pages draw in software, which starts and draws faster.
// Finding out loads the OpenGL driver (tens of MB, tens of ms), which would
// stay in memory, so a child process asks (COpenGLProbe) and the answer is
// kept for a day: a start that knows it asks nobody, and an emulated desktop
// loads no OpenGL at all. A start that does not know draws in software (it
// works everywhere and loads no OpenGL) and asks once its window is up, for
// the starts after it; it shares no OpenGL contexts (sharing would make the
// application object load the driver).
// All calls come from the main thread during start-up.
class CSoftwareRendering
{
public:
    // Before the application object exists: false when the start must ask
    // (no recent answer, no QT_QUICK_BACKEND); otherwise the toolkit is told
    // what the answer says.
    static bool applyKnownAnswer();
    // Before any window: the pages draw in software and no window asks for
    // an OpenGL visual.
    static void drawInSoftware();
    // Keeps the probe's renderer name for the next starts (empty: no OpenGL,
    // or a probe that failed by chance, which is not kept).
    static void keep(const QString &renderer);
    // Whether a renderer name is a software emulation of OpenGL.
    static bool isEmulated(const QString &renderer);

private:
    static QString answerFile();
};
