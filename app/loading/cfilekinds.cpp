#include "cfilekinds.h"

#include "rawcam/rawsuffixes.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>

QString CFileKinds::openableExtensions()
{
    return QStringLiteral(
               ".zpd .zpt .zmd .zmt .jpg .jpeg .png .tif .tiff .bmp .psd .zpg .pdf .gif .eps .webp "
               "*.crw *.nef *.raf *.orf *.mrw *.dcr *.mos *.raw *.pef *.srf *.dng *.x3f *.cr2 *.erf "
               "*.sr2 *.kdc *.mfw *.mef *.arw *.nrw *.rw2 *.rwl *.iiq *.3fr *.fff *.srw *.gpr *.dxo "
               "*.arq *.cr3 ")
        + QStringLiteral(".pcx .tga .dds .svg");
}

QString CFileKinds::dropExtensions()
{
    return QStringLiteral(
               ".zpd .zpt .jpg .jpeg .png .tif .tiff .bmp .psd .zpg .pdf .gif .eps .webp "
               "*.crw *.nef *.raf *.orf *.mrw *.dcr *.mos *.raw *.pef *.srf *.dng *.x3f *.cr2 *.erf "
               "*.sr2 *.kdc *.mfw *.mef *.arw *.nrw *.rw2 *.rwl *.iiq *.3fr *.fff *.srw *.gpr *.dxo "
               "*.arq *.cr3 ")
        + QStringLiteral(".pcx .tga .dds .svg");
}

QStringList CFileKinds::rawExtensions()
{
    return rawSuffixes();
}

bool CFileKinds::supportFileFormat(const QString &fileName)
{
    if (fileName.isEmpty())
        return false;
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = (dot < 0 ? fileName : fileName.mid(dot)).toLower();
    return openableExtensions().contains(extension, Qt::CaseSensitive);
}

bool CFileKinds::isRawImageFile(const QString &filePath)
{
    const QString name = QFileInfo(filePath).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && isRawExtension(name.mid(dot + 1).toLower());
}

bool CFileKinds::isRawExtension(const QString &suffix)
{
    return rawExtensions().contains(suffix, Qt::CaseSensitive);
}

QStringList CFileKinds::filterPatterns(const QString &filterWord)
{
    if (filterWord == QLatin1String("all"))
        return { QStringLiteral("*.*") };
    if (filterWord.isEmpty() || filterWord == QLatin1String("all_supported")) {
        return {
            "*.webp", "*.tiff", "*.tif", "*.gif", "*.jpeg", "*.png", "*.jpg", "*.bmp",
            "*.cr3", "*.arq", "*.dxo", "*.gpr", "*.srw", "*.fff", "*.3fr", "*.iiq",
            "*.rwl", "*.rw2", "*.nrw", "*.arw", "*.mef", "*.mfw", "*.kdc", "*.sr2",
            "*.erf", "*.cr2", "*.x3f", "*.dng", "*.srf", "*.pef", "*.raw", "*.mos",
            "*.dcr", "*.mrw", "*.orf", "*.raf", "*.nef", "*.crw", "*.zpt", "*.zpd",
            "*.eps", "*.svg", "*.psd", "*.dds", "*.tga", "*.pcx", "*.ai", "*.pdf",
        };
    }
    const QString word = filterWord.toLower();
    QStringList patterns { QStringLiteral("*.") + word };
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
    QStringList formats;
    const QList<QByteArray> supported = QImageReader::supportedImageFormats();
    for (const QByteArray &format : supported)
        formats << QString::fromLatin1(format);
    return QStringLiteral("*.") + formats.join(QStringLiteral(" *."));
}

QString CFileKinds::openDialogFilter()
{
    return QCoreApplication::translate("CFileKinds", "Images (%1);;All Files (*)").arg(readableFormatFilter());
}
