#pragma once

#include <QFile>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>
#include <atomic>

#include "downloadcallbacks.h"

class QNetworkReply;

// One HTTP(S) GET into target + ".tmp", resumed with a Range request when the
// temporary file already holds a part; the target appears only once the whole
// file is there. run() blocks the thread that calls it (a pool thread) in its
// own event loop; stop() may be called from any thread.
class Filedownload : public QObject
{
    Q_OBJECT
public:
    Filedownload(const QString &targetPath, const QUrl &url, const QMap<QString, QString> &headers,
                 const DownloadCallbacks &callbacks);

    void run();
    void stop();

    static QString tempPath(const QString &targetPath) { return targetPath + QStringLiteral(".tmp"); }

signals:
    void signStop();

private slots:
    void httpReadyRead();
    void networkReplyProgress(qint64 received, qint64 total);

private:
    bool acceptReply();
    void refuse(const QString &why, bool dropPart);
    void conclude();
    void fail(int code, const QString &text);

    const QString m_targetPath;
    const QString m_tempPath;
    const QUrl m_url;
    const QMap<QString, QString> m_headers;
    const DownloadCallbacks m_callbacks;
    QFile m_tempFile;
    QNetworkReply *m_reply = nullptr;
    qint64 m_bytesOnDisk = 0; // when the request was made
    qint64 m_expectedSize = -1;
    bool m_accepted = false;
    QString m_refusal;
    std::atomic<bool> m_stopped{false};
};
