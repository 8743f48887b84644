#include "cfilekinds.h"

QString CFileKinds::openableExtensions()
{
    return QStringLiteral(
               ".zpd .zpt .zmd .zmt .jpg .jpeg .png .tif .tiff .bmp .psd .zpg .pdf .gif .eps .webp "
               "*.crw *.nef *.raf *.orf *.mrw *.dcr *.mos *.raw *.pef *.srf *.dng *.x3f *.cr2 *.erf "
               "*.sr2 *.kdc *.mfw *.mef *.arw *.nrw *.rw2 *.rwl *.iiq *.3fr *.fff *.srw *.gpr *.dxo "
               "*.arq *.cr3 ")
        + QStringLiteral(".pcx .tga .dds .svg");
}

bool CFileKinds::supportFileFormat(const QString &fileName)
{
    if (fileName.isEmpty())
        return false;
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = (dot < 0 ? fileName : fileName.mid(dot)).toLower();
    return openableExtensions().contains(extension, Qt::CaseSensitive);
}
