#pragma once

#include <QJsonObject>

class CServiceContext;
class CServiceForm;
namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

// The program's general calls: server parameters (the function switches and
// the inbox poll interval), the start-up report, the feedback form and the
// upgrade question.
class CCommonRoutes
{
public:
    explicit CCommonRoutes(CServiceContext &context)
        : m_context(context)
    { }
    void install(httplib::Server &server);

private:
    void queryParams(const httplib::Request &req, httplib::Response &res);
    void report(const httplib::Request &req, httplib::Response &res);
    void feedback(const httplib::Request &req, httplib::Response &res);
    void upgrade(const httplib::Request &req, httplib::Response &res);
    // data of the upgrade answer for the newest package of osType
    QJsonObject upgradeData(const QString &osType, const QString &current);

    CServiceContext &m_context;
};
