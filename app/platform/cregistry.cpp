/*
 * Each call opens a fresh per-user QSettings store under a fixed organisation and store name, and
 * turns backslash-separated key paths into settings keys.
 */
#include "cregistry.h"

#include <QSettings>

namespace {
const char kOrganisation[] = "lumivue";
const char kStore[] = "registry";

QString fullKey(const QString &keyPath, const QString &name)
{
    QString path = keyPath;
    // Key path "A\\B" with name "C" becomes "A/B/C", using the group separator QSettings uses.
    path.replace('\\', '/');
    return path + "/" + name;
}
} // namespace

QVariant CRegistry::value(const QString &keyPath, const QString &name, const QVariant &defaultValue)
{
    const QSettings store(QSettings::NativeFormat, QSettings::UserScope, kOrganisation, kStore);
    return store.value(fullKey(keyPath, name), defaultValue);
}

void CRegistry::setValue(const QString &keyPath, const QString &name, const QVariant &value)
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, kOrganisation, kStore);
    store.setValue(fullKey(keyPath, name), value);
}
