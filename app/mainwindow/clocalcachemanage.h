#pragma once

#include <QMap>
#include <QObject>
#include <QVariantMap>

// Default parameters of the painting and erasing tools, by tool name, for the
// tool panels ("localCache"). One process-wide instance; main thread only.
class CLocalCacheManage : public QObject
{
    Q_OBJECT

public:
    static CLocalCacheManage *instance();
    explicit CLocalCacheManage(QObject *parent = nullptr);

    // Stores the map under the key, replacing what was there.
    Q_INVOKABLE void addCache(const QString &cacheKey, const QVariant &cacheValue);
    // Changes one parameter, only when both the key and the parameter exist.
    Q_INVOKABLE void updateCache(const QString &cacheKey, const QString &cacheSubKey, const QVariant &value);
    // The parameters of a key; empty when the key is unknown.
    Q_INVOKABLE QVariantMap getLoaclCache(const QString &cacheKey) const;

private:
    QMap<QString, QVariantMap> m_cache;
};
