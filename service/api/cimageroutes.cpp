/*
 * Binds each image operation to a POST path and runs them all through one pipeline: authenticate,
 * read the form, decode the named upload and an optional style picture, call the operation, store
 * the result and answer with its address. Operations are plain functions that read only an Input
 * and report failure by returning a null picture with a code and reason. Listing styles, random
 * templates and text-to-image have their own handlers, which also authenticate first.
 */
#include "cimageroutes.h"

#include <QBuffer>
#include <QImageReader>
#include <httplib.h>

#include "ccolortransfer.h"
#include "cfacetools.h"
#include "cimagegenerator.h"
#include "cimagemasks.h"
#include "clanczosscaler.h"
#include "cservicecontext.h"
#include "cservicereply.h"

namespace {

// The input bound is checked against the size in the file's header before any pixels are decoded,
// and the output bound limits enlargement.
constexpr qint64 kMaxInputPixels = 40 * 1000 * 1000;
constexpr qint64 kMaxOutputPixels = 16 * 1000 * 1000;

QImage faceSegment(const CImageRoutes::Input &in, int *, QString *)
{
    return CImageMasks::skinCutOut(in.image);
}

QImage stylize(const CImageRoutes::Input &in, int *code, QString *why)
{
    CColorTransfer::Stats style;
    if (!in.style.isNull())
        style = CColorTransfer::measure(in.style);
    else if (!CColorTransfer::builtinStyle(in.form.text("image_styled_type", 64), &style)
             && !CColorTransfer::builtinStyle(QStringLiteral("warm"), &style)) {
        *code = CServiceReply::BadRequest;
        *why = QStringLiteral("no style");
        return {};
    }
    return CColorTransfer::apply(in.image, style, in.form.number("style_ratio", 0, 1, 1),
                                 in.form.number("color_ratio", 0, 1, 1));
}

QImage matting(const CImageRoutes::Input &in, int *, QString *)
{
    return CImageMasks::cutOut(in.image);
}

QImage sky(const CImageRoutes::Input &in, int *, QString *)
{
    return CImageMasks::skyMask(in.image);
}

// "mode" "bilinear" takes the toolkit's smooth scaling, any other Lanczos-3.
QImage superResolution(const CImageRoutes::Input &in, int *code, QString *why)
{
    const int factor = int(in.form.integer("upscaleFactor", 1, 4, 2));
    // E.g. 1200×900 at factor 4 is 4800×3600 = 17.28 million pixels, over the output bound, so it
    // is refused before any scaling.
    const QSize size = in.image.size() * factor;
    if (qint64(size.width()) * size.height() > kMaxOutputPixels) {
        *code = CServiceReply::TooLarge;
        *why = QStringLiteral("the result would be too large");
        return {};
    }
    if (in.form.text("mode", 32) == QLatin1String("bilinear"))
        return in.image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return CLanczosScaler::scale(in.image, size);
}

QImage retouchSkin(const CImageRoutes::Input &in, int *, QString *)
{
    return CFaceTools::retouchSkin(in.image, int(in.form.integer("retouchdegree", 0, 100, 50)),
                                   int(in.form.integer("whiteningdegree", 0, 100, 50)));
}

QImage liquify(const CImageRoutes::Input &in, int *, QString *)
{
    return CFaceTools::liquify(in.image, int(in.form.integer("slimdegree", 0, 100, 50)));
}

QImage beauty(const CImageRoutes::Input &in, int *, QString *)
{
    return CFaceTools::beauty(in.image, int(in.form.integer("sharp", 0, 100, 30)),
                              int(in.form.integer("smooth", 0, 100, 30)), int(in.form.integer("white", 0, 100, 30)));
}

// "param" is the strength, 0–100.
QImage tidyUp(const CImageRoutes::Input &in, int *, QString *)
{
    return CFaceTools::tidyUp(in.image, int(in.form.integer("param", 0, 100, 50)));
}

QImage makeup(const CImageRoutes::Input &in, int *, QString *)
{
    // The fallback passed to integer is the text's hash modulo 4, a value from 0 to 3 that is the
    // same for the same text.
    const int type = int(in.form.integer("makeuptype", 0, 1000, qHash(in.form.text("makeuptype", 64)) % 4));
    return CFaceTools::makeup(in.image, type, int(in.form.integer("strength", 0, 100, 50)));
}

QImage imageToImage(const CImageRoutes::Input &in, int *, QString *)
{
    CColorTransfer::Stats style;
    // An unknown or missing styleId falls back to the built-in "vivid" style.
    if (!CColorTransfer::builtinStyle(in.form.text("styleId", 64), &style))
        CColorTransfer::builtinStyle(QStringLiteral("vivid"), &style);
    const double strength = in.form.number("strength", 0, 1, 1);
    return CColorTransfer::apply(in.image, style, strength, strength);
}

struct Route
{
    const char *path;
    const char *part;
    CImageRoutes::Operation operation;
    // True where the reply's data is the address string itself rather than an object holding url.
    bool urlAsData;
};

// The segment and stylize routes read the upload from the part "image", and every other route
// reads it from "file".
const Route kRoutes[] = {
    {"/api/v1/facealignment/segment", "image", faceSegment, false},
    {"/api/v1/facealignment/stylize", "image", stylize, true},
    {"/api/v2/tool/imageMatting", "file", matting, false},
    {"/api/v2/tool/segmentSky", "file", sky, false},
    {"/api/v2/tool/superResolution", "file", superResolution, false},
    {"/api/v2/tool/retouchskin", "file", retouchSkin, false},
    {"/api/v2/tool/liquifyface", "file", liquify, false},
    {"/api/v2/tool/facebeauty", "file", beauty, false},
    {"/api/v2/tool/facetidyup", "file", tidyUp, false},
    {"/api/v2/tool/facemakeup", "file", makeup, false},
    {"/api/v2/tool/ai/imggetimg", "file", imageToImage, false},
};

} // namespace

