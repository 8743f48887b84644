#pragma once

#include <QString>

// The extension lists of the program and the name tests built on them.
// Pure string work, no state.
class CFileKinds
{
public:
    // Every extension the viewer opens, as one text (entries are matched as substrings).
    static QString openableExtensions();
    // True when the extension of fileName (from its last ".", lower-cased;
    // the whole name when it has no ".") occurs in openableExtensions().
    static bool supportFileFormat(const QString &fileName);
};
