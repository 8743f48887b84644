#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <memory>

#include "cpdfplugin.h"

// Renders one document (PDF, or PostScript) for the viewer off the user-interface thread: page 0
// at the viewer's resolution first, so the user sees it without waiting for the
// rest, then the page count, then a thumbnail of every page in order for the
// page strip. One job at a time on the object's own one-thread pool; starting
// a new one cancels the old. start() and cancel() are called on the thread that
// owns the object; the signals come from the pool thread and carry the job's
// number, so a receiver drops what an older job still delivers.
class CDocumentRenderer : public QObject
{
    Q_OBJECT
public:
    explicit CDocumentRenderer(QObject *parent = nullptr);
    // Cancels the running job and waits for it.
    ~CDocumentRenderer() override;

    // Starts rendering renderPath with the plug-in below appDataPath and
    // thumbnails thumbnailHeight pixels high (none without withThumbnails: the
    // strip is kept from before); returns the job's number.
    int start(const QString &renderPath, const QString &appDataPath, int thumbnailHeight, bool withThumbnails = true);
    void cancel();
    int currentJob() const { return m_job; }

    // A page scaled smoothly to height (its width kept in proportion), as PNG.
    static QByteArray thumbnailPng(const QImage &page, int height, QSize *size);
    // The resolution that makes a page of pageInches height about twice height pixels.
    static int thumbnailDpi(double pageInches, int height);

signals:
    void firstPage(int job, const QImage &page);
    void pageCount(int job, int count);
    void thumbnailReady(int job, int index, const QByteArray &png, const QSize &size);
    void finished(int job);

private:
    struct Job
    {
        int number;
        QString renderPath;
        QString appDataPath;
        int thumbnailHeight;
        bool withThumbnails;
        std::shared_ptr<std::atomic_bool> cancelled;
    };
    void run(const Job &job);
    QImage renderThumbnailPage(const Job &job, int index, int dpi);

    QThreadPool m_pool;
    // One page worker serves the job's pages and, once they are done, the
    // pages the user picks in the strip, until the document is closed.
    std::unique_ptr<CPdfPlugin::KeepWorker> m_worker;
    std::shared_ptr<std::atomic_bool> m_cancelled;
    int m_job = 0;
};
