#pragma once

#include <QString>

// Shows a file in the desktop's file manager, selected when the manager can.
class CFileBrowser
{
public:
    static bool showInFolder(const QString &filePath);
};
