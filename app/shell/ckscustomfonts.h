#pragma once

#include <QString>
#include <QStringList>

class CKSAppSetting;

// Registers the program's own font files and chooses the application font.
class CKSCustomFonts
{
public:
    // Registers the font files of the settings' fonts folder, chooses the
    // family from the settings' candidates and stores it back in the settings.
    static void initialize(CKSAppSetting &setting);

    // Files below fontsDir (sub-folders included) whose suffix equals one of
    // the suffixes in suffixSetting, compared with case. Suffixes are
    // separated by ":" or ";".
    static QStringList findFontFiles(const QString &fontsDir, const QString &suffixSetting);
    // Registers the files with the application font database; returns how many it took.
    static int registerFontFiles(const QStringList &files);
    // The first of the ":"-separated candidates that the font database knows;
    // every candidate tried and missing is logged. "Source Han Sans CN" when none is known.
    static QString chooseFamily(const QString &familySetting);
};
