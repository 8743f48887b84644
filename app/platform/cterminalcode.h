#pragma once

#include <QString>

// A stable identifier of this computer. Only a hash of the machine's identity
// leaves the machine, never the identity itself.
class CTerminalCode
{
public:
    // 32 upper-case hex digits; computed once per run.
    static QString get();
    // The hash as derived from a given identity (exposed for tests).
    static QString fromIdentity(const QByteArray &identity);
};
