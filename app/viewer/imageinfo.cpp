/*
 * Builds the information panel text for a picture. infoText gathers file lines from the file
 * system and size and format lines from its arguments; for a JPEG it has the ExifReader parse the
 * file, and small lookup helpers turn the raw tag numbers into translated words. Every line is a
 * translatable string appended to one list and joined with <br> for rich-text display. A field is
 * listed only when its value passes a check, so a file without camera data yields just the file
 * and size lines.
 */
#include "imageinfo.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <numeric>

#include "exifreader.h"

QString ImageInfo::fileSizeText(qint64 bytes)
{
    // Each unit is used while the value is at most one of the next unit, so 1024 bytes stays "1024
    // B" and 1536 becomes "1.50 KB"; larger units show two decimals.
    if (bytes <= 1024)
        return tr("%1 B").arg(bytes);
    if (bytes <= 1048576)
        return tr("%1 KB").arg(bytes / 1024.0, 0, 'f', 2);
    if (bytes <= 1073741824)
        return tr("%1 MB").arg(bytes / 1048576.0, 0, 'f', 2);
    return tr("%1 GB").arg(bytes / 1073741824.0, 0, 'f', 2);
}

QString ImageInfo::ratioText(int width, int height)
{
    // The gcd reduces the ratio, so 1920 x 1080 has divisor 120 and gives "16:9"; a zero or
    // negative side gives "1:1".
    const int divisor = std::gcd(width, height);
    if (width <= 0 || height <= 0 || divisor == 0)
        return QStringLiteral("1:1");
    return QStringLiteral("%1:%2").arg(width / divisor).arg(height / divisor);
}

QString ImageInfo::orientationWord(int orientation)
{
    static const char *const words[] = {
        QT_TR_NOOP("normal"),     QT_TR_NOOP("flip horizontal"), QT_TR_NOOP("rotate 180"),
        QT_TR_NOOP("flip vertical"), QT_TR_NOOP("transpose"),    QT_TR_NOOP("rotate 90 CW"),
        QT_TR_NOOP("transverse"), QT_TR_NOOP("rotate 270 CW")};
    // The table is indexed by value minus one, so only 1 to 8 give a word and anything else gives
    // an empty string; QT_TR_NOOP only marks the words, and tr translates them at lookup.
    return orientation >= 1 && orientation <= 8 ? tr(words[orientation - 1]) : QString();
}

QString ImageInfo::exposureProgramWord(int program)
{
    static const char *const words[] = {
        QT_TR_NOOP("manual"),
        QT_TR_NOOP("normal program"),
        QT_TR_NOOP("aperture priority"),
        QT_TR_NOOP("shutter priority"),
        QT_TR_NOOP("creative program (biased toward depth of field)"),
        QT_TR_NOOP("action program (biased toward fast shutter speed)"),
        QT_TR_NOOP("portrait mode"),
        QT_TR_NOOP("landscape mode")};
    return program >= 1 && program <= 8 ? tr(words[program - 1]) : QString();
}

QString ImageInfo::meteringModeWord(int mode)
{
    static const char *const words[] = {
        QT_TR_NOOP("average"),    QT_TR_NOOP("center weighted average"), QT_TR_NOOP("spot"),
        QT_TR_NOOP("multi-spot"), QT_TR_NOOP("pattern"),                 QT_TR_NOOP("partial")};
    // Values 1 to 6 index the table, 255 alone gives "other", and 0 or any other number gives an
    // empty string.
    if (mode >= 1 && mode <= 6)
        return tr(words[mode - 1]);
    return mode == 255 ? tr("other") : QString();
}

QString ImageInfo::whiteBalanceWord(int balance)
{
    if (balance == 0)
        return tr("auto");
    return balance == 1 ? tr("manual") : QString();
}

QString ImageInfo::lightSourceWord(int source)
{
    // Numbers with no case, such as 5 to 8 or 16, give an empty string.
    switch (source) {
    case 1: return tr("daylight");
    case 2: return tr("fluorescent");
    case 3: return tr("tungsten (incandescent light) ");
    case 4: return tr("flash");
    case 9: return tr("fine weather");
    case 10: return tr("cloudy weather");
    case 11: return tr("shade");
    case 12: return tr("daylight fluorescent (D 5700 - 7100K)");
    case 13: return tr("day white fluorescent (N 4600 - 5400K)");
    case 14: return tr("cool white fluorescent (W 3900 - 4500K)");
    case 15: return tr("white fluorescent (WW 3200 - 3700K)");
    case 17: return tr("standard light A");
    case 18: return tr("standard light B");
    case 19: return tr("standard light C");
    case 20: return tr("D55");
    case 21: return tr("D65");
    case 22: return tr("D75");
    case 23: return tr("D50");
    case 24: return tr("ISO studio tungsten");
    case 255: return tr("other");
    default: return QString();
    }
}

