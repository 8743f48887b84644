#pragma once

#include <QList>
#include <QString>

#include "cdisplayscaler.h"

class ImageWrapper;

// The process-wide cache of decoded files, most recent first, keyed by file
// fingerprint. It holds the current entry and, with pre-reading on, the one
// decoded ahead. The list is touched only on the user-interface thread.
class ImageCache
{
public:
    // The entry for path, decoded on the pool when it is new; the empty path
    // gives an entry that is ready at once.
    static ImageWrapper *getImage(const QString &path);
    // With pre-reading on, has path decoded in the background, with the
    // display copy the request asks for.
    static void preRead(const QString &path, const DisplayRequest &display = DisplayRequest());
    // A finished decode of path that the picture manager can show as it is,
    // or null. Waits for a decode of that file that is still running.
    static ImageWrapper *findDecoded(const QString &path);
    // Whether a decode of path has finished, without waiting for one that runs.
    static bool holdsDecoded(const QString &path);
    // Waits for every decode and deletes every entry.
    static void clearCache();

    // 0 when the file does not exist; otherwise times, size and path folded
    // into 32 bits.
    static int fileFingerprint(const QString &path);
    static const QList<ImageWrapper *> &entries();

private:
    static ImageWrapper *obtainWrapper();
    static void startDecode(ImageWrapper *wrapper, const QString &path, bool preReading,
                            const DisplayRequest &display = DisplayRequest());
    static int indexOfKey(int key);
    static bool preReadingOn();
};
