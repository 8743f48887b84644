/*
 * Stores and finds each folder's thumbnail list as a qCompress-format file under thumb_list, named
 * by an MD5 hash of the folder path. load reads the file with the UTF-8 name and falls back to the
 * Latin-1 one. read accepts a file only when its recorded filepath matches the folder.
 */
#include "cthumbcache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QtEndian>

#include "cthumbcachestream.h"

CThumbCache::CThumbCache(const QString &appDataPath)
    : m_folder(QDir(appDataPath).filePath("thumb_list"))
{ }

QString CThumbCache::fileFor(const QByteArray &name) const
{
    const QByteArray digest = QCryptographicHash::hash(name, QCryptographicHash::Md5).toHex();
    return m_folder + '/' + QString::fromLatin1(digest) + ".list";
}

QString CThumbCache::cacheFile(const QString &folder) const
{
    return fileFor(folder.toUtf8());
}

QString CThumbCache::legacyCacheFile(const QString &folder) const
{
    // Characters outside Latin-1 become '?', so different folders can map to one legacy file.
    return fileFor(folder.toLatin1());
}

QJsonArray CThumbCache::read(const QString &file, const QString &folder)
{
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        return {};
    const QByteArray compressed = input.readAll();
    // The stored length comes first; zlib cannot inflate more than about 1032
    // times its input, so a larger claim is a damaged or planted file.
    const qint64 claimed = compressed.size() >= 4 ? qFromBigEndian<quint32>(compressed.constData()) : 0;
    // For example, a 1000-byte file that claims more than 1,032,000 bytes is refused before
    // qUncompress allocates for it.
    if (claimed > qint64(compressed.size()) * 1032)
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(qUncompress(compressed));
    if (!document.isObject() || document.object().value("filepath").toString() != folder)
        return {};
    const QJsonValue list = document.object().value("list");
    return list.isArray() ? list.toArray() : QJsonArray();
}

QJsonArray CThumbCache::load(const QString &folder) const
{
    const QJsonArray items = read(cacheFile(folder), folder);
    // For an ASCII path both names are the same file, so it is not read twice; a new cache with an
    // empty list also tries the legacy file.
    if (!items.isEmpty() || cacheFile(folder) == legacyCacheFile(folder))
        return items;
    return read(legacyCacheFile(folder), folder);
}

bool CThumbCache::save(const QString &folder, const QJsonArray &items) const
{
    return save(CThumbCacheStream(folder, items.size()), items);
}

bool CThumbCache::save(const CThumbCacheStream &stream, const QJsonArray &items) const
{
    if (!QDir().mkpath(m_folder))
        return false;
    QSaveFile file(cacheFile(stream.folder()));
    // Without commit the temporary file is discarded, so a failed write keeps the previous cache.
    return file.open(QIODevice::WriteOnly) && stream.writeTo(&file, items) && file.commit();
}
