/*
 * Keeps one shared table of named tool settings, each a QVariantMap, seeded with defaults in the
 * constructor. The helpers build the common map shapes. addCache replaces a whole entry,
 * updateCache changes only sub-keys that already exist, and getLoaclCache returns a copy, or an
 * empty map for an unknown name.
 */
#include "clocalcachemanage.h"

namespace {

QVariantMap graffito(const QString &pen, int width)
{
    return {{"type", "graffito"}, {"pen_type", pen}, {"pen_width", width}};
}

QVariantMap erase(const QString &eraseType)
{
    return {{"type", "erase"},         {"action", "erase_function"},
            {"erase_pen_size", 10},    {"erase_pen_intensity", 100},
            {"erase_type", eraseType}, {"erase_pen_feather", 0}};
}

// Takes the map by value and returns the changed copy, so it can wrap a graffito() call directly.
QVariantMap soft(QVariantMap entry, const QString &key, const QVariant &value)
{
    entry.insert("brush_type", "soft");
    entry.insert("onlyType", true);
    entry.insert(key, value);
    return entry;
}

} // namespace

CLocalCacheManage *CLocalCacheManage::instance()
{
    // Created on first call with no parent and never deleted, so it lasts for the whole process.
    static CLocalCacheManage *cache = new CLocalCacheManage;
    return cache;
}

CLocalCacheManage::CLocalCacheManage(QObject *parent)
    : QObject(parent)
{
    m_cache.insert("blur_filter", soft(graffito("blur_filter", 200), "blurRadius", 5));
    m_cache.insert("bright", soft(graffito("bright", 400), "opacity", 0.5));
    m_cache.insert("dark", soft(graffito("dark", 400), "opacity", 0.5));
    m_cache.insert("sharp_filter", soft(graffito("sharp_filter", 200), "shapeAmount", 2));
    QVariantMap clone = graffito("clone", 10);
    clone.insert("clone_interrupt", true);
    m_cache.insert("clone", clone);
    m_cache.insert("finger", graffito("finger", 10));
    m_cache.insert("erase", erase("erase"));
    m_cache.insert("restore", erase("restore"));
    m_cache.insert("clean", erase("clean"));
    m_cache.insert("retouchskin", {{"type", "retouchskin"}, {"retouchdegree", 66}, {"whiteningdegree", 66}});
}

void CLocalCacheManage::addCache(const QString &cacheKey, const QVariant &cacheValue)
{
    // A value that is not a map becomes an empty map and still replaces any existing entry.
    m_cache.insert(cacheKey, cacheValue.toMap());
}

void CLocalCacheManage::updateCache(const QString &cacheKey, const QString &cacheSubKey, const QVariant &value)
{
    auto entry = m_cache.find(cacheKey);
    // Unknown names and sub-keys are ignored, so updateCache never adds fields. ("blur_filter",
    // "blurRadius", 8) changes the radius, while ("blur_filter", "x", 1) does nothing.
    if (entry == m_cache.end() || !entry->contains(cacheSubKey))
        return;
    entry->insert(cacheSubKey, value);
}

QVariantMap CLocalCacheManage::getLoaclCache(const QString &cacheKey) const
{
    // An unknown name gives an empty map.
    return m_cache.value(cacheKey);
}
