#pragma once

#include <QFile>
#include <QNetworkReply>
#include <QObject>
#include <QTimer>

class QNetworkAccessManager;

// Fetches one offered file into a part file: only http and https, at most
// maxBytes, and only an answer 200 counts. The time-out counts silence.
// Deletes itself after finished; the part file is gone on failure.
// Main thread only.
class CTransferDownload : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 45000;

    CTransferDownload(QNetworkAccessManager *network, QObject *parent = nullptr);
    ~CTransferDownload() override;

    void start(const QUrl &url, const QString &partPath, qint64 maxBytes, int timeoutMs = kTimeoutMs);

signals:
    void progress(qint64 received, qint64 total);
    void finished(bool ok);

private:
    void onReadyRead();
    void onFinished();
    void end(bool ok);

    QNetworkAccessManager *m_network;
    QNetworkReply *m_reply = nullptr;
    QFile m_part;
    QTimer m_silence;
    qint64 m_maxBytes = 0;
    qint64 m_received = 0;
    bool m_done = false;
};
