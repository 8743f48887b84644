/*
 * Puts the program's plug-in folder first among the toolkit's library paths, and lists readable
 * image formats by reading plug-in metadata rather than loading the plug-ins.
 */
#include "cimageformatplugins.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageIOHandler>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>
#include <QSet>
#include <algorithm>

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

QStringList CImageFormatPlugins::readableFormats()
{
    // The readers built into the toolkit's GUI library.
    QSet<QString> formats = {QStringLiteral("bmp"), QStringLiteral("pbm"), QStringLiteral("pgm"), QStringLiteral("png"),
                             QStringLiteral("ppm"), QStringLiteral("xbm"), QStringLiteral("xpm")};
    const QStringList paths = QCoreApplication::libraryPaths();
    for (const QString &path : paths) {
        // Within each library path, only the "imageformats" folder holds image reader plug-ins.
        const QFileInfoList files = QDir(path + QStringLiteral("/imageformats")).entryInfoList(QDir::Files);
        for (const QFileInfo &file : files) {
            if (!QLibrary::isLibrary(file.fileName()))
                continue;
            // metaData() reads the plug-in's embedded metadata without loading the library.
            const QJsonObject meta = QPluginLoader(file.absoluteFilePath()).metaData();
            // Plug-ins of other kinds in the folder are skipped by their interface id.
            if (meta.value(QStringLiteral("IID")).toString() != QLatin1String(QImageIOHandlerFactoryInterface_iid))
                continue;
            const QJsonArray keys =
                meta.value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("Keys")).toArray();
            for (const QJsonValue &key : keys)
                formats.insert(key.toString());
        }
    }
    // The set drops names that several plug-ins share; sorting makes the order fixed.
    QStringList sorted(formats.begin(), formats.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}
