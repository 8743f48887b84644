/*
 * Serves the signed-in user's uploads as an album: a paged list that adds download and thumbnail
 * addresses to each database row, deletion of a row and its stored file by the owner, and
 * thumbnails made on request. list and remove first go through the context's userForm for the user
 * id and form, and stop when it fails; thumb takes its id from the route pattern and makes no user
 * check. Upload files sit under the data folder's uploads directory, named by their 32-hex id, and
 * both delete and thumbnail reach them through CSafePath::resolve.
 */
#include "calbumroutes.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <httplib.h>

#include "csafepath.h"
#include "cservicecontext.h"
#include "cserviceform.h"
#include "cservicereply.h"

namespace {

// Pictures past this are not decoded for a thumbnail (as the image functions).
constexpr qint64 kMaxThumbSourcePixels = 40 * 1000 * 1000;

// Accepts exactly 32 lowercase hex digits, the same form the thumbnail route pattern demands, so
// an id from the form is checked before it reaches the database or a file path.
bool isUploadId(const QString &id)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{32}$"));
    return pattern.match(id).hasMatch();
}

} // namespace

void CAlbumRoutes::install(httplib::Server &server)
{
    using Req = const httplib::Request &;
    using Res = httplib::Response &;
    // The list answers both GET and POST; the thumbnail route's capture group is what thumb reads
    // as req.matches[1].
    server.Get("/api/v1/album/list", [this](Req req, Res res) { list(req, res); });
    server.Post("/api/v1/album/list", [this](Req req, Res res) { list(req, res); });
    server.Post("/api/v1/album/delete", [this](Req req, Res res) { remove(req, res); });
    server.Get(R"(/api/v1/album/thumb/([0-9a-f]{32}))", [this](Req req, Res res) { thumb(req, res); });
}

// {"total", "list": [{"id", "name", "size", "time", "url", "thumb"}]}, newest first.
void CAlbumRoutes::list(const httplib::Request &req, httplib::Response &res)
{
    qint64 userId = 0;
    CServiceForm form;
    if (!m_context.userForm(req, res, &userId, &form))
        return;
    // Page runs 1..1000000 and size 1..kMaxPageSize, with 1 and 50 as the defaults.
    const int page = int(form.integer("page", 1, 1000000, 1));
    const int size = int(form.integer("size", 1, kMaxPageSize, 50));
    qint64 total = 0;
    // total is filled by the database call alongside this page's rows and is sent back unchanged
    // as the reply's total.
    QJsonArray rows = m_context.database().userUploads(userId, page, size, &total);
    for (int i = 0; i < rows.size(); ++i) {
        QJsonObject row = rows.at(i).toObject();
        const QString id = row.value("id").toString();
        // The name is percent-encoded so that spaces or slashes in it stay inside one path
        // segment; e.g. "a b.png" becomes "a%20b.png".
        const QString name = QString::fromLatin1(QUrl::toPercentEncoding(row.value("name").toString()));
        row.insert("url", m_context.publicUrl() + QStringLiteral("/api/v1/download/%1/%2").arg(id, name));
        row.insert("thumb", m_context.publicUrl() + QStringLiteral("/api/v1/album/thumb/") + id);
        // QJsonArray::at hands back a copy, so the changed row has to be written back into the
        // array.
        rows.replace(i, row);
    }
    CServiceReply::ok(res, QJsonObject{{"total", total}, {"list", rows}});
}

void CAlbumRoutes::remove(const httplib::Request &req, httplib::Response &res)
{
    qint64 userId = 0;
    CServiceForm form;
    if (!m_context.userForm(req, res, &userId, &form))
        return;
    const QString id = form.text("id", 64);
    if (!isUploadId(id))
        return CServiceReply::fail(res, CServiceReply::BadRequest, QStringLiteral("id required"));
    // Another user's file answers as a missing one: ids are not confirmed to strangers.
    if (!m_context.database().deleteUpload(id, userId))
        return CServiceReply::fail(res, CServiceReply::NotFound, QStringLiteral("not found"));
    // The file is removed only after the database row is gone, and a failed file removal is not
    // reported to the caller.
    QFile::remove(CSafePath::resolve(m_context.dataPath(QStringLiteral("uploads")), id));
    m_context.log(QStringLiteral("album: user %1 deleted %2").arg(userId).arg(id));
    CServiceReply::ok(res);
}

void CAlbumRoutes::thumb(const httplib::Request &req, httplib::Response &res)
{
    const QString id = QString::fromStdString(req.matches[1]);
    QString name;
    // Only ids known to the database are read from disk; a missing row, a non-picture or an
    // oversized picture all give an empty result and so a bare 404.
    const QByteArray jpeg = m_context.database().findUpload(id, &name)
        ? thumbnail(CSafePath::resolve(m_context.dataPath(QStringLiteral("uploads")), id))
        : QByteArray();
    if (jpeg.isEmpty()) {
        res.status = 404;
        return;
    }
    res.set_content(jpeg.toStdString(), "image/jpeg");
}

QByteArray CAlbumRoutes::thumbnail(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // The pixel count comes from the header before any decoding and is multiplied in 64 bits, so
    // huge sides cannot overflow int.
    if (path.isEmpty() || !size.isValid() || qint64(size.width()) * size.height() > kMaxThumbSourcePixels)
        return QByteArray();
    // E.g. 1024x512 fits as 256x128; expandedTo keeps a very thin picture from scaling to zero on
    // one side.
    const QSize fitted = size.scaled(kThumbSide, kThumbSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    // Pictures already within kThumbSide keep their own size and are never enlarged.
    if (size.width() > kThumbSide || size.height() > kThumbSide)
        reader.setScaledSize(fitted);
    const QImage image = reader.read();
    if (image.isNull())
        return QByteArray();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Converting to RGB32 drops alpha, which JPEG cannot hold; a failed save gives an empty
    // result.
    return image.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", 85) ? jpeg : QByteArray();
}
