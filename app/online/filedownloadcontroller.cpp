/*
 * Keeps one DownloadTask per target path, refuses a second start for the same path, and removes
 * and deletes each task when its queued taskFinished arrives. Each task's callbacks turn the
 * download's results into this controller's signals, with the caller's params wrapped in a
 * one-element list.
 */
#include "filedownloadcontroller.h"

#include "downloadtask.h"

FileDownloadController::FileDownloadController(QObject *parent)
    : QObject(parent)
{
    // The results cross from the pool threads queued, and the signals name the
    // list by its typedef: without this name they are dropped with a warning.
    qRegisterMetaType<QList<QVariantMap>>("QList<QVariantMap>");
    m_pool.setMaxThreadCount(8);
}

FileDownloadController::~FileDownloadController()
{
    {
        QMutexLocker locker(&m_mutex);
        m_accepting = false;
        // Stopped under the mutex; a task not yet started that still runs later returns without
        // downloading.
        for (DownloadTask *task : qAsConst(m_tasks))
            task->stop();
    }
    // clear() drops tasks not yet started; with auto-delete off they stay in the map and are freed
    // below with the rest.
    m_pool.clear();
    m_pool.waitForDone();
    qDeleteAll(m_tasks);
}

void FileDownloadController::startDownload(const QString &targetPath, const QUrl &url, const QVariantMap &params,
                                           const QMap<QString, QString> &headers)
{
    QMutexLocker locker(&m_mutex);
    if (!m_accepting || m_tasks.contains(targetPath))
        return;
    auto *task = new DownloadTask(targetPath, url, headers, callbacksFor(targetPath, params));
    m_tasks.insert(targetPath, task);
    // Queued, so the task is deleted on this thread after its run() has emitted and returned.
    connect(task, &DownloadTask::taskFinished, this, &FileDownloadController::onTaskFinished, Qt::QueuedConnection);
    m_pool.start(task);
}

bool FileDownloadController::isDownloading(const QString &targetPath) const
{
    QMutexLocker locker(&m_mutex);
    return m_tasks.contains(targetPath);
}

void FileDownloadController::onTaskFinished(const QString &path)
{
    DownloadTask *task = nullptr;
    {
        QMutexLocker locker(&m_mutex);
        task = m_tasks.take(path);
    }
    delete task;
    emit taskFinished(path);
}

DownloadCallbacks FileDownloadController::callbacksFor(const QString &targetPath, const QVariantMap &params)
{
    DownloadCallbacks callbacks;
    // The finished flag and size are not forwarded; the path comes from the download.
    callbacks.finished = [this, params](bool, qint64, const QString &path) { emit downloadFinished(path, {params}); };
    callbacks.progress = [this, targetPath](qint64 received, qint64 total) {
        emit downloadProgress(targetPath, received, total);
    };
    callbacks.error = [this, params](int, const QString &text, const QString &path) {
        emit downloadFailed(path, {params}, text);
    };
    return callbacks;
}
