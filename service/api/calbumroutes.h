#pragma once

#include <QByteArray>
#include <QString>

class CServiceContext;
namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

// The signed-in user's album: the files that user uploaded, listed page by
// page with their download and thumbnail addresses, and deleted by their
// owner only. Thumbnails are JPEGs of at most kThumbSide a side, made when
// asked from uploads that are pictures.
class CAlbumRoutes
{
public:
    static constexpr int kThumbSide = 256;
    static constexpr int kMaxPageSize = 200;

    explicit CAlbumRoutes(CServiceContext &context)
        : m_context(context)
    { }
    void install(httplib::Server &server);

    // The thumbnail of a picture file; empty when it is none or too large.
    static QByteArray thumbnail(const QString &path);

private:
    void list(const httplib::Request &req, httplib::Response &res);
    void remove(const httplib::Request &req, httplib::Response &res);
    void thumb(const httplib::Request &req, httplib::Response &res);

    CServiceContext &m_context;
};
