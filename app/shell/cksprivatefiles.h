#pragma once

#include <QString>

// The application-data folder holds the account token: the folders and
// files the program keeps there are for their owner only.
class CKSPrivateFiles
{
public:
    // Creates the folder (and missing parents) and gives the folder itself
    // mode 0700. Returns whether it exists afterwards.
    static bool makeFolder(const QString &path);
    // Gives an existing file mode 0600, or creates it empty with that mode,
    // so that a later rewrite keeps the mode.
    static bool protectFile(const QString &path);
};
