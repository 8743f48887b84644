/*
 * Creates folders and files that only their owner can read or write.
 */
#include "cksprivatefiles.h"

#include <QDir>
#include <QFile>

bool CKSPrivateFiles::makeFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        return false;
    // The execute bit lets the owner enter the folder; parents made by mkpath keep their default
    // mode.
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                           | QFileDevice::ExeOwner);
}

bool CKSPrivateFiles::protectFile(const QString &path)
{
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!QFile::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
    }
    return QFile::setPermissions(path, ownerOnly);
}
