#include "cownfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool ownedFolderMode(const QString &path, mode_t *mode)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    *mode = info.st_mode;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}
} // namespace

bool COwnFolder::isOwned(const QString &path)
{
    mode_t mode = 0;
    return ownedFolderMode(path, &mode);
}

bool COwnFolder::isPrivate(const QString &path)
{
    mode_t mode = 0;
    return ownedFolderMode(path, &mode) && (mode & 077) == 0;
}

bool COwnFolder::makePrivate(const QString &path)
{
    // Fails harmlessly when the folder is there already; only its owner and mode decide.
    ::mkdir(QFile::encodeName(path).constData(), 0700);
    return isPrivate(path);
}

QString COwnFolder::privateFolder(const QString &shared, const QString &fallback)
{
    if (makePrivate(shared))
        return shared;
    QDir().mkpath(QFileInfo(fallback).absolutePath());
    if (makePrivate(fallback))
        return fallback;
    // A folder of our own that others could reach is made ours alone.
    if (isOwned(fallback) && QFile::setPermissions(fallback, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return fallback;
    return {};
}
