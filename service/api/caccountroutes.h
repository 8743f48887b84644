#pragma once

#include <QJsonObject>

#include "cservicedatabase.h"

class CServiceContext;
class CServiceForm;
namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

// Accounts and the inbox: one-time codes (written to the log instead of being
// sent), password and code login, user information, message list and
// marking read. A code login of an unknown account registers it.
class CAccountRoutes
{
public:
    explicit CAccountRoutes(CServiceContext &context)
        : m_context(context)
    { }
    void install(httplib::Server &server);

private:
    void sendCode(const CServiceForm &form, httplib::Response &res);
    void passwordLogin(const CServiceForm &form, httplib::Response &res);
    void codeLogin(const CServiceForm &form, httplib::Response &res);
    void userInfo(const httplib::Request &req, httplib::Response &res);
    void messageList(const httplib::Request &req, const CServiceForm &form, httplib::Response &res);
    void viewMessage(const httplib::Request &req, const CServiceForm &form, httplib::Response &res);
    // The login reply: a new token and the user's fields.
    void loggedIn(const CServiceDatabase::User &user, httplib::Response &res);
    static QJsonObject userData(const CServiceDatabase::User &user);

    CServiceContext &m_context;
};
