#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <QWaitCondition>
#include <qimagemill.h>
#include <thread>

#include "cdisplayscaler.h"

class ImageWrapper;

// The picture named on the command line, decoded from the moment the program
// knows it while the window is still being built: first a JPEG reduced in the
// decoder to the size the view shows (a stand-in for the first frame), then
// the whole picture with its smooth copy, which the picture manager takes
// once instead of decoding the file itself.
// Threading: start(), standIn(), take() and discard() run on the user-interface
// thread; the decodes run on a thread of their own, which discard() joins;
// the mutex guards the stand-in.
class CFirstPicture : public QObject
{
    Q_OBJECT

public:
    static CFirstPicture *instance();

    void start(const QString &path, const DisplayRequest &display, bool autoRotate);
    // Whether the whole picture of path is decoded (or failed) by now.
    bool isDecoded(const QString &path) const;
    // The reduced picture of path for a view of the display request, and the
    // size of the whole picture; waits for it. False when none is made.
    bool standIn(const QString &path, QImage &reduced, QSize &pictureSize);
    // The whole picture of path, waiting for it; false (and nothing changed)
    // when the first picture is another file, failed, or was taken already.
    bool take(const QString &path, QImageMill &image, QImageMill &displayCopy);
    // Waits for a decode nobody took and forgets it.
    void discard();

signals:
    // From the pool: the whole picture of path is decoded (or failed).
    void decoded(const QString &path);

private:
    CFirstPicture() = default;
    // Whether a stand-in was made.
    bool decodeStandIn(const QString &path, const DisplayRequest &display, bool autoRotate);

    ImageWrapper *m_wrapper = nullptr;
    std::thread m_thread;
    QString m_path;
    mutable QMutex m_mutex;
    QWaitCondition m_standInDone;
    bool m_standInFinished = false;
    QImage m_standIn;
    QSize m_pictureSize;
};
