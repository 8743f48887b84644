#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>
#include <functional>

// Asks the service which account a token belongs to (its user-information
// call, "?token=" appended), so a client that claims an account must hold
// that account's token. Good answers are kept a minute: a PC re-registers
// every 60 s. Main thread only.
class CTokenChecker : public QObject
{
    Q_OBJECT
public:
    enum class Result { Account, Refused, Unavailable };
    using Done = std::function<void(Result result, const QString &account)>;

    CTokenChecker(const QUrl &url, QObject *parent);

    void check(const QString &token, const Done &done);

private:
    struct Known
    {
        QString account;
        qint64 until = 0;
    };

    void answered(QNetworkReply *reply, const QString &token, const Done &done);

    QUrl m_url;
    QNetworkAccessManager m_network;
    QHash<QString, Known> m_known;
    QElapsedTimer m_clock;
};
