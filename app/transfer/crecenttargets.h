#pragma once

#include <QString>
#include <QStringList>

// The accounts files were last sent to, newest first, as the transfer
// settings keep them: joined by ":". Pure functions.
class CRecentTargets
{
public:
    static const int kMaxTargets = 10;

    // The stored text split at ":", empty parts dropped.
    static QStringList parse(const QString &stored);
    static QString join(const QStringList &targets);
    // targets with name moved or put at the front, at most kMaxTargets;
    // "anonymous" and empty names leave the list as it is.
    static QStringList added(const QStringList &targets, const QString &name);
};
