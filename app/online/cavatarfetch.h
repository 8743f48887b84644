#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QNetworkReply;

// Fetches the user's picture named by the service for the header: http(s)
// only, at most kMaxBytes, given up after kSilenceMs without data, decoded
// only when it is a picture of sane size, and kept as a small PNG in the
// given folder so the header never loads server bytes itself. A new fetch
// replaces one still running. Main thread only.
class CAvatarFetch : public QObject
{
    Q_OBJECT
public:
    static const qint64 kMaxBytes = 4 * 1024 * 1024;
    static const int kMaxSide = 4096;
    static const int kShownSide = 128;
    static const int kSilenceMs = 20000;

    explicit CAvatarFetch(const QString &folder, QObject *parent = nullptr);

    void fetch(const QString &url);
    void cancel();
    // Cancels and removes the stored picture (at logout).
    void forget();
    // The stored picture from bytes; empty when they are no usable picture.
    static bool store(const QByteArray &bytes, const QString &file);

signals:
    // file: the stored picture, empty when there is none.
    void fetched(QString file);

private:
    void onFinished();

    const QString m_folder;
    QNetworkAccessManager m_manager;
    QPointer<QNetworkReply> m_reply;
    QTimer m_silence;
    int m_count = 0;
};
