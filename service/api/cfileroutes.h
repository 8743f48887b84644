#pragma once

#include <QString>

class CServiceContext;
namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

// Files in and out: the transfer upload (one chunk, its MD5 checked) and its
// download, processed pictures, the component server "/package/…" and the
// upgrade packages. Every download answers Range requests; a package's
// signature lies beside it as name + ".sig".
class CFileRoutes
{
public:
    explicit CFileRoutes(CServiceContext &context)
        : m_context(context)
    { }
    void install(httplib::Server &server);

    // Sends a file, or the one range of it the request asks for (206; 416
    // past its end), read as it is sent; 404 when path is empty or unreadable.
    static void serveFile(const httplib::Request &req, const QString &path, const QString &downloadName,
                          httplib::Response &res);

private:
    void upload(const httplib::Request &req, httplib::Response &res);
    void download(const httplib::Request &req, httplib::Response &res);
    // A file named by the rest of the path below a data folder; for a
    // ".sig" the signature is made first when the service signs.
    void servePackage(const QString &folder, const httplib::Request &req, httplib::Response &res);

    CServiceContext &m_context;
};
