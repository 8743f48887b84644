#pragma once

#include <QImage>
#include <QString>
#include <string>

#include "cserviceform.h"

class CServiceContext;
namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

// The online image functions. Each takes the picture of a multipart form,
// does its documented, simple work (see CImageMasks, CLanczosScaler,
// CColorTransfer, CFaceTools, CImageGenerator) and answers with the address
// of the PNG it made (data.url; style transfer answers the address as data
// itself). All need a valid token.
class CImageRoutes
{
public:
    struct Input
    {
        QImage image;
        QImage style; // null unless a style picture came
        CServiceForm form;
    };
    // The processed picture, or a null one with the reply code and reason set.
    using Operation = QImage (*)(const Input &, int *code, QString *why);

    explicit CImageRoutes(CServiceContext &context)
        : m_context(context)
    { }
    void install(httplib::Server &server);

    // Decodes an uploaded picture within the service's size bounds.
    static bool decode(const std::string &bytes, QImage *image, QString *why);

private:
    void process(const httplib::Request &req, httplib::Response &res, const char *part, Operation operation,
                 bool urlAsData);
    void styleList(const httplib::Request &req, httplib::Response &res);
    void randomTemplate(const httplib::Request &req, httplib::Response &res);
    void textToImage(const httplib::Request &req, httplib::Response &res);

    CServiceContext &m_context;
};
