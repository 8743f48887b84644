#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QTimer>

class QNetworkAccessManager;

// Uploads one file to the service for a phone to fetch: a single-chunk form
// ("name", "md5", "size", "chunk", "chunks", the file), whose reply names the
// download address. The time-out counts silence. Deletes itself after
// finished. Main thread only.
class CTransferUpload : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 300000;
    static constexpr qint64 kReplyLimit = 64 * 1024;

    CTransferUpload(QNetworkAccessManager *network, QObject *parent = nullptr);
    ~CTransferUpload() override;

    // The stored name: the content's MD5 in lower-case hex and the file's
    // extension; md5 receives the digest. Empty when the file cannot be read.
    static QString uploadName(const QString &filePath, QString *md5);

    void start(const QString &url, const QString &filePath, int timeoutMs = kTimeoutMs);

signals:
    void progress(qint64 sent, qint64 total);
    void finished(bool ok, const QString &url);

private:
    void onFinished();
    void fail();

    QNetworkAccessManager *m_network;
    QNetworkReply *m_reply = nullptr;
    QTimer m_silence;
    bool m_done = false;
};
