/*
 * Runs one Filedownload on a pool thread and lets stop() reach it. The download is published under
 * the mutex only while it runs, and a stop before that skips the download. taskFinished is emitted
 * in both cases.
 */
#include "downloadtask.h"

#include "filedownload.h"

DownloadTask::DownloadTask(const QString &targetPath, const QUrl &url, const QMap<QString, QString> &headers,
                           const DownloadCallbacks &callbacks)
    : m_targetPath(targetPath)
    , m_url(url)
    , m_headers(headers)
    , m_callbacks(callbacks)
{
    // The controller owns the task and frees it after taskFinished.
    setAutoDelete(false);
}

void DownloadTask::run()
{
    Filedownload download(m_targetPath, m_url, m_headers, m_callbacks);
    {
        QMutexLocker locker(&m_mutex);
        if (m_stopped) {
            locker.unlock();
            emit taskFinished(m_targetPath);
            return;
        }
        // Points at a stack object; it is cleared below under the mutex before that object goes
        // out of scope.
        m_download = &download;
    }
    download.run();
    {
        QMutexLocker locker(&m_mutex);
        m_download = nullptr;
    }
    emit taskFinished(m_targetPath);
}

void DownloadTask::stop()
{
    QMutexLocker locker(&m_mutex);
    m_stopped = true;
    if (m_download)
        m_download->stop();
}
