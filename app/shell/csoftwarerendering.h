#pragma once

#include <QString>

// Whether OpenGL on this desktop is emulated in software (llvmpipe and the
// like); there the pages draw in software, which starts and draws faster.
// Finding out loads the OpenGL driver (tens of MB, tens of ms), so the answer
// is kept for a day, and a start that knows it loads no OpenGL at all.
// All calls come from the main thread during start-up.
class CSoftwareRendering
{
public:
    // Before the application object exists: true when a recent start found
    // OpenGL emulated; the toolkit is then told to load none.
    static bool applyKnownAnswer();
    // After the application object exists, when no answer was known: probes,
    // chooses how the pages draw and keeps the answer.
    static void probeAndChoose();
    // Whether a renderer name is a software emulation of OpenGL.
    static bool isEmulated(const QString &renderer);

private:
    static QString answerFile();
};
