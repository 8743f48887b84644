/*
 * Converts the recent-target list between a ":"-joined string and a list, and keeps it newest
 * first.
 */
#include "crecenttargets.h"

QStringList CRecentTargets::parse(const QString &stored)
{
    return stored.split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

QString CRecentTargets::join(const QStringList &targets)
{
    return targets.join(QLatin1Char(':'));
}

QStringList CRecentTargets::added(const QStringList &targets, const QString &name)
{
    if (name.isEmpty() || name == QLatin1String("anonymous"))
        return targets;
    QStringList result = targets;
    // Removing the name before prepending it keeps each name in the list once.
    result.removeAll(name);
    result.prepend(name);
    while (result.size() > kMaxTargets)
        result.removeLast();
    return result;
}
