#pragma once

#include <QJsonArray>
#include <QString>

class CThumbCacheStream;

// The per-folder thumbnail cache in "thumb_list": the folder items as a
// qCompress'ed JSON document, named by the MD5 of the folder path in UTF-8.
// Caches written under the older Latin-1 name are still read; a cache is
// used only for the folder it names, as folders outside Latin-1 shared names.
class CThumbCache
{
public:
    explicit CThumbCache(const QString &appDataPath);

    QString cacheFile(const QString &folder) const;
    QString legacyCacheFile(const QString &folder) const;
    // The cached items; empty when there is no readable cache.
    QJsonArray load(const QString &folder) const;
    // Writes through a temporary file, so a crash leaves the old or the new cache.
    bool save(const QString &folder, const QJsonArray &items) const;
    // The same, from a stream compressed while the listing ran (its folder's
    // cache; the items it has not taken yet as items holds them).
    bool save(const CThumbCacheStream &stream, const QJsonArray &items) const;

private:
    QString fileFor(const QByteArray &name) const;
    static QJsonArray read(const QString &file, const QString &folder);

    QString m_folder;
};
