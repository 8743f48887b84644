#pragma once

#include <QString>
#include <QStringList>

// The extension lists of the program and the name tests built on them.
// Pure string work, no state.
class CFileKinds
{
public:
    // Every extension the viewer opens, as one text of blank-separated entries
    // (".jpg", or "*.nef" for the RAW files).
    static QString openableExtensions();
    // What the viewer window takes from a drop: the openable list without the
    // editor's ".zmd" and ".zmt" files.
    static QString dropExtensions();
    // Camera RAW suffixes, lower case and without dot.
    static QStringList rawExtensions();

    // True when the extension of fileName (from its last ".", lower-cased) is
    // an entry of openableExtensions().
    static bool supportFileFormat(const QString &fileName);
    // The same test against dropExtensions().
    static bool isDroppable(const QString &fileName);
    // True when the lower-cased suffix after the last dot of the name is a RAW suffix.
    static bool isRawImageFile(const QString &filePath);
    // For callers that already hold the lower-cased suffix.
    static bool isRawExtension(const QString &suffix);

    // Name patterns of the folder listing for a filter word ("all",
    // "all_supported" or a single extension).
    static QStringList filterPatterns(const QString &filterWord);
    // Every format the image reader can decode here, as "*.bmp *.cur …".
    static QString readableFormatFilter();
    // The viewer's open-dialog filter built on readableFormatFilter().
    static QString openDialogFilter();
};
