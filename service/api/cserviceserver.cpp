/*
 * Runs the HTTP(S) server: it builds the httplib server (TLS when a certificate is set), applies
 * limits, logging, error bodies and range handling, and installs the five route groups. The
 * constructor builds each route group from the shared context; start creates, configures and binds
 * the server; run then serves on that socket until stop. When recording is on, record runs after
 * routing on the worker threads and writes each request's shape to the database with secret values
 * masked.
 */
#include "cserviceserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <httplib.h>

#include "cservicecontext.h"

namespace {

// Fields whose values never go into a recorded request.
bool isSecret(const std::string &name)
{
    // Names are matched exactly as given.
    return name == "password" || name == "code" || name == "token";
}

QJsonObject partsOf(const httplib::Request &req, QJsonArray *files)
{
    QJsonObject fields;
    for (const auto &part : req.files) {
        const QString name = QString::fromStdString(part.first);
        // A part with neither a filename nor a content type is treated as a text field; any other
        // part is listed as a file by name, type and size, without its content.
        if (part.second.filename.empty() && part.second.content_type.empty()) {
            fields.insert(name,
                          isSecret(part.first) ? QStringLiteral("<secret>")
                                               : QString::fromStdString(part.second.content).left(1024));
            continue;
        }
        files->append(QJsonObject{{"name", name},
                                  {"filename", QString::fromStdString(part.second.filename)},
                                  {"contentType", QString::fromStdString(part.second.content_type)},
                                  {"size", qint64(part.second.content.size())}});
    }
    return fields;
}

} // namespace

CServiceServer::CServiceServer(CServiceContext &context)
    : m_context(context)
    , m_accounts(context)
    , m_common(context)
    , m_files(context)
    , m_images(context)
    , m_album(context)
{ }

CServiceServer::~CServiceServer() = default;

bool CServiceServer::start(QString *errorText)
{
    const CServiceOptions &options = m_context.options();
    if (options.useTls())
        m_server = std::make_unique<httplib::SSLServer>(options.certFile.toLocal8Bit().constData(),
                                                        options.keyFile.toLocal8Bit().constData());
    else
        m_server = std::make_unique<httplib::Server>();
    // A TLS server whose certificate or key cannot be loaded is not valid; a plain server passes
    // this test.
    if (!m_server->is_valid()) {
        *errorText = QStringLiteral("cannot use the TLS certificate or key");
        return false;
    }
    configure();
    const std::string host = options.host.toStdString();
    // For port 0, bind_to_any_port returns the port it chose or -1; otherwise the bool from
    // bind_to_port maps to the asked port or -1.
    m_port = options.port == 0 ? m_server->bind_to_any_port(host)
                               : (m_server->bind_to_port(host, options.port) ? options.port : -1);
    if (m_port <= 0) {
        *errorText = QStringLiteral("cannot listen on %1:%2").arg(options.host).arg(options.port);
        return false;
    }
    return true;
}

void CServiceServer::configure()
{
    // Larger bodies are refused by the library before any route handler runs.
    m_server->set_payload_max_length(size_t(m_context.options().maxBodyBytes));
    m_server->set_read_timeout(30, 0);
    m_server->set_write_timeout(30, 0);
    m_server->set_keep_alive_max_count(100);
    m_server->set_logger([this](const httplib::Request &req, const httplib::Response &res) {
        m_context.log(QStringLiteral("%1 %2 %3")
                          .arg(QString::fromStdString(req.method), QString::fromStdString(req.path))
                          .arg(res.status));
    });
    m_server->set_error_handler([](const httplib::Request &, httplib::Response &res) {
        // Only empty replies get a body, so a 404 without a handler body becomes "404\n" while a
        // route's own body is kept.
        if (res.body.empty() && !res.content_provider_)
            res.set_content(std::to_string(res.status) + "\n", "text/plain");
    });
    // The library answers ranges on its own after the handler, and wrongly
    // for one past the end; the request is the library's own mutable object,
    // so its parsed ranges are dropped here and CFileRoutes answers ranges.
    m_server->set_pre_routing_handler([](const httplib::Request &req, httplib::Response &) {
        // The library's request object is mutable underneath, so clearing its parsed ranges here
        // stops the library's own range answer.
        const_cast<httplib::Request &>(req).ranges.clear();
        // Unhandled lets normal routing go on to the installed routes.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // The post-routing hook exists only when recording is on, so a normal server does no
    // per-request database writes here.
    if (m_context.options().recordRequests)
        m_server->set_post_routing_handler([this](const httplib::Request &req, httplib::Response &) { record(req); });
    m_accounts.install(*m_server);
    m_common.install(*m_server);
    m_files.install(*m_server);
    m_images.install(*m_server);
    m_album.install(*m_server);
}

// What the program sent, for tests of its requests: method, path, header
// names that matter, fields (secrets replaced) and file parts by size.
void CServiceServer::record(const httplib::Request &req)
{
    QJsonObject query;
    // Query values are copied whole, except the secret names.
    for (const auto &param : req.params)
        query.insert(QString::fromStdString(param.first),
                     isSecret(param.first) ? QStringLiteral("<secret>") : QString::fromStdString(param.second));
    QJsonArray files;
    QJsonObject shape{{"method", QString::fromStdString(req.method)},
                      {"path", QString::fromStdString(req.path)},
                      {"contentType", QString::fromStdString(req.get_header_value("Content-Type"))},
                      {"accept", QString::fromStdString(req.get_header_value("Accept"))},
                      {"query", query},
                      {"fields", partsOf(req, &files)},
                      {"files", files}};
    // Multipart bodies are already covered by partsOf. Any other body is kept as a JSON object
    // with its secrets masked, or else only its byte count: a 300-byte binary body records "300".
    if (!req.is_multipart_form_data()) {
        QJsonDocument body = QJsonDocument::fromJson(QByteArray::fromStdString(req.body));
        // object() of a document that is not an object is empty, so the masking loop does nothing
        // for it.
        QJsonObject object = body.object();
        for (const char *secret : {"password", "code", "token"})
            if (object.contains(secret))
                object.insert(secret, "<secret>");
        shape.insert("body", body.isObject() ? QJsonValue(object) : QJsonValue(QString::number(req.body.size())));
    }
    // Each request is stored as one compact JSON line.
    m_context.database().recordRequest(QString::fromUtf8(QJsonDocument(shape).toJson(QJsonDocument::Compact)));
}

bool CServiceServer::run()
{
    // Uses the socket bound in start(), which must have succeeded first.
    return m_server->listen_after_bind();
}

void CServiceServer::stop()
{
    // m_server is null until start() runs, so stop() before start() does nothing.
    if (m_server)
        m_server->stop();
}
