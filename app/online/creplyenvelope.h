#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// The service's reply: a JSON object with an integer "code" (0 = success), a
// "data" member and on failure a message in "result" (or "message"). Anything
// else — an empty body after a network error, an HTML error page, a number
// that is not an integer — is not valid and reads as code -1.
struct CReplyEnvelope
{
    // JSON replies of the service are small; anything near this is not one.
    static constexpr qint64 kBodyLimit = 16 * 1024 * 1024;
    // Server messages are shown to the user; longer ones are cut.
    static constexpr int kMessageLimit = 500;

    bool valid = false;
    int code = -1;
    QJsonValue data;
    QJsonObject top;
    // "result", else "message", as plain one-line text.
    QString message;

    static CReplyEnvelope parse(const QByteArray &body);
    // Server text made safe to show: control characters become spaces, the
    // length is bounded. Shown as plain text, never as markup.
    static QString plainText(const QString &text);

    QJsonObject dataObject() const { return data.toObject(); }
    QJsonArray dataArray() const { return data.toArray(); }
};
