#pragma once

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QRunnable>
#include <QString>
#include <QUrl>

#include "downloadcallbacks.h"

class Filedownload;

// One download run on a pool thread. Made and deleted on the controller's
// thread; run() on a pool thread; stop() from any thread. The mutex guards
// the running Filedownload and the stop flag.
class DownloadTask : public QObject, public QRunnable
{
    Q_OBJECT
public:
    DownloadTask(const QString &targetPath, const QUrl &url, const QMap<QString, QString> &headers,
                 const DownloadCallbacks &callbacks);

    void run() override;
    void stop();

signals:
    void taskFinished(const QString &filename);

private:
    const QString m_targetPath;
    const QUrl m_url;
    const QMap<QString, QString> m_headers;
    const DownloadCallbacks m_callbacks;
    QMutex m_mutex;
    Filedownload *m_download = nullptr;
    bool m_stopped = false;
};
