#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace httplib {
struct Response;
}

// The reply envelope every API path answers with: HTTP 200 and a JSON object
// {"code", "data", "result"}; code 0 is success, other codes name the fault
// (the login dialog treats any HTTP status but 200 as a network failure, so
// faults travel in the code).
class CServiceReply
{
public:
    enum Code {
        Ok = 0,
        BadRequest = 1,
        TokenMissing = 11,
        TokenExpired = 12,
        NotFound = 13,
        TooLarge = 14,
        Md5Mismatch = 15,
        BadImage = 16,
        ServerError = 20,
        UnknownError = 110,
        AccountOrPassword = 115,
        EmailAddress = 118,
        MobileFormat = 119,
        VerifyCode = 123,
        MobileInvalid = 211,
        BusinessLimit = 212,
    };

    static void ok(httplib::Response &res, const QJsonValue &data = QJsonObject());
    static void fail(httplib::Response &res, int code, const QString &message);
    static void json(httplib::Response &res, const QJsonObject &object);
};
