#pragma once

#include <QList>
#include <QObject>
#include <QSize>
#include <QThreadPool>
#include <memory>
#include <qimagemill.h>

// How a view will show a picture it has not seen yet: enough to make its
// display copy ahead (pre-reading).
struct DisplayRequest
{
    int scaleMode = 0;
    QSize view;
    qreal devicePixelRatio = 1.0;
    bool smooth = false;

    // The copy's size in device pixels for a picture of size, or an invalid
    // size when that picture is shown without a copy.
    QSize copySize(const QSize &picture) const;
};

// Smooth, display-sized copies of reduced pictures. A reduction drawn by the
// painter skips source pixels (aliasing, moiré), so a reduced picture is shown
// through the image library's box-filtered reduce instead, made off the
// user-interface thread and kept per picture and size.
// Threads: every method runs on the user-interface thread but makeCopy, which
// pre-reading also runs on the pool; a job runs on the scaler's own pool, hands
// its result over under the job's mutex and reports through a queued call.
class CDisplayScaler : public QObject
{
    Q_OBJECT

public:
    explicit CDisplayScaler(QObject *parent = nullptr);
    ~CDisplayScaler() override;

    // The copy of image at size (device pixels) when it is made; otherwise
    // starts making it and waits up to waitMsec. Null while it is not ready.
    QImageMill copyFor(const QImageMill &image, const QSize &size, qreal devicePixelRatio, int waitMsec);
    // Keeps a copy made elsewhere (by pre-reading) for image.
    void adopt(const QImageMill &image, const QImageMill &copy);
    bool hasCopy(const QImageMill &image, const QSize &size) const;

    // The box-filtered reduction of image to size, labelled with the ratio;
    // null when it cannot be made.
    static QImageMill makeCopy(const QImageMill &image, const QSize &size, qreal devicePixelRatio);
    // A copy is made only for reductions no larger than a few views, so the
    // memory it takes stays bounded whatever the zoom.
    static bool isWorthACopy(const QSize &picture, const QSize &size, const QSize &view);
    // The picture's size on screen in device pixels at scale.
    static QSize deviceSize(const QSize &picture, double scale, qreal devicePixelRatio);

signals:
    void copyReady();

private:
    struct Entry
    {
        qint64 key = 0;
        QSize size;
        QImageMill copy;
    };
    struct Job;

    void keep(qint64 key, const QImageMill &copy);
    int indexOf(qint64 key, const QSize &size) const;
    void start(const QImageMill &image, const QSize &size, qreal devicePixelRatio);
    void finish(const std::shared_ptr<Job> &job, bool notify);

    QList<Entry> m_entries;
    std::shared_ptr<Job> m_job;
    qint64 m_currentKey = 0;
    QThreadPool m_pool;
};