QString ImageInfo::flashText(int flash)
{
    // With bit 0 clear the flash did not fire; a mode is added only when the value is exactly 16
    // or 24.
    if (!(flash & 1)) {
        QString text = tr("no flash");
        if (flash == 16)
            text += tr(", compulsory");
        else if (flash == 24)
            text += tr(", auto");
        return text;
    }
    QString suffix;
    // The suffix needs the whole value to match, so 25 gives "flash fired, auto" while an unlisted
    // odd value such as 3 gives just "flash fired".
    switch (flash) {
    case 5: suffix = tr(", strobe light not detected"); break;
    case 7: suffix = tr(", strobe light detected"); break;
    case 9: suffix = tr(", compulsory"); break;
    case 13: suffix = tr(", compulsory, return light not detected"); break;
    case 15: suffix = tr(", compulsory, return light detected"); break;
    case 25: suffix = tr(", auto"); break;
    case 29: suffix = tr(", auto, return light not detected"); break;
    case 31: suffix = tr(", auto, return light detected"); break;
    case 65: suffix = tr(", red-eye reduction mode"); break;
    case 69: suffix = tr(", red-eye reduction mode, return light not detected"); break;
    case 71:
    case 79: suffix = tr(", red-eye reduction mode, return light detected"); break;
    case 73: suffix = tr(", compulsory, red-eye reduction mode"); break;
    case 77: suffix = tr(", compulsory, red-eye reduction mode, return light not detected"); break;
    case 89: suffix = tr(", auto, red-eye reduction mode"); break;
    case 93: suffix = tr(", auto, red-eye reduction mode, return light not detected"); break;
    case 95: suffix = tr(", auto, red-eye reduction mode, return light detected"); break;
    default: break;
    }
    return tr("flash fired") + suffix;
}

QString ImageInfo::coordinateText(const QString &direction, const GpsCoordinate &coordinate)
{
    // Seconds are left out when they are zero, so 51 degrees, 30 minutes, 0 seconds reads as the
    // direction followed by "51d 30m".
    if (coordinate.seconds != 0)
        return tr("%1 %2d %3m %4s").arg(direction).arg(coordinate.degrees).arg(coordinate.minutes).arg(coordinate.seconds);
    return tr("%1 %2d %3m").arg(direction).arg(coordinate.degrees).arg(coordinate.minutes);
}

QString ImageInfo::latitudeText(const GpsCoordinate &latitude)
{
    QString direction;
    // A reference other than N or S leaves the direction empty, and the numbers are still shown.
    if (latitude.ref == QLatin1String("N"))
        direction = tr("North latitude");
    else if (latitude.ref == QLatin1String("S"))
        direction = tr("South latitude");
    return coordinateText(direction, latitude);
}

QString ImageInfo::longitudeText(const GpsCoordinate &longitude)
{
    QString direction;
    if (longitude.ref == QLatin1String("E"))
        direction = tr("East longitude");
    else if (longitude.ref == QLatin1String("W"))
        direction = tr("West longitude");
    return coordinateText(direction, longitude);
}

QString ImageInfo::exifDateText(const QString &text)
{
    // Surrounding whitespace is trimmed before parsing; text that does not match the pattern
    // exactly comes back unchanged rather than blank.
    const QDateTime date = QDateTime::fromString(text.trimmed(), QStringLiteral("yyyy:MM:dd hh:mm:ss"));
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd, hh:mm:ss")) : text;
}

