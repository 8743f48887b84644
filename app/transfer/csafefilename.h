#pragma once

#include <QString>

// File names offered by a peer, made into names that stay inside the folder
// they are written to and never replace a file that is already there.
struct CSafeFileName
{
    static constexpr int kMaxLength = 120;

    // The last path segment without controls, device and drive characters,
    // leading dots or reserved device names, at most kMaxLength characters
    // with its extension kept; "received" when nothing is left.
    static QString baseName(const QString &offered);
    // folder + "/" + name, or "name (n).ext" with the first n not taken.
    static QString freePath(const QString &folder, const QString &name);
    // Renames from to a free path in folder made from name; the path taken,
    // or empty when no rename worked.
    static QString renameToFree(const QString &from, const QString &folder, const QString &name);
};
