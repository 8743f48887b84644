#pragma once

#include <QString>
#include <QStringList>

// Our image-format plug-ins (JPEG, PNG, TIFF, BMP, EPS, camera RAW) must read
// their file types whatever else is installed: KDE's EPS plug-in runs
// Ghostscript outside our sandbox, its RAW plug-in would take the RAW files
// from ours. The toolkit gives each file type to the first plug-in that names
// it, scanning the library paths in their order at the moment its plug-in
// loader is first used (a path added later keeps nothing another already
// named), and walks the plug-ins in that order when it tells a file by its
// bytes. So the program's plug-in folder goes first, before the application
// object exists: a desktop's platform theme may read icons while it is made.
// Called on the main thread before anything reads an image.
class CImageFormatPlugins
{
public:
    // The program's own "plugins" folder first among the library paths.
    static void putFirst();
    // The same for the program folder given (tests, which are not the program).
    static void putFirst(const QString &programFolder);
    // The folder of the running program, known before the application object.
    static QString programFolder();
    // The file types the toolkit's readers and the installed plug-ins name,
    // sorted, as the toolkit's supportedImageFormats() would give them, but
    // read from the plug-ins' metadata: asking the toolkit loads every plug-in
    // with its libraries (HEIF, JPEG XL, AVIF …), a fifth of a second at start.
    static QStringList readableFormats();
};