void ImageInfo::appendExifLines(QStringList &lines, const ExifReader &exif)
{
    const ExifInfo &info = exif.getInfo();
    // Only values 2 to 8 are listed, so a normal orientation of 1 adds no line.
    if (info.orientation >= 2 && info.orientation <= 8)
        lines << tr("Orientation: %1").arg(orientationWord(info.orientation));
    if (!info.software.isEmpty())
        lines << tr("Software: %1").arg(info.software);
    if (!info.make.isEmpty())
        lines << tr("Camera make: %1").arg(info.make);
    if (!info.model.isEmpty())
        lines << tr("Camera model: %1").arg(info.model);
    if (!info.dateTimeOriginal.isEmpty())
        lines << tr("Original date/time: %1").arg(exifDateText(info.dateTimeOriginal));
    if (info.fNumber != 0)
        lines << tr("F-stop: f/%1").arg(info.fNumber);
    // The exposure time is shown as its reciprocal cut to a whole number, so 0.5 s reads "1/2 s";
    // the non-zero check keeps the division away from zero.
    if (info.exposureTime != 0)
        lines << tr("Exposure time: 1/%1 s").arg(qint64(1 / info.exposureTime));
    if (info.isoSpeed != 0)
        lines << tr("ISO speed: ISO-%1").arg(info.isoSpeed);
    if (info.exposureBias != 0)
        lines << tr("Exposure bias: %1 EV").arg(info.exposureBias);
    if (info.focalLength != 0)
        lines << tr("Lens focal length: %1 mm").arg(info.focalLength);
    if (info.meteringMode >= 1 && info.meteringMode <= 6)
        lines << tr("Metering mode: %1").arg(meteringModeWord(info.meteringMode));
    if (info.subjectDistance != 0)
        lines << tr("Subject distance: %1 m").arg(info.subjectDistance);
    // Only a flash value of 64 suppresses the line; every other value, 0 included, goes through
    // flashText.
    if (info.flash != 64)
        lines << tr("Flash mode: %1").arg(flashText(info.flash));
    if (info.lightSource >= 1 && info.lightSource <= 24)
        lines << tr("Light source: %1").arg(lightSourceWord(info.lightSource));
    if (info.exposureProgram >= 1 && info.exposureProgram <= 8)
        lines << tr("Exposure program: %1").arg(exposureProgramWord(info.exposureProgram));
    if (info.whiteBalance == 0 || info.whiteBalance == 1)
        lines << tr("White balance: %1").arg(whiteBalanceWord(info.whiteBalance));
    // GPS positions are listed only when a hemisphere reference was read, and altitude only for a
    // reference of 0 or 1.
    if (!info.latitude.ref.isEmpty())
        lines << tr("GPS Latitude: %1").arg(latitudeText(info.latitude));
    if (!info.longitude.ref.isEmpty())
        lines << tr("GPS Longitude: %1").arg(longitudeText(info.longitude));
    if (info.altitudeRef == 0 || info.altitudeRef == 1)
        lines << tr("GPS Altitude: %1").arg(tr("%1 m").arg(info.altitude));
}

QString ImageInfo::infoText(const QString &path, const QImage &image, const QString &format, int frameCount,
                            ExifReader &exif)
{
    // A null image becomes an empty size, which skips every picture line and leaves only the file
    // lines.
    return infoText(path, image.isNull() ? QSize() : image.size(), format, frameCount, exif);
}

QString ImageInfo::infoText(const QString &path, const QSize &size, const QString &format, int frameCount,
                            ExifReader &exif)
{
    QStringList lines;
    const QFileInfo file(path);
    // File lines need a non-empty path to an existing file, so a picture with no file behind it
    // shows only its size lines.
    const bool exists = !path.isEmpty() && file.exists();
    if (exists) {
        lines << tr("File name: %1").arg(file.fileName());
        lines << tr("File size: %1 (%2 bytes)").arg(fileSizeText(file.size())).arg(file.size());
        // When the birth time is invalid, the metadata change time is shown in its place.
        lines << tr("Created time: %1").arg(file.birthTime().isValid() ? file.birthTime().toString(QStringLiteral("yyyy-MM-dd, hh:mm:ss"))
                                                                       : file.metadataChangeTime().toString(QStringLiteral("yyyy-MM-dd, hh:mm:ss")));
    }
    if (!size.isEmpty()) {
        if (!format.isEmpty())
            lines << tr("Image format: %1").arg(format);
        lines << tr("Image size: %1 x %2 (%3)")
                     .arg(size.width())
                     .arg(size.height())
                     .arg(ratioText(size.width(), size.height()));
        // The frame count is listed only for an existing file with more than one frame.
        if (exists && frameCount > 1)
            lines << tr("Frame count: %1").arg(frameCount);
        // The format name is compared case-insensitively; readJpegInfo reads the file at path, and
        // quality and camera lines appear only when it succeeds.
        const QString lower = format.toLower();
        if ((lower == QLatin1String("jpg") || lower == QLatin1String("jpeg")) && exif.readJpegInfo(path)) {
            // A negative quality means no estimate, so that line is skipped.
            if (exif.getQuality() >= 0)
                lines << tr("JPEG Quality: %1").arg(exif.getQuality());
            if (exif.hasExif())
                appendExifLines(lines, exif);
        }
    }
    // An empty list gives an empty string.
    return lines.join(QStringLiteral("<br>"));
}