void CImageRoutes::install(httplib::Server &server)
{
    using Req = const httplib::Request &;
    using Res = httplib::Response &;
    for (const Route &route : kRoutes) {
        // route is captured by value, so each handler keeps its own table entry.
        server.Post(route.path, [this, route](Req req, Res res) {
            process(req, res, route.part, route.operation, route.urlAsData);
        });
    }
    server.Get("/api/v2/tool/ai/style/queryall", [this](Req req, Res res) { styleList(req, res); });
    server.Get("/api/v2/tool/ai/template/random", [this](Req req, Res res) { randomTemplate(req, res); });
    server.Post("/api/v2/tool/ai/textgetimg", [this](Req req, Res res) { textToImage(req, res); });
}

bool CImageRoutes::decode(const std::string &bytes, QImage *image, QString *why)
{
    // Wraps the request's bytes without copying them; both data and buffer live only within this
    // call.
    QByteArray data = QByteArray::fromRawData(bytes.data(), int(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Reading only the size from the header first lets an oversized picture be refused before its
    // pixels are allocated.
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > kMaxInputPixels) {
        *why = size.isValid() ? QStringLiteral("the picture is too large") : QStringLiteral("not a picture");
        return false;
    }
    *image = reader.read();
    if (image->isNull()) {
        *why = QStringLiteral("not a picture: ") + reader.errorString();
        return false;
    }
    return true;
}

void CImageRoutes::process(const httplib::Request &req, httplib::Response &res, const char *part, Operation operation,
                           bool urlAsData)
{
    qint64 userId = 0;
    if (!m_context.authenticate(req, res, &userId))
        return;
    Input in;
    CServiceContext::readForm(req, &in.form);
    QString why;
    // A missing part and a failed decode share one reply; why is empty only when the part was
    // missing.
    if (!req.has_file(part) || !decode(req.get_file_value(part).content, &in.image, &why))
        return CServiceReply::fail(res, CServiceReply::BadImage, why.isEmpty() ? QStringLiteral("no picture") : why);
    // An empty style_image part counts as none and leaves in.style null, so stylize falls back to
    // a named style.
    if (req.has_file("style_image") && !req.get_file_value("style_image").content.empty()
        && !decode(req.get_file_value("style_image").content, &in.style, &why))
        return CServiceReply::fail(res, CServiceReply::BadImage, why);
    // The code stays ServerError unless the operation sets another, so a good result whose storage
    // returns an empty address is also reported as a server error.
    int code = CServiceReply::ServerError;
    const QImage result = operation(in, &code, &why);
    // A null result skips storage, and an empty address from either path counts as failure.
    const QString url = result.isNull() ? QString() : m_context.storeResult(result);
    if (url.isEmpty())
        return CServiceReply::fail(res, code, why.isEmpty() ? QStringLiteral("processing failed") : why);
    CServiceReply::ok(res, urlAsData ? QJsonValue(url) : QJsonValue(QJsonObject{{"url", url}}));
}

void CImageRoutes::styleList(const httplib::Request &req, httplib::Response &res)
{
    qint64 userId = 0;
    if (m_context.authenticate(req, res, &userId))
        CServiceReply::ok(res, QJsonObject{{"list", CColorTransfer::styleList()}});
}

void CImageRoutes::randomTemplate(const httplib::Request &req, httplib::Response &res)
{
    qint64 userId = 0;
    if (m_context.authenticate(req, res, &userId))
        CServiceReply::ok(res, CImageGenerator::randomTemplate());
}

// JSON {"prompt", "width", "height", "styleId"}: the picture of the prompt,
// in the look when one is named.
void CImageRoutes::textToImage(const httplib::Request &req, httplib::Response &res)
{
    qint64 userId = 0;
    CServiceForm form;
    if (!m_context.userForm(req, res, &userId, &form))
        return;
    const QString prompt = form.text("prompt", 2000);
    if (prompt.trimmed().isEmpty())
        return CServiceReply::fail(res, CServiceReply::BadRequest, QStringLiteral("prompt required"));
    // Each side is bounded to 64–2048, with 512 as the default.
    const QSize size(int(form.integer("width", 64, 2048, 512)), int(form.integer("height", 64, 2048, 512)));
    QImage image = CImageGenerator::fromText(prompt, size);
    CColorTransfer::Stats style;
    // Without a known styleId the generated picture is stored unchanged.
    if (CColorTransfer::builtinStyle(form.text("styleId", 64), &style))
        image = CColorTransfer::apply(image, style, 1, 1);
    const QString url = m_context.storeResult(image);
    if (url.isEmpty())
        return CServiceReply::fail(res, CServiceReply::ServerError, QStringLiteral("processing failed"));
    CServiceReply::ok(res, QJsonObject{{"url", url}});
}
