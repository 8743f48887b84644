#pragma once

#include <QString>
#include <QVariant>

// Per-user registry values, kept in the desktop's native settings store
// (an INI file under the XDG config home here).
class CRegistry
{
public:
    // keyPath like "SOFTWARE/kestrune.com/SETTINGS"; the value name is the last element.
    static QVariant value(const QString &keyPath, const QString &name, const QVariant &defaultValue = {});
    static void setValue(const QString &keyPath, const QString &name, const QVariant &value);
};
