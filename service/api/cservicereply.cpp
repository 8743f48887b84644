/*
 * Writes every API answer as compact JSON with HTTP status 200: ok and fail build the envelope,
 * and json sets the status and body.
 */
#include "cservicereply.h"

#include <QJsonDocument>
#include <httplib.h>

void CServiceReply::ok(httplib::Response &res, const QJsonValue &data)
{
    json(res, QJsonObject{{"code", Ok}, {"data", data}, {"result", "success"}});
}

void CServiceReply::fail(httplib::Response &res, int code, const QString &message)
{
    // A failure carries its text under both "result" and "message", with an empty object as
    // "data".
    json(res, QJsonObject{{"code", code}, {"data", QJsonObject()}, {"result", message}, {"message", message}});
}

void CServiceReply::json(httplib::Response &res, const QJsonObject &object)
{
    const QByteArray body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    res.status = 200;
    res.set_content(body.constData(), size_t(body.size()), "application/json; charset=utf-8");
}
