/*
 * Moves a picture to the desktop's trash or deletes it outright, and remembers only the last
 * trashed file so it can be put back. moveToTrash records where the file was and where the trash
 * put it; undo renames it back and drops the trash's record of it.
 */
#include "ctrashbin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "shell/kslog.h"

namespace {
// QFileInfo::isFile follows links, so a link to a plain file passes, while a folder or a dangling
// link does not.
bool isDeletable(const QString &path)
{
    return QFileInfo(path).isFile();
}

// The trash keeps "files/NAME" with its record "info/NAME.trashinfo".
QString trashInfoOf(const QString &trashed)
{
    const QFileInfo file(trashed);
    QDir trash = file.dir();
    // A trashed path outside a folder named "files", or with no parent above that folder, has no
    // record. So ".../Trash/files/a.png" gives ".../Trash/info/a.png.trashinfo".
    if (trash.dirName() != QLatin1String("files") || !trash.cdUp())
        return QString();
    return trash.filePath(QStringLiteral("info/") + file.fileName() + QStringLiteral(".trashinfo"));
}
} // namespace

bool CTrashBin::moveToTrash(const QString &path)
{
    if (!isDeletable(path))
        return false;
    QFile file(path);
    if (!file.moveToTrash()) {
        KSLog::write("moveToTrash failed: " + path + " " + file.errorString());
        return false;
    }
    m_original = QFileInfo(path).absoluteFilePath();
    // After a successful move, QFile reports the file's new place in the trash as its name.
    m_trashed = file.fileName();
    return true;
}

bool CTrashBin::removePermanently(const QString &path)
{
    return isDeletable(path) && QFile::remove(path);
}

QString CTrashBin::undo()
{
    // exists() follows links, so a dangling link now at the original path is caught only by
    // isSymLink.
    if (m_trashed.isEmpty() || QFileInfo(m_original).exists() || QFileInfo(m_original).isSymLink())
        return QString();
    // A rename, never a copy: a link comes back as the link it was.
    if (!QDir().rename(m_trashed, m_original))
        return QString();
    // The record goes only after the rename succeeded. A record that cannot be removed is left as
    // it is.
    const QString info = trashInfoOf(m_trashed);
    if (!info.isEmpty())
        QFile::remove(info);
    const QString restored = m_original;
    // Clearing both paths allows a single undo per trashed file.
    m_original.clear();
    m_trashed.clear();
    return restored;
}
