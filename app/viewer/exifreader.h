#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// One GPS coordinate: reference letter, degrees, minutes, seconds and the
// signed decimal value (negative for "S" and "W").
struct GpsCoordinate
{
    QString ref;
    double degrees = 0;
    double minutes = 0;
    double seconds = 0;
    double decimal = 0;
};

// The camera information of one EXIF block. Numbers that the block lacks keep
// values that the information text treats as "not known".
struct ExifInfo
{
    QString imageDescription;
    QString make;
    QString model;
    int orientation = 0;
    int bitsPerSample = 0;
    QString software;
    QString dateTime;
    QString dateTimeOriginal;
    QString dateTimeDigitized;
    QString subSecTimeOriginal;
    QString copyright;
    double exposureTime = 0;
    double fNumber = 0;
    int exposureProgram = 0;
    int isoSpeed = 0;
    double shutterSpeedValue = 0;
    double exposureBias = 0;
    double subjectDistance = 0;
    int meteringMode = 0;
    int lightSource = 0;
    int flash = 64;
    double focalLength = 0;
    int focalLength35mm = 0;
    int pixelWidth = 0;
    int pixelHeight = 0;
    int whiteBalance = -1;
    GpsCoordinate latitude;
    GpsCoordinate longitude;
    double altitude = 0;
    int altitudeRef = 2;
};

// A small JPEG reader: walks the markers up to the first scan, estimates the
// quality from the first quantisation tables and parses the first EXIF block.
// Every offset read from the file is checked against the data it points into.
class ExifReader
{
public:
    enum ParseResult { ParseOk = 0, NotJpeg = 1982, NoExifHeader = 1983, UnknownByteOrder = 1984, CorruptData = 1985 };
    enum Flag { ReadAsJpeg = 1, ExifParsed = 2 };

    // True when path is a JPEG whose markers could be walked; repeated calls
    // for the same path do not read again.
    bool readJpegInfo(const QString &path);

    int getQuality() const { return m_quality; }
    bool hasExif() const { return m_flags & ExifParsed; }
    const ExifInfo &getInfo() const { return m_info; }

    // Parses the body of an APP1 segment (starting with "Exif\0\0").
    int parseExif(const QByteArray &segment);
    // The quality estimate of a DQT segment body; −1 without a table 0.
    static int estimateQuality(const QByteArray &segment);

private:
    bool scan(QIODevice &file);

    QString m_path;
    int m_flags = 0;
    int m_quality = -1;
    ExifInfo m_info;
};
