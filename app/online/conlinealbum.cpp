/*
 * Keeps the online album's rows and a local cache of its pictures. refresh posts a listing,
 * onListed fills the model, and fetchThumbnails loads each missing thumbnail; open, remove and the
 * cached getters then work on single rows. Every request goes through post or fetch, whose
 * finished wrapper counts it toward busy until its reply. m_generation, bumped by refresh and
 * clear, lets listing, thumbnail and picture replies see that they belong to an older list and
 * drop themselves.
 */
#include "conlinealbum.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>

#include "cavatarfetch.h"
#include "chttpitem.h"
#include "cnetworkutility.h"
#include "creplyenvelope.h"
#include "shell/cksappsetting.h"

namespace {

const CHttpItem::Headers &jsonHeaders()
{
    static const CHttpItem::Headers headers{{QStringLiteral("Accept"), QStringLiteral("application/json")}};
    return headers;
}

// The extension a cached picture keeps so the viewer knows its kind: the
// name's, when it is a short run of letters and digits.
QString extensionOf(const QString &name)
{
    // Example: "Photo.JPG" gives ".jpg" and "a.tar.gz" gives ".gz"; "notes", or a final run longer
    // than eight characters, gives an empty string.
    static const QRegularExpression pattern(QStringLiteral("\\.([A-Za-z0-9]{1,8})$"));
    const QRegularExpressionMatch match = pattern.match(name);
    return match.hasMatch() ? QLatin1Char('.') + match.captured(1).toLower() : QString();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // Missing parent folders are created first; QSaveFile replaces path only on commit, so a
    // failed or short write leaves no partial picture behind.
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

COnlineAlbum::COnlineAlbum(const QString &backEndUrl, const QString &cacheFolder, QObject *parent)
    : QObject(parent)
    , m_backEndUrl(backEndUrl)
    , m_cacheFolder(cacheFolder)
{
    // What an earlier run fetched may belong to another user by now.
    QDir(m_cacheFolder).removeRecursively();
    if (CKSAppSetting *setting = CKSAppSetting::instance())
        connect(setting, &CKSAppSetting::afterUserLogout, this, &COnlineAlbum::clear);
}

void COnlineAlbum::setPending(int delta)
{
    // busyChanged goes out on every change, also when busy keeps its value.
    m_pending += delta;
    emit busyChanged();
}

void COnlineAlbum::post(const QString &path, const QVariantMap &fields, const Reply &reply)
{
    const QString token = CKSAppSetting::instance()->getUserToken();
    const QString body =
        QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(fields)).toJson(QJsonDocument::Compact));
    auto *item = new CHttpItem(this);
    item->sendRequest(true, CNetworkUtility::withToken(m_backEndUrl + path, token), jsonHeaders(),
                      QStringLiteral("application/json"), body, finished(reply), nullptr, kTimeoutSeconds);
}

// Counts the request as pending until its reply, which goes to reply while
// the album lives.
CHttpItem::FinishedCallback COnlineAlbum::finished(const Reply &reply)
{
    // Counted at send time; fetch's early rejection returns before this, so it never touches busy.
    setPending(1);
    QPointer<COnlineAlbum> self(this);
    return [self, reply](QNetworkReply::NetworkError error, const QByteArray &bytes) {
        // A reply arriving after the album is gone is dropped along with its count.
        if (!self)
            return;
        // The count falls before reply runs, so busyChanged may report idle before the handler's
        // own signals.
        self->setPending(-1);
        reply(error == QNetworkReply::NoError, bytes);
    };
}

void COnlineAlbum::fetch(const QUrl &url, qint64 limit, const Reply &reply)
{
    // Anything but http(s) is rejected, including the empty address of a cleared thumbUrl, by
    // calling reply at once inside fetch.
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
        reply(false, QByteArray());
        return;
    }
    auto *item = new CHttpItem(this);
    item->setReplyLimit(limit);
    item->sendRequest(false, url.toString(QUrl::FullyEncoded), {}, QString(), QString(), finished(reply), nullptr,
                      kTimeoutSeconds);
}

void COnlineAlbum::refresh()
{
    // Signed out: the album is emptied and listed(-1) reports it, with no request sent.
    if (!CKSAppSetting::instance()->getUserLogon()) {
        clear();
        emit listed(-1);
        return;
    }
    // A new generation makes a listing already in flight, and its thumbnail and picture fetches,
    // drop their replies.
    const int generation = ++m_generation;
    post(QStringLiteral("/api/v1/album/list"), {{QStringLiteral("page"), 1}, {QStringLiteral("size"), kPageSize}},
         [this, generation](bool ok, const QByteArray &body) {
             if (generation == m_generation)
                 onListed(body, ok);
         });
}

void COnlineAlbum::onListed(const QByteArray &body, bool ok)
{
    const CReplyEnvelope reply = ok ? CReplyEnvelope::parse(body) : CReplyEnvelope();
    const int code = reply.code; // -1 when there is no readable reply
    // Only code 0 replaces the rows; any other code, -1 included, leaves the previous list as it
    // was and is only reported.
    if (code == 0) {
        m_model.setListing(reply.dataObject().value(QStringLiteral("list")).toArray());
        fetchThumbnails();
    }
    emit listed(code);
}

