#pragma once

#include <QString>

// A plain system message box without an owner window, with an OK button.
class CSystemMessageBox
{
public:
    static void information(const QString &title, const QString &text);
};
