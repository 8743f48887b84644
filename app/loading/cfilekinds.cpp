/*
 * Holds the viewer's extension lists as blank-separated text and matches file names against them
 * by whole entries. It also gives a RAW test built on rawSuffixes() and the folder-listing
 * patterns for a filter word. The open dialog's filter comes instead from
 * CImageFormatPlugins::readableFormats(), so it lists what the installed readers decode, not the
 * lists here.
 */
#include "cfilekinds.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "cimageformatplugins.h"
#include "rawcam/rawsuffixes.h"

QString CFileKinds::openableExtensions()
{
    // Ordinary entries start with "." and RAW entries with "*."; listHasExtensionOf strips the
    // star before comparing. The trailing blank keeps the appended parts as separate entries.
    return QStringLiteral(".zpd .zpt .zmd .zmt .jpg .jpeg .png .tif .tiff .bmp .psd .zpg .pdf .gif .eps .webp "
                          "*.crw *.nef *.raf *.orf *.mrw *.dcr *.mos *.raw *.pef *.srf *.dng *.x3f *.cr2 *.erf "
                          "*.sr2 *.kdc *.mfw *.mef *.arw *.nrw *.rw2 *.rwl *.iiq *.3fr *.fff *.srw *.gpr *.dxo "
                          "*.arq *.cr3 ")
        + QStringLiteral(".pcx .tga .dds .svg")
        // Read through the toolkit's plug-ins where they are installed.
        + QStringLiteral(" .avif .heic .heif .jxl .xcf .exr .qoi");
}

QString CFileKinds::dropExtensions()
{
    return QStringLiteral(".zpd .zpt .jpg .jpeg .png .tif .tiff .bmp .psd .zpg .pdf .gif .eps .webp "
                          "*.crw *.nef *.raf *.orf *.mrw *.dcr *.mos *.raw *.pef *.srf *.dng *.x3f *.cr2 *.erf "
                          "*.sr2 *.kdc *.mfw *.mef *.arw *.nrw *.rw2 *.rwl *.iiq *.3fr *.fff *.srw *.gpr *.dxo "
                          "*.arq *.cr3 ")
        + QStringLiteral(".pcx .tga .dds .svg")
        // Read through the toolkit's plug-ins where they are installed.
        + QStringLiteral(" .avif .heic .heif .jxl .xcf .exr .qoi");
}

QStringList CFileKinds::rawExtensions()
{
    return rawSuffixes();
}

namespace {
// Whole entries only: ".p" or "e" is part of ".png" and ".eps" but no extension of the list.
bool listHasExtensionOf(const QString &list, const QString &fileName)
{
    // lastIndexOf takes only the final suffix: "a.tar.png" is tested as ".png".
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A name without a dot, or one ending in a dot such as "photo.", has no extension to match.
    if (dot < 0 || dot == fileName.size() - 1)
        return false;
    // The extension keeps its dot and is lower-cased, so "IMG.NEF" gives ".nef", which equals
    // "*.nef" once the star is removed.
    const QString extension = fileName.mid(dot).toLower();
    const QStringList entries = list.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        if (QStringView(entry).mid(entry.startsWith(QLatin1Char('*')) ? 1 : 0) == extension)
            return true;
    }
    return false;
}
} // namespace

bool CFileKinds::supportFileFormat(const QString &fileName)
{
    return listHasExtensionOf(openableExtensions(), fileName);
}

bool CFileKinds::isDroppable(const QString &fileName)
{
    return listHasExtensionOf(dropExtensions(), fileName);
}

bool CFileKinds::isRawImageFile(const QString &filePath)
{
    const QString name = QFileInfo(filePath).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the text after the dot is passed, to match the dotless rawExtensions(); a name with no
    // dot is never RAW.
    return dot >= 0 && isRawExtension(name.mid(dot + 1).toLower());
}

bool CFileKinds::isRawExtension(const QString &suffix)
{
    // The test is case-sensitive, so the caller must lower-case the suffix, as isRawImageFile
    // does.
    return rawExtensions().contains(suffix, Qt::CaseSensitive);
}

QStringList CFileKinds::filterPatterns(const QString &filterWord)
{
    // "all" lists every file, whatever its extension.
    if (filterWord == QLatin1String("all"))
        return {QStringLiteral("*.*")};
    // An empty word counts as "all_supported".
    if (filterWord.isEmpty() || filterWord == QLatin1String("all_supported")) {
        return {
            "*.webp", "*.tiff", "*.tif", "*.gif", "*.jpeg", "*.png",  "*.jpg",  "*.bmp", "*.cr3", "*.arq", "*.dxo",
            "*.gpr",  "*.srw",  "*.fff", "*.3fr", "*.iiq",  "*.rwl",  "*.rw2",  "*.nrw", "*.arw", "*.mef", "*.mfw",
            "*.kdc",  "*.sr2",  "*.erf", "*.cr2", "*.x3f",  "*.dng",  "*.srf",  "*.pef", "*.raw", "*.mos", "*.dcr",
            "*.mrw",  "*.orf",  "*.raf", "*.nef", "*.crw",  "*.zpt",  "*.zpd",  "*.eps", "*.svg", "*.psd", "*.dds",
            "*.tga",  "*.pcx",  "*.ai",  "*.pdf", "*.avif", "*.heic", "*.heif", "*.jxl", "*.xcf", "*.exr", "*.qoi",
        };
    }
    // Any other word becomes one lower-cased pattern, e.g. "PNG" gives "*.png"; the cases below
    // add the other spellings that belong with it.
    const QString word = filterWord.toLower();
    QStringList patterns{QStringLiteral("*.") + word};
    if (word == QLatin1String("jpg"))
        patterns << QStringLiteral("*.jpeg");
    else if (word == QLatin1String("tif"))
        patterns << QStringLiteral("*.tiff");
    else if (word == QLatin1String("brevik"))
        patterns << QStringLiteral("*.zpd") << QStringLiteral("*.zpt") << QStringLiteral("*.aid")
                 << QStringLiteral("*.ait");
    return patterns;
}

QString CFileKinds::readableFormatFilter()
{
    // Example: the formats bmp and png give "*.bmp *.png".
    return QStringLiteral("*.") + CImageFormatPlugins::readableFormats().join(QStringLiteral(" *."));
}

QString CFileKinds::openDialogFilter()
{
    return QCoreApplication::translate("CFileKinds", "Images (%1);;All Files (*)").arg(readableFormatFilter());
}
