#pragma once

#include <QCoreApplication>
#include <QImage>
#include <QString>

class ExifReader;
struct GpsCoordinate;

// The rich-text description of a picture: file, format and size lines and, for
// JPEG files, the quality estimate and the camera information.
// Only the picture's size is read, never its pixels, so a big picture will do.
class ImageInfo
{
    Q_DECLARE_TR_FUNCTIONS(ImageInfo)

public:
    static QString infoText(const QString &path, const QImage &image, const QString &format, int frameCount,
                            ExifReader &exif);
    // The same from the picture's size alone (an empty size: no picture).
    static QString infoText(const QString &path, const QSize &size, const QString &format, int frameCount,
                            ExifReader &exif);

    static QString fileSizeText(qint64 bytes);
    static QString ratioText(int width, int height);
    static QString orientationWord(int orientation);
    static QString exposureProgramWord(int program);
    static QString meteringModeWord(int mode);
    static QString whiteBalanceWord(int balance);
    static QString lightSourceWord(int source);
    static QString flashText(int flash);
    static QString latitudeText(const GpsCoordinate &latitude);
    static QString longitudeText(const GpsCoordinate &longitude);
    // "yyyy:MM:dd hh:mm:ss" becomes "yyyy-MM-dd, hh:mm:ss"; other text stays.
    static QString exifDateText(const QString &text);

private:
    static void appendExifLines(QStringList &lines, const ExifReader &exif);
    static QString coordinateText(const QString &direction, const GpsCoordinate &coordinate);
};
