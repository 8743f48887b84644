/*
 * Makes the program's own font files usable and picks the application font family at start-up.
 * initialize runs three steps in a fixed order. findFontFiles collects the matching files from the
 * configured folder. registerFontFiles adds them to the application font database, and only after
 * that can chooseFamily find a family that exists just in those files. The chosen family is
 * written back into the same settings object.
 */
#include "ckscustomfonts.h"

#include <QDebug>
#include <QDirIterator>
#include <QFileInfo>
#include <QFontDatabase>
#include <QRegularExpression>

#include "cksappsetting.h"
#include "kslog.h"

void CKSCustomFonts::initialize(CKSAppSetting &setting)
{
    qDebug() << "initializeCustomFonts enter";
    const QStringList files = findFontFiles(setting.getFontsPath(), setting.getFontSuffix());
    qDebug() << "font size= " << files.size();
    registerFontFiles(files);
    setting.setFontFamily(chooseFamily(setting.getFontFamily()));
    qDebug() << "initializeCustomFonts leave!";
}

QStringList CKSCustomFonts::findFontFiles(const QString &fontsDir, const QString &suffixSetting)
{
    // ";" is accepted too: the built-in default "ttf;TTF" uses it.
    const QStringList suffixes =
        suffixSetting.split(QRegularExpression(QStringLiteral("[:;]")), Qt::SkipEmptyParts);
    QStringList files;
    QDirIterator it(fontsDir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The suffix must match exactly: with "ttf;TTF", "a.ttf" and "a.TTF" are kept but "a.Ttf"
        // is not.
        if (suffixes.contains(QFileInfo(path).suffix(), Qt::CaseSensitive))
            files.append(path);
    }
    // Sorting makes the registration order independent of the directory listing order.
    files.sort();
    return files;
}

int CKSCustomFonts::registerFontFiles(const QStringList &files)
{
    int registered = 0;
    for (const QString &file : files) {
        if (QFontDatabase::addApplicationFont(file) >= 0)
            ++registered;
    }
    return registered;
}

QString CKSCustomFonts::chooseFamily(const QString &familySetting)
{
    const QStringList known = QFontDatabase().families();
    const QStringList candidates = familySetting.split(QLatin1Char(':'));
    for (int i = 0; i < candidates.size(); ++i) {
        // Empty parts from "::" or from a leading or trailing ":" are skipped, but they still
        // advance the index that is logged below.
        if (candidates.at(i).isEmpty())
            continue;
        if (known.contains(candidates.at(i), Qt::CaseInsensitive))
            return candidates.at(i);
        KSLog::write(QStringLiteral("font[%1] name=%2 Failure!").arg(i).arg(candidates.at(i)));
    }
    return QStringLiteral("Source Han Sans CN");
}
