#pragma once

#include <QString>
#include <memory>

#include "caccountroutes.h"
#include "calbumroutes.h"
#include "ccommonroutes.h"
#include "cfileroutes.h"
#include "cimageroutes.h"

class CServiceContext;
namespace httplib {
class Server;
struct Request;
} // namespace httplib

// The HTTP(S) server: binds, installs every route, bounds request bodies and
// writes one log line per request (path without its query, so no token).
// start() and run() are called on the main thread; requests are handled on
// the library's worker threads; stop() may be called from any thread.
class CServiceServer
{
public:
    explicit CServiceServer(CServiceContext &context);
    ~CServiceServer();

    // Binds the address; the port chosen is port() afterwards.
    bool start(QString *errorText);
    int port() const { return m_port; }
    // Serves until stop().
    bool run();
    void stop();

private:
    void configure();
    void record(const httplib::Request &req);

    CServiceContext &m_context;
    std::unique_ptr<httplib::Server> m_server;
    CAccountRoutes m_accounts;
    CCommonRoutes m_common;
    CFileRoutes m_files;
    CImageRoutes m_images;
    CAlbumRoutes m_album;
    int m_port = 0;
};
