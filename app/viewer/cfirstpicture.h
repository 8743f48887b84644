#pragma once

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QWaitCondition>
#include <atomic>
#include <memory>
#include <qimagemill.h>
#include <thread>

#include "cdisplayscaler.h"

class CStandInBands;
class ImageWrapper;

// A picture decoded on a thread of its own, so that the user-interface thread
// never waits for it: the one named on the command line, decoded from the
// moment the program knows it while the window is still being built, and any
// picture of at least asidePixels() however it is opened. First comes a
// JPEG reduced in the decoder to the size the view shows (a stand-in for the
// first frame), then the whole picture with its smooth copy, which the picture
// manager takes once instead of decoding the file itself. The whole decode
// waits until the stand-in is painted (or a short time-out), so it takes no
// processor from the first frame. For pictures of
// asidePixels() the stand-in also arrives in bands, top to bottom, as the
// decoder finishes rows: of the reduced decode, or of the whole one where no
// reduced decode is made.
// Threading: every method but the signals runs on the user-interface thread;
// the decodes run on a thread of their own, which discard() stops and joins;
// the mutex guards the stand-in (finished and so far) and the whole decode's
// go-ahead. The bands live on the decode thread.
class CFirstPicture : public QObject
{
    Q_OBJECT

public:
    static CFirstPicture *instance();
    ~CFirstPicture() override;

    // Pictures of this many pixels or more decode aside however they are opened.
    static qint64 asidePixels();
    static void setAsidePixels(qint64 pixels);
    // The stand-in's size for a picture of pictureSize in the view of display,
    // or an invalid size when the view would not reduce it.
    static QSize standInSize(const DisplayRequest &display, const QSize &pictureSize);

    void start(const QString &path, const DisplayRequest &display, bool autoRotate);
    // Whether the decode running or done is of path.
    bool isFor(const QString &path) const;
    // Whether the whole picture of path is decoded (or failed) by now.
    bool isDecoded(const QString &path) const;
    // Whether the reduced decode of path has ended, with or without a stand-in.
    bool isStandInFinished(const QString &path) const;
    // The reduced picture of path for a view of the display request, and the
    // size of the whole picture; never waits. False while it is being made
    // and when none is made.
    bool standIn(const QString &path, QImage &reduced, QSize &pictureSize) const;
    // The stand-in of path as far as it is decoded, at the size its bands
    // come in (rows not decoded yet are transparent), or the finished one;
    // null when there is none. A view that starts listening late begins with
    // it: bands delivered before it listened do not come again.
    QImage standInSoFar(const QString &path) const;
    // The stand-in is on screen: the whole decode may take the processor now.
    void allowWholeDecode();
    // The whole picture of path, waiting for it; false (and nothing changed)
    // when the first picture is another file, failed, or was taken already.
    bool take(const QString &path, QImageMill &image, QImageMill &displayCopy);
    // Stops a decode nobody took, waits for its thread and forgets it.
    void discard();

signals:
    // From the decode thread: the reduced decode of path has ended (a stand-in
    // made or not).
    void standInFinished(const QString &path);
    // From the decode thread: rows of the stand-in of path from top on, for a
    // stand-in of size whole (the finished reduced picture comes last, at top 0).
    void standInBand(const QString &path, const QImage &band, int top, const QSize &whole);
    // From the decode thread: the whole picture of path is decoded (or failed).
    void decoded(const QString &path);

private:
    CFirstPicture() = default;
    // Whether a stand-in was made.
    bool decodeStandIn(const QString &path, const DisplayRequest &display, bool autoRotate);
    // On the decode thread: waits for allowWholeDecode(), a discard or the time-out.
    void waitForWholeDecode();
    void startBands(const QSize &size);
    // On the decode thread: a band is kept for standInSoFar() and sent.
    void deliverBand(const QImage &band, int top, const QSize &whole);
    // The decoders' row progress: stand-in bands, and stopping when discarded.
    static bool onRows(void *self, int percent, void *image);

    ImageWrapper *m_wrapper = nullptr;
    std::thread m_thread;
    QString m_path;
    std::atomic_bool m_cancel{false};
    std::unique_ptr<CStandInBands> m_bands;
    int m_bandPercent = -1;
    bool m_aside = false;
    mutable QMutex m_mutex;
    QWaitCondition m_wholeAllowed;
    bool m_standInFinished = false;
    bool m_wholeDecodeAllowed = false;
    QImage m_standIn;
    QImage m_standInSoFar;
    QSize m_pictureSize;
};
