#pragma once

#include "cdisplayscaler.h"

#include <qimagemill.h>

#include <QString>

class ImageWrapper;

// The picture named on the command line, decoded from the moment the program
// knows it while the window is still being built, with its smooth copy for
// the view the window is expected to have. The picture manager takes it once
// instead of decoding the file itself.
// Threading: start() and take() run on the user-interface thread; the decode
// runs on the global pool and is waited for by take() and at exit.
class CFirstPicture
{
public:
    static void start(const QString &path, const DisplayRequest &display, bool autoRotate);
    // The decode of path, waiting for it; false (and nothing changed) when the
    // first picture is another file, failed, or was taken already.
    static bool take(const QString &path, QImageMill &image, QImageMill &displayCopy);
    // Waits for a decode nobody took and forgets it.
    static void discard();

private:
    static ImageWrapper *&pending();
};
