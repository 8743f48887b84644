/*
 * Static helpers the QML pages use to write image bytes through a save file, read an image's
 * displayed size and orientation, and turn file URLs into paths.
 */
#include "cfileservices.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QUrl>

bool CFileServices::saveImageFile(const QString &folder, const QString &fileName, const QByteArray &content)
{
    QDir dir(folder);
    if (!dir.exists() && !QDir().mkdir(folder))
        return false;
    QSaveFile file(dir.filePath(fileName));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(content);
    // QSaveFile writes to a temporary file and replaces the target only when commit succeeds, so a
    // failed write leaves an existing file intact.
    return file.commit();
}

QSize CFileServices::getImageSize(const QString &filePath)
{
    QImageReader reader(filePath);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    // A quarter turn swaps the header's sides, so a 4000x3000 image tagged as rotated is reported
    // as 3000x4000.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    if (size.width() > 0 && size.height() > 0)
        return size;
    return reader.read().size();
}

int CFileServices::getImgTransformation(const QString &filePath)
{
    QImageReader reader(filePath);
    return reader.transformation() & QImageIOHandler::TransformationRotate90 ? 90 : 0;
}

QString CFileServices::localPath(const QString &fileName)
{
    if (fileName.startsWith("file:///"))
        return QUrl(fileName).toLocalFile();
    return fileName;
}
