#pragma once

#include <QString>

// Whether the service's offered build replaces the running one. Versions are
// four dot-separated decimal numbers; upgrades stay within one release line —
// the first three numbers equal — and the build number (the fourth) must be
// higher. Anything else, malformed texts included, is no upgrade, so a
// downgrade is never offered.
class CVersionRule
{
public:
    static bool isNewer(const QString &offered, const QString &current);
};
