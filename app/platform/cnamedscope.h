#pragma once

#include <QString>

// Names of the per-user system objects (semaphores, shared memory, message
// sockets). Each name is made private to the user; LUMIVUE_SCOPE, when set,
// separates a further world so tests never meet a running program.
class CNamedScope
{
public:
    static QString name(const QString &baseName);
    // Folder for this user's local sockets and owner locks (created 0700);
    // empty when no private folder can be had.
    static QString runtimeDir(const QString &subFolder);
    static QString runtimeBase();

private:
    static bool holdsSocketNames(const QString &base);
};
