#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// The archive of a zephrola document, as untrusted bytes: its rendered
// preview entry is copied out and read, and nothing else of it is used.
class CZephrolaArchive
{
public:
    // Extracts the document's "preview_01.jpg" into folder (with a trailing
    // separator) under that fixed name and returns the file's path; an empty
    // string when the archive, or its preview entry, cannot be read.
    static QString extractPreview(const QString &documentPath, const QString &folder);
    // Extracts and reads the preview in one step, fitted into fitInto when it
    // is valid; a null picture for a preview larger than a screen's could be.
    // The fixed name is shared by every thread that extracts: taken apart,
    // one caller could read another document's preview.
    static QImage readPreview(const QString &documentPath, const QString &folder, const QSize &fitInto);
};
