#pragma once

#include <QString>

// Folders the program may trust: a folder in a place others can write to (the
// shared temporary folder) is used only when this user made it, and nothing is
// followed through a link placed there.
class COwnFolder
{
public:
    // A real folder (not a link) owned by this user.
    static bool isOwned(const QString &path);
    // Owned, and reachable by nobody else (mode 0700).
    static bool isPrivate(const QString &path);
    // Makes the folder (its parent must exist) with mode 0700 when it is
    // missing; whether it is private afterwards.
    static bool makePrivate(const QString &path);
    // shared when it is private or can be made so; otherwise fallback, made
    // private (with missing parents); empty when neither can be had.
    static QString privateFolder(const QString &shared, const QString &fallback);
};
