#pragma once

#include <QMap>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

#include "creplyenvelope.h"

class QHttpMultiPart;
class QNetworkAccessManager;
class QNetworkRequest;

// One asynchronous call to the service: builds the request, owns the reply and
// hands the outcome to the finished callback exactly once — the error, the
// time-out or the body, whichever comes first — then deletes itself when the
// reply has finished. The time-out counts silence: every progress restarts it.
// Bodies are bounded; a larger one is cut off and delivered as kOversizedReply.
// Main thread only.
class CHttpItem : public QObject
{
    Q_OBJECT
public:
    using FinishedCallback = std::function<void(QNetworkReply::NetworkError, const QByteArray &)>;
    using ProgressCallback = std::function<void(qint64, qint64)>;
    using Headers = QMap<QString, QString>;

    static constexpr qint64 kJsonReplyLimit = CReplyEnvelope::kBodyLimit;
    static constexpr QNetworkReply::NetworkError kOversizedReply = QNetworkReply::UnknownContentError;

    explicit CHttpItem(QObject *parent);
    ~CHttpItem() override;

    void setReplyLimit(qint64 bytes) { m_replyLimit = bytes; }

    void sendRequest(bool post, const QString &url, const Headers &rawHeaders, const QString &contentType,
                     const QString &body, FinishedCallback finishedCallback, ProgressCallback progressCallback,
                     int timeoutSeconds);
    // A multipart form: one text part per field (in key order), then the file as part "file".
    void postForm(const QString &url, const Headers &rawHeaders, const QMap<QString, QString> &fields,
                  const QString &filePath, FinishedCallback finishedCallback, ProgressCallback progressCallback,
                  int timeoutSeconds);

    // A form built by the caller; it becomes the reply's child.
    void postMultiPart(const QString &url, const Headers &rawHeaders, QHttpMultiPart *multiPart,
                       FinishedCallback finishedCallback, ProgressCallback progressCallback, int timeoutSeconds);

    // The address as a log line may show it: the token's value hidden.
    static QString loggableUrl(const QUrl &url);

private slots:
    void onDownloadProgress(qint64 done, qint64 total);
    void onUploadProgress(qint64 done, qint64 total);
    void onError(QNetworkReply::NetworkError code);
    void onFinished();
    void onTimeout();

private:
    QNetworkRequest prepare(const QString &url, const Headers &rawHeaders, FinishedCallback finishedCallback,
                            ProgressCallback progressCallback, int timeoutSeconds);
    void watch(QNetworkReply *reply);
    void deliver(QNetworkReply::NetworkError code, const QByteArray &body);
    void refuseOversized();
    bool tokenExpired(const QByteArray &body) const;
    void cleanUp();

    bool m_done = false;
    QTimer m_timeoutTimer;
    QNetworkReply *m_reply = nullptr;
    QNetworkAccessManager *m_manager = nullptr;
    FinishedCallback m_finishedCallback;
    ProgressCallback m_progressCallback;
    qint64 m_replyLimit = kJsonReplyLimit;
};
