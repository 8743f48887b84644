#pragma once

#include <QString>

// Whether OpenGL on this desktop is emulated in software (llvmpipe and the
// like); there the pages draw in software, which starts and draws faster.
// Finding out loads the OpenGL driver (tens of MB, tens of ms), which would
// stay in memory, so a child process asks (COpenGLProbe) and the answer is
// kept for a day: a start that knows it asks nobody, and an emulated desktop
// loads no OpenGL at all. A start that does not know shares no OpenGL
// contexts (sharing would make the application object load the driver).
// All calls come from the main thread during start-up.
class CSoftwareRendering
{
public:
    // Before the application object exists: false when the start must ask
    // (no recent answer, no QT_QUICK_BACKEND); otherwise the toolkit is told
    // what the answer says.
    static bool applyKnownAnswer();
    // After the application object exists, before any window, with the probe's
    // renderer name (empty: no OpenGL): chooses how the pages draw and keeps
    // the answer.
    static void choose(const QString &renderer);
    // Whether a renderer name is a software emulation of OpenGL.
    static bool isEmulated(const QString &renderer);

private:
    static QString answerFile();
    static void drawInSoftware();
};
