#pragma once

#include <QString>

// Deleting a picture: into the desktop's trash (the freedesktop.org trash,
// through the toolkit) or for good. The last file moved to the trash can be
// put back while the program runs. A link is moved or removed itself, never
// the file it points to, and no permissions are changed on the way.
class CTrashBin
{
public:
    // Only plain files (or links to them); false when nothing was moved.
    bool moveToTrash(const QString &path);
    static bool removePermanently(const QString &path);

    bool canUndo() const { return !m_trashed.isEmpty(); }
    QString lastDeleted() const { return m_original; }
    // Puts the last trashed file back where it was, unless a file of that name
    // has appeared there since; the restored path, or empty.
    QString undo();

private:
    QString m_original;
    QString m_trashed;
};