void COnlineAlbum::fetchThumbnails()
{
    // A thumbnail already in the cache is reused without a request; others are fetched and set
    // only if this listing is still current when they arrive.
    const int generation = m_generation;
    for (const COnlineAlbumModel::Photo &photo : m_model.photos()) {
        const QString file = thumbFile(photo.id);
        if (QFileInfo::exists(file)) {
            m_model.setThumbFile(photo.id, file);
            continue;
        }
        const QString id = photo.id;
        fetch(photo.thumbUrl, kMaxThumbBytes, [this, generation, id, file](bool ok, const QByteArray &bytes) {
            if (ok && generation == m_generation && CAvatarFetch::store(bytes, file))
                m_model.setThumbFile(id, file);
        });
    }
}

void COnlineAlbum::open(int row)
{
    const COnlineAlbumModel::Photo *photo = m_model.photo(row);
    if (!photo)
        return;
    const QString file = pictureFile(*photo);
    if (QFileInfo(file).isFile()) {
        emit pictureReady(file, row);
        return;
    }
    const QString id = photo->id;
    const int generation = m_generation;
    fetch(photo->url, kMaxPictureBytes, [this, generation, id, file](bool ok, const QByteArray &bytes) {
        // Rows can move while the fetch runs, so the row is looked up again by id; a photo that
        // has left the list gets no signal at all.
        const int now = m_model.rowOf(id);
        if (generation != m_generation || now < 0)
            return;
        if (ok && !bytes.isEmpty() && writeFile(file, bytes))
            emit pictureReady(file, now);
        else
            emit pictureFailed(now);
    });
}

void COnlineAlbum::openUrl(const QString &url, int row)
{
    const int found = m_model.rowOfUrl(url);
    open(found >= 0 ? found : row);
}

void COnlineAlbum::remove(int row)
{
    const COnlineAlbumModel::Photo *photo = m_model.photo(row);
    if (!photo)
        return;
    const QString id = photo->id;
    const QString picture = pictureFile(*photo);
    post(QStringLiteral("/api/v1/album/delete"), {{QStringLiteral("id"), id}},
         [this, id, picture](bool ok, const QByteArray &body) {
             const CReplyEnvelope reply = ok ? CReplyEnvelope::parse(body) : CReplyEnvelope();
             const int code = reply.code; // -1 when there is no readable reply
             // The row is found again by id after the reply; it is -1 when the photo has left the
             // list, and removeRow then does nothing.
             const int now = m_model.rowOf(id);
             if (code == 0) {
                 QFile::remove(picture);
                 QFile::remove(thumbFile(id));
                 m_model.removeRow(now);
             }
             // removed goes out for every reply, code -1 included, with the row as it is now.
             emit removed(code, now);
         });
}

QVariantList COnlineAlbum::urls() const
{
    QVariantList list;
    for (const COnlineAlbumModel::Photo &photo : m_model.photos())
        list.append(photo.url.toString());
    return list;
}

QString COnlineAlbum::cachedFile(int row) const
{
    const COnlineAlbumModel::Photo *photo = m_model.photo(row);
    // Empty when the row does not exist or its picture has not been fetched yet.
    return photo && QFileInfo(pictureFile(*photo)).isFile() ? pictureFile(*photo) : QString();
}

QByteArray COnlineAlbum::cachedBytes(int row) const
{
    QFile file(cachedFile(row));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString COnlineAlbum::freeName(int row, const QString &folder) const
{
    const COnlineAlbumModel::Photo *photo = m_model.photo(row);
    if (!photo)
        return QString();
    // The service's names are plain already; a path part never passes.
    const QString name = QFileInfo(photo->name).fileName();
    const QString extension = extensionOf(name);
    const QString base = name.left(name.size() - extension.size());
    QString candidate = name.isEmpty() || base.isEmpty() ? photo->id + extension : name;
    // Example: with "a.jpg" taken it tries "a (2).jpg", then "a (3).jpg"; the search stops after n
    // = 9999 and returns that last candidate as it stands.
    for (int n = 2; QFileInfo::exists(QDir(folder).filePath(candidate)) && n < 10000; ++n)
        candidate = QStringLiteral("%1 (%2)%3").arg(base.isEmpty() ? photo->id : base).arg(n).arg(extension);
    return candidate;
}

void COnlineAlbum::clear()
{
    // Bumped first, so every listing, thumbnail or picture reply still in flight drops itself.
    ++m_generation;
    m_model.clear();
    QDir(m_cacheFolder).removeRecursively();
}

QString COnlineAlbum::thumbFile(const QString &id) const
{
    return m_cacheFolder + QStringLiteral("/thumbs/") + id + QStringLiteral(".png");
}

QString COnlineAlbum::pictureFile(const COnlineAlbumModel::Photo &photo) const
{
    // The id passed the model's 32-hex-digit check, so the path stays inside pictures/.
    return m_cacheFolder + QStringLiteral("/pictures/") + photo.id + extensionOf(photo.name);
}
