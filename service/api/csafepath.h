#pragma once

#include <QString>

// Turns a path named in a request into a file below one of the service's
// folders, or refuses it: plain names only ([A-Za-z0-9._-], no leading dot,
// so no "..", hidden files or absolute paths), and the file found must lie
// below the folder after links are resolved.
class CSafePath
{
public:
    static bool isSafeRelative(const QString &relative);
    // The regular file relative names below root, or empty.
    static QString resolve(const QString &root, const QString &relative);
};
