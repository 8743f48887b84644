#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Documents of the zephrola editor (".zpd", ".zpt", ".aid", ".ait") are zip
// archives that carry a rendered "preview_01.jpg". The viewer, the folder
// listing and printing show that picture; CZephrolaArchive reads it, in the
// application-data folder chosen here.
class CZephrolaPreview
{
public:
    // The application-data "tmp" folder, with a trailing separator.
    static QString previewFolder();
    // Extracts the document's "preview_01.jpg" into previewFolder() under that
    // fixed name and returns the file's path; an empty string when the archive,
    // or its preview entry, cannot be read.
    static QString extractPreview(const QString &documentPath);
    // The same into folder (with a trailing separator), for threads that do not read the settings.
    static QString extractPreview(const QString &documentPath, const QString &folder);
    // Extracts and reads the preview in one step, fitted into fitInto when it
    // is valid (see CZephrolaArchive: one caller at a time, no huge previews).
    static QImage readPreview(const QString &documentPath, const QSize &fitInto = QSize());
    static QImage readPreview(const QString &documentPath, const QString &folder, const QSize &fitInto);
};
