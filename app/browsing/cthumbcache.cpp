#include "cthumbcache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

CThumbCache::CThumbCache(const QString &appDataPath)
    : m_folder(QDir(appDataPath).filePath("thumb_list"))
{
}

QString CThumbCache::cacheFile(const QString &folder) const
{
    const QByteArray digest = QCryptographicHash::hash(folder.toLatin1(), QCryptographicHash::Md5).toHex();
    return m_folder + '/' + QString::fromLatin1(digest) + ".list";
}

QJsonArray CThumbCache::load(const QString &folder) const
{
    QFile file(cacheFile(folder));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(qUncompress(file.readAll()));
    if (!document.isObject())
        return {};
    const QJsonValue list = document.object().value("list");
    return list.isArray() ? list.toArray() : QJsonArray();
}

bool CThumbCache::save(const QString &folder, const QJsonArray &items) const
{
    if (!QDir().mkpath(m_folder))
        return false;
    const QJsonObject root{{"version", "1.0"}, {"filepath", folder}, {"imagecount", items.size()}, {"list", items}};
    QSaveFile file(cacheFile(folder));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(qCompress(QJsonDocument(root).toJson(QJsonDocument::Compact)));
    return file.commit();
}
