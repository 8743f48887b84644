#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

#include "fileupdaterequestrsp.h"

class QNetworkReply;

// Asks the service for the newest build: one GET at a time with its own
// network manager. Redirections are followed (at most kMaxRedirects, never
// from https to http); the answer is bounded like every JSON reply, and a
// silent server ends the check after the time-out. The callback gets exactly
// one answer. Lives on the thread that calls it; that thread's event loop
// runs the request.
class FileUpdateRequestController : public QObject
{
    Q_OBJECT
public:
    using AnswerCallback = std::function<void(const FileUpdateRequestRsp_S &)>;
    static constexpr int kMaxRedirects = 5;
    static constexpr int kTimeoutSeconds = 45;

    explicit FileUpdateRequestController(QObject *parent = nullptr);

    // The upgrade address with its query: versionNum, osType and source.
    static QString requestUrl(const QString &baseUrl, const QString &versionNum, const QString &osType,
                              const QString &source);
    // The package kind this build installs: "linux-" and the processor
    // architecture (for example "linux-x86_64").
    static QString osType();
    static FileUpdateRequestRsp_S decode(const QByteArray &body);

    void checkUpgrade(const QString &baseUrl, const QString &versionNum, const QString &osType, const QString &source,
                      AnswerCallback callback);
    bool isFinished() const { return m_finished; }

private:
    void onMetaData();
    void onReadyRead();
    void onFinished();
    void refuse(const QString &why);

    QNetworkAccessManager m_manager;
    QString m_url;
    QNetworkReply *m_reply = nullptr;
    AnswerCallback m_callback;
    QByteArray m_body;
    QString m_refusal;
    QTimer m_silence;
    bool m_finished = true;
};
