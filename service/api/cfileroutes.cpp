/*
 * Handles file transfer: single-chunk uploads checked against a stated MD5 and size and saved
 * under uploads, downloads of those uploads by id, result pictures, and package and upgrade files.
 * Every download goes through serveFile, which opens the file, answers a one-range Range header
 * with 206 or 416 through CByteRange, and streams the chosen bytes in chunks from a shared QFile
 * kept alive by the content provider. Paths from the address reach a data folder only through
 * CSafePath::resolve, and an empty result from it is answered as not found.
 */
#include "cfileroutes.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>
#include <httplib.h>
#include <limits>
#include <memory>
#include <openssl/crypto.h>

#include "cbyterange.h"
#include "csafepath.h"
#include "cservicecontext.h"
#include "cserviceform.h"
#include "cservicereply.h"

namespace {

// The content type is chosen by extension alone; anything not .png, .jpg or .jpeg, including
// uploads stored under a bare id, goes out as octet-stream.
const char *mimeType(const QString &path)
{
    if (path.endsWith(QLatin1String(".png")))
        return "image/png";
    if (path.endsWith(QLatin1String(".jpg")) || path.endsWith(QLatin1String(".jpeg")))
        return "image/jpeg";
    return "application/octet-stream";
}

// Keeps a display name to what a header and a file list can carry.
QString plainName(const QString &name)
{
    QString plain;
    // At most 200 characters are kept, and each one other than a letter (of any script), digit,
    // dot, dash or underscore becomes an underscore; e.g. "my photo (1).png" becomes
    // "my_photo__1_.png", and an empty name becomes "file".
    for (const QChar c : name.left(200))
        plain += (c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('_'))
            ? c
            : QLatin1Char('_');
    return plain.isEmpty() ? QStringLiteral("file") : plain;
}

} // namespace

void CFileRoutes::install(httplib::Server &server)
{
    using Req = const httplib::Request &;
    using Res = httplib::Response &;
    server.Post("/api/v1/upload", [this](Req req, Res res) { upload(req, res); });
    // The trailing name segment is optional and not read; only the id picks the file, and the name
    // shown comes from the database.
    server.Get(R"(/api/v1/download/([0-9a-f]{32})(/[^/]*)?)", [this](Req req, Res res) { download(req, res); });
    // Result names are 32 hex digits plus .png, resolved under results and also used as the
    // download name.
    server.Get(R"(/api/v1/result/([0-9a-f]{32}\.png))", [this](Req req, Res res) {
        const QString name = QString::fromStdString(req.matches[1]);
        serveFile(req, CSafePath::resolve(m_context.dataPath("results"), name), name, res);
    });
    server.Get(R"(/package/(.+))", [this](Req req, Res res) { servePackage(QStringLiteral("package"), req, res); });
    server.Get(R"(/upgradePackage/files/(.+))",
               [this](Req req, Res res) { servePackage(QStringLiteral("upgrade"), req, res); });
}

void CFileRoutes::serveFile(const httplib::Request &req, const QString &path, const QString &downloadName,
                            httplib::Response &res)
{
    // Shared ownership lets the content provider keep the file open after this function returns,
    // while the response is streamed.
    auto file = std::make_shared<QFile>(path);
    if (path.isEmpty() || !file->open(QIODevice::ReadOnly)) {
        res.status = 404;
        res.set_content("not found\n", "text/plain");
        return;
    }
    const qint64 size = file->size();
    // Without a range, first 0 and last size − 1 cover the whole file; for an empty file last is
    // −1 and the length below comes to 0.
    qint64 first = 0, last = size - 1;
    const CByteRange::Result range =
        CByteRange::parse(QByteArray::fromStdString(req.get_header_value("Range")), size, &first, &last);
    if (range == CByteRange::Result::Unsatisfiable) {
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(size));
        res.set_content("range not satisfiable\n", "text/plain");
        return;
    }
    res.status = range == CByteRange::Result::Partial ? 206 : 200;
    if (range == CByteRange::Result::Partial)
        res.set_header("Content-Range", QStringLiteral("bytes %1-%2/%3").arg(first).arg(last).arg(size).toStdString());
    res.set_header("Accept-Ranges", "bytes");
    if (!downloadName.isEmpty())
        res.set_header("Content-Disposition",
                       ("attachment; filename=\"" + plainName(downloadName) + "\"").toStdString());
    const size_t length = size_t(last - first + 1);
    // The provider seeks to first plus the offset already sent and reads at most 256 KiB per call,
    // returning false when the seek, the read or the write fails.
    res.set_content_provider(length, mimeType(path),
                             [file, first](size_t offset, size_t wanted, httplib::DataSink &sink) {
                                 if (!file->seek(first + qint64(offset)))
                                     return false;
                                 const QByteArray chunk = file->read(qint64(std::min<size_t>(wanted, 256 * 1024)));
                                 return !chunk.isEmpty() && sink.write(chunk.constData(), size_t(chunk.size()));
                             });
}

