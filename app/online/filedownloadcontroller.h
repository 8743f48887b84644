#pragma once

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QUrl>
#include <QVariantMap>

#include "downloadcallbacks.h"

class DownloadTask;

// Background downloads, each a DownloadTask on a pool of at most 8 threads.
// Started and destroyed on the thread that owns it (the user interface); the
// results are signals emitted from the pool threads, so receivers get them
// queued. The mutex guards the task map.
class FileDownloadController : public QObject
{
    Q_OBJECT
public:
    explicit FileDownloadController(QObject *parent = nullptr);
    // Stops taking work, stops the running tasks and waits for them.
    ~FileDownloadController() override;

    // Fetches url into targetPath unless a download of that target runs.
    void startDownload(const QString &targetPath, const QUrl &url, const QVariantMap &params,
                       const QMap<QString, QString> &headers = {});
    bool isDownloading(const QString &targetPath) const;

signals:
    void downloadFinished(const QString &fileName, const QList<QVariantMap> &params);
    void downloadFailed(const QString &fileName, const QList<QVariantMap> &params, const QString &why);
    void downloadProgress(const QString &fileName, qint64 received, qint64 total);
    void taskFinished(const QString &filename);

public slots:
    void onTaskFinished(const QString &path);

private:
    DownloadCallbacks callbacksFor(const QString &targetPath, const QVariantMap &params);

    QThreadPool m_pool;
    mutable QMutex m_mutex;
    QMap<QString, DownloadTask *> m_tasks;
    bool m_accepting = true;
};
