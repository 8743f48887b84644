/*
 * Prefers the environment override, falls back to the XDG data location, and cleans the path,
 * which also drops a trailing separator.
 */
#include "cspecialfolder.h"

#include <QDir>
#include <QStandardPaths>

QString CSpecialFolder::appData()
{
    QString dir = qEnvironmentVariable("LUMIVUE_DATA_DIR");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dir.isEmpty())
        return {};
    return QDir::cleanPath(QDir::fromNativeSeparators(dir));
}
