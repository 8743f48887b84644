#pragma once

#include <QCursor>
#include <QHash>
#include <QString>

// The custom cursors, built once from the common skin's SVG files and kept.
class CKSCursorTable
{
public:
    explicit CKSCursorTable(const QString &cursorFolder);

    // The cursor for a name; unknown names get the choice cursor. An angle that
    // is not a whole turn rotates the picture (cached under name + "_r").
    QCursor cursor(const QString &name, int angle = 0);
    // The SVG file a cursor name is drawn from.
    static QString fileFor(const QString &name);
    static bool hasTopLeftHotSpot(const QString &name);

private:
    QCursor build(const QString &name, int angle) const;

    QString m_folder;
    QHash<QString, QCursor> m_cache;
};