// The transfer's upload: one chunk only ("chunk" 0 of "chunks" 1), whose
// bytes must have the size and MD5 the form states. The reply's address is
// the download of this file, a name nobody can guess.
void CFileRoutes::upload(const httplib::Request &req, httplib::Response &res)
{
    qint64 userId = 0;
    if (!m_context.optionalUser(req, res, &userId))
        return;
    CServiceForm form;
    CServiceContext::readForm(req, &form);
    if (!req.has_file("file") || req.get_file_value("file").filename.empty())
        return CServiceReply::fail(res, CServiceReply::BadRequest, QStringLiteral("file part required"));
    // Only chunk 0 of 1 passes; a missing field reads as the −1 default and is refused.
    if (form.integer("chunk", 0, 0, -1) != 0 || form.integer("chunks", 1, 1, -1) != 1)
        return CServiceReply::fail(res, CServiceReply::BadRequest, QStringLiteral("only single-chunk uploads"));
    const std::string &content = req.get_file_value("file").content;
    // fromRawData wraps the part's bytes without copying, so bytes is only valid while req is.
    const QByteArray bytes = QByteArray::fromRawData(content.data(), int(content.size()));
    const QByteArray md5 = QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
    const QByteArray stated = form.text("md5", 64).toLower().toLatin1();
    // The stated hash is lowercased and, after a length check, compared with CRYPTO_memcmp, whose
    // time does not depend on where the bytes differ; the stated size must equal the part's byte
    // count exactly.
    if (stated.size() != md5.size() || CRYPTO_memcmp(stated.constData(), md5.constData(), size_t(md5.size())) != 0
        || form.integer("size", 0, std::numeric_limits<qint64>::max(), -1) != qint64(content.size()))
        return CServiceReply::fail(res, CServiceReply::Md5Mismatch, QStringLiteral("md5 or size does not match"));
    // Fresh random hex, 32 digits as the download route expects; it names the stored file.
    const QString id = CServiceContext::randomHex(16);
    // The form's name wins over the part's filename; either way it passes through plainName before
    // it is stored.
    const QString name =
        plainName(form.text("name", 255).isEmpty() ? QString::fromStdString(req.get_file_value("file").filename)
                                                   : form.text("name", 255));
    QSaveFile file(m_context.dataPath(QStringLiteral("uploads/")) + id);
    // QSaveFile replaces the target only on commit; the file is committed before the database row
    // is added, and any failure here answers server error.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()
        || !m_context.database().addUpload(id, name, bytes.size(), QString::fromLatin1(md5), userId))
        return CServiceReply::fail(res, CServiceReply::ServerError, QStringLiteral("server error"));
    const QString url = m_context.publicUrl()
        + QStringLiteral("/api/v1/download/%1/%2").arg(id, QString::fromLatin1(QUrl::toPercentEncoding(name)));
    CServiceReply::ok(res, QJsonObject{{"url", url}, {"md5", QString::fromLatin1(md5)}, {"size", bytes.size()}});
}

void CFileRoutes::download(const httplib::Request &req, httplib::Response &res)
{
    const QString id = QString::fromStdString(req.matches[1]);
    QString name;
    // Only ids with a database row are served; the stored name becomes the attachment's file name.
    if (!m_context.database().findUpload(id, &name)) {
        res.status = 404;
        return;
    }
    serveFile(req, CSafePath::resolve(m_context.dataPath(QStringLiteral("uploads")), id), name, res);
}

void CFileRoutes::servePackage(const QString &folder, const httplib::Request &req, httplib::Response &res)
{
    const QString relative = QString::fromStdString(req.matches[1]);
    const QString root = m_context.dataPath(folder);
    // A request for X.sig first lets the signer's ensureSignature run on X, but only when a
    // signing key is loaded and X resolves inside the folder.
    if (relative.endsWith(QLatin1String(".sig")) && m_context.signer().isLoaded()) {
        const QString signedFile = CSafePath::resolve(root, relative.chopped(4));
        if (!signedFile.isEmpty())
            m_context.signer().ensureSignature(signedFile);
    }
    // Package files are served without a download name, so no Content-Disposition header is sent.
    serveFile(req, CSafePath::resolve(root, relative), QString(), res);
}
