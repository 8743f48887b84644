#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

// The small file services the QML pages call on the main window.
class CFileServices
{
public:
    // Creates the folder (one level) when missing and writes the bytes,
    // replacing an existing file.
    static bool saveImageFile(const QString &folder, const QString &fileName, const QByteArray &content);
    // The size as shown (EXIF orientation applied); decodes when the header does not tell.
    static QSize getImageSize(const QString &filePath);
    // 90 when the orientation tag turns the picture by a quarter, else 0.
    static int getImgTransformation(const QString &filePath);
    // A plain path from a "file:///" URL text or a path.
    static QString localPath(const QString &fileName);
};
