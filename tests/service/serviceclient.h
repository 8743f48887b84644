#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QNetworkAccessManager>
#include <QPair>
#include <QSslConfiguration>
#include <QString>

// Synchronous calls to the reference service for its tests, through the
// toolkit's network manager as the program makes them.
class ServiceClient
{
public:
    struct Reply
    {
        int status = 0; // HTTP status, 0 when no reply
        QByteArray body;
        QMap<QByteArray, QByteArray> headers;
        QString error;
        // The envelope's parts; code -1 when the body is not a JSON object.
        QJsonObject json() const;
        int code() const;
        QJsonValue data() const { return json().value("data"); }
    };
    struct Part
    {
        QString name;
        QByteArray content;
        QString fileName; // null: a text part; empty: a file part named ""
    };

    explicit ServiceClient(const QString &baseUrl);
    void setSslConfiguration(const QSslConfiguration &config)
    {
        m_ssl = config;
        m_useSsl = true;
    }

    Reply postJson(const QString &path, const QJsonObject &body);
    Reply postMultipart(const QString &path, const QList<Part> &parts);
    Reply get(const QString &path, const QByteArray &range = QByteArray());
    Reply getUrl(const QString &url, const QByteArray &range = QByteArray());
    // A request written by hand on a plain socket (paths the network manager
    // would tidy up); the status line's code, 0 when none came.
    int rawGetStatus(const QByteArray &target);

    // Logs in by password; the token, or empty.
    QString login(const QString &account, const QString &password);

private:
    Reply finish(class QNetworkReply *reply);

    QString m_baseUrl;
    QNetworkAccessManager m_manager;
    QSslConfiguration m_ssl;
    bool m_useSsl = false;
};
