/*
 * Turns the service's listing into the rows QML shows: setListing filters and replaces the whole
 * list, removeRow and setThumbFile change single rows, and the album looks rows up by index, id or
 * address.
 */
#include "conlinealbummodel.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include "creplyenvelope.h"

namespace {

bool isWebAddress(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

bool isPhotoId(const QString &id)
{
    // Exactly 32 lowercase hex digits; the album builds cache file names from the id.
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{32}$"));
    return pattern.match(id).hasMatch();
}

} // namespace

int COnlineAlbumModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : m_photos.size();
}

QVariant COnlineAlbumModel::data(const QModelIndex &index, int role) const
{
    const Photo *p = photo(index.row());
    if (!p || index.parent().isValid())
        return QVariant();
    switch (role) {
    case IdRole:
        return p->id;
    case NameRole:
        return p->name;
    case SizeRole:
        return p->size;
    case TimeRole:
        return p->time;
    case UrlRole:
        return p->url.toString();
    case ThumbRole:
        // A file URL string, empty until setThumbFile gives the row a file.
        return p->thumbFile.isEmpty() ? QString() : QUrl::fromLocalFile(p->thumbFile).toString();
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> COnlineAlbumModel::roleNames() const
{
    return {{IdRole, "photo_id"},     {NameRole, "photo_name"}, {SizeRole, "photo_size"},
            {TimeRole, "photo_time"}, {UrlRole, "photo_url"},   {ThumbRole, "photo_thumb"}};
}

void COnlineAlbumModel::setListing(const QJsonArray &list)
{
    QVector<Photo> photos;
    QSet<QString> ids;
    for (const QJsonValue &value : list) {
        const QJsonObject row = value.toObject();
        Photo p;
        p.id = row.value(QStringLiteral("id")).toString();
        p.name = CReplyEnvelope::plainText(row.value(QStringLiteral("name")).toString()).left(255);
        // JSON numbers come as doubles, hence the cast.
        p.size = qint64(row.value(QStringLiteral("size")).toDouble());
        p.time = CReplyEnvelope::plainText(row.value(QStringLiteral("time")).toString()).left(32);
        p.url = QUrl(row.value(QStringLiteral("url")).toString(), QUrl::StrictMode);
        p.thumbUrl = QUrl(row.value(QStringLiteral("thumb")).toString(), QUrl::StrictMode);
        // Rows with a bad id or picture address are skipped; of a duplicate id only the first is
        // kept.
        if (!isPhotoId(p.id) || !isWebAddress(p.url) || ids.contains(p.id))
            continue;
        ids.insert(p.id);
        // A bad thumbnail address is cleared rather than dropping the row.
        if (!isWebAddress(p.thumbUrl))
            p.thumbUrl.clear();
        photos.append(p);
        if (photos.size() == kMaxRows)
            break;
    }
    // A full reset drops every row's thumbFile; the album sets them again from the cache.
    beginResetModel();
    m_photos = photos;
    endResetModel();
    // Emitted on every listing, even when the count stays the same.
    emit countChanged();
}

void COnlineAlbumModel::clear()
{
    setListing(QJsonArray());
}

void COnlineAlbumModel::removeRow(int row)
{
    // Out-of-range rows, -1 included, are ignored.
    if (row < 0 || row >= m_photos.size())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_photos.removeAt(row);
    endRemoveRows();
    emit countChanged();
}

void COnlineAlbumModel::setThumbFile(const QString &id, const QString &file)
{
    const int row = rowOf(id);
    if (row < 0)
        return;
    m_photos[row].thumbFile = file;
    // Only the thumbnail role is reported changed.
    emit dataChanged(index(row), index(row), {ThumbRole});
}

int COnlineAlbumModel::rowOf(const QString &id) const
{
    for (int i = 0; i < m_photos.size(); ++i)
        if (m_photos.at(i).id == id)
            return i;
    return -1;
}

int COnlineAlbumModel::rowOfUrl(const QString &url) const
{
    for (int i = 0; i < m_photos.size(); ++i)
        if (m_photos.at(i).url.toString() == url)
            return i;
    return -1;
}

const COnlineAlbumModel::Photo *COnlineAlbumModel::photo(int row) const
{
    // The pointer is valid only until the rows change.
    return row >= 0 && row < m_photos.size() ? &m_photos.at(row) : nullptr;
}
