#include "cimageformatplugins.h"

#include <QCoreApplication>
#include <QFileInfo>

void CImageFormatPlugins::putFirst()
{
    putFirst(programFolder());
}

void CImageFormatPlugins::putFirst(const QString &programFolder)
{
    // Prepended, and kept in front when the application object later adds its own folder.
    QCoreApplication::addLibraryPath(programFolder + QStringLiteral("/plugins"));
}

QString CImageFormatPlugins::programFolder()
{
    // What the toolkit's applicationDirPath() reads too, but without needing the application object.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}
