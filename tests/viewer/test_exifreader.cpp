/*
 * Checks ExifReader and ImageInfo against third-party sample pictures and external tools. Camera
 * fields are compared with exiftool's JSON, JPEG quality estimates with ImageMagick's identify,
 * and orientation with both exifOrientation and parseExif on hand-built EXIF blocks. jpegFiles
 * collects the sample files, run starts a program and returns its standard output, and m_tmp holds
 * the images the tests generate. A test whose tool is not on the PATH skips, and a QSKIP in
 * initTestCase skips them all when there is no test-data directory.
 */
#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

#include "formattarget.h"
#include "lvtestfixture.h"
#include "viewer/exifreader.h"
#include "viewer/imageinfo.h"

// The JPEG reader against exiftool and ImageMagick on real files.
class TestExifReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void agreesWithExiftool();
    void orientationsOneToEight();
    void orientationReadersAgree_data();
    void orientationReadersAgree();
    void corruptFilesNeverCrash();
    void qualityAgreesWithIdentify_data();
    void qualityAgreesWithIdentify();
    void sixteenBitTablesKeepTheirQuality();
    void allOnesTableIsQuality100();
    void coarsestSixteenBitTableIsQuality1();
    void infoTextOfPng();
    void infoTextOfJpegWithoutExif();
    void ratioText_data();
    void ratioText();
    void flashText_data();
    void flashText();
    void gpsAndDateText();

private:
    QStringList jpegFiles() const;
    static QString run(const QString &program, const QStringList &arguments);

    QString m_data;
    QTemporaryDir m_tmp;
};

void TestExifReader::initTestCase()
{
    // An empty string means no test-data directory was found.
    m_data = LvTest::testDataDir();
    if (m_data.isEmpty())
        QSKIP("no third-party test pictures on this machine");
    QVERIFY(m_tmp.isValid());
}

QStringList TestExifReader::jpegFiles() const
{
    QStringList files;
    // Walks every subfolder of both sample folders and collects each plain file, without filtering
    // by extension.
    for (const QString &folder : {QStringLiteral("/exif"), QStringLiteral("/jpeg")}) {
        QDirIterator it(m_data + folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    // Sorting gives the same file order, and so the same order of reported mismatches, on every
    // run.
    files.sort();
    return files;
}

QString TestExifReader::run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Returns an empty string when the program does not finish within two minutes, including when
    // it could not be started. Standard error is read separately and dropped.
    if (!process.waitForFinished(120000))
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

namespace {
bool near(double a, double b)
{
    // The tolerance is one millionth of b, but never less than 1e-6 in absolute terms. For b =
    // 0.005 up to 0.000001 is allowed, and for b = 200 up to 0.0002.
    return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(b));
}
}

// Every camera value of every file agrees with exiftool's reading of the EXIF block.
void TestExifReader::agreesWithExiftool()
{
    if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty())
        QSKIP("exiftool is not installed");
    const QStringList files = jpegFiles();
    // -j writes JSON and -n gives raw numbers instead of formatted text, so values compare
    // directly. -q twice silences messages and warnings that would otherwise get into the output.
    QStringList arguments = {QStringLiteral("-j"), QStringLiteral("-n"), QStringLiteral("-q"), QStringLiteral("-q")};
    for (const char *tag : {"Make", "Model", "DateTimeOriginal", "ExposureTime", "FNumber", "ISO", "FocalLength",
                            "Flash", "GPSLatitude", "GPSLatitudeRef", "GPSLongitude", "GPSLongitudeRef",
                            "GPSAltitude", "GPSAltitudeRef", "Orientation"})
        arguments << QStringLiteral("-EXIF:") + QLatin1String(tag);
    // All files go into one exiftool call. Each JSON row names its file in SourceFile, and the
    // reader is run on that name, so rows are not matched by position.
    const QJsonArray rows = QJsonDocument::fromJson(run(QStringLiteral("exiftool"), arguments + files).toUtf8()).array();
    QCOMPARE(rows.size(), files.size());

    int withCamera = 0;
    int withGps = 0;
    QStringList mismatches;
    for (const QJsonValue &value : rows) {
        const QJsonObject row = value.toObject();
        const QString file = row.value(QStringLiteral("SourceFile")).toString();
        ExifReader reader;
        reader.readJpegInfo(file);
        const ExifInfo &info = reader.getInfo();
        // Records a line naming the file, the tag, the reader's value and exiftool's value. Every
        // mismatch is gathered and reported together at the end.
        const auto check = [&](const char *tag, bool same, const QVariant &ours) {
            if (!same)
                mismatches << QStringLiteral("%1 %2: ours %3, exiftool %4")
                                  .arg(QFileInfo(file).fileName(), QLatin1String(tag), ours.toString(),
                                       row.value(QLatin1String(tag)).toVariant().toString());
        };
        const auto text = [&](const char *tag) { return row.value(QLatin1String(tag)).toString().trimmed(); };
        const auto number = [&](const char *tag) { return row.value(QLatin1String(tag)).toDouble(); };

        check("Orientation", info.orientation == row.value(QStringLiteral("Orientation")).toInt(), info.orientation);
        check("Make", info.make.trimmed() == text("Make"), info.make);
        check("Model", info.model.trimmed() == text("Model"), info.model);
        check("DateTimeOriginal", info.dateTimeOriginal.trimmed() == text("DateTimeOriginal"), info.dateTimeOriginal);
        check("ExposureTime", near(info.exposureTime, number("ExposureTime")), info.exposureTime);
        check("FNumber", near(info.fNumber, number("FNumber")), info.fNumber);
        check("ISO", info.isoSpeed == row.value(QStringLiteral("ISO")).toInt(), info.isoSpeed);
        check("FocalLength", near(info.focalLength, number("FocalLength")), info.focalLength);
        // A missing Flash tag compares as 64 and a missing GPSAltitudeRef as 2, so the reader must
        // report those values for files that lack the tags. Missing numbers compare as 0 and
        // missing text as empty.
        check("Flash", info.flash == row.value(QStringLiteral("Flash")).toInt(64), info.flash);
        check("GPSLatitudeRef", info.latitude.ref == text("GPSLatitudeRef"), info.latitude.ref);
        check("GPSLongitudeRef", info.longitude.ref == text("GPSLongitudeRef"), info.longitude.ref);
        // With -n, exiftool gives unsigned degrees and puts the hemisphere in the Ref tag, so the
        // reader's signed decimal is compared by its magnitude.
        check("GPSLatitude", near(std::fabs(info.latitude.decimal), number("GPSLatitude")), info.latitude.decimal);
        check("GPSLongitude", near(std::fabs(info.longitude.decimal), number("GPSLongitude")), info.longitude.decimal);
        check("GPSAltitudeRef", info.altitudeRef == row.value(QStringLiteral("GPSAltitudeRef")).toInt(2), info.altitudeRef);
        check("GPSAltitude", near(info.altitude, number("GPSAltitude")), info.altitude);
        // Adds the sign rule: a south latitude must come out negative or zero.
        check("GPSLatitudeRef", info.latitude.ref != QLatin1String("S") || info.latitude.decimal <= 0, info.latitude.decimal);
        // Counts files that carry camera and GPS tags. The bounds below keep a sample folder with
        // few tagged files from passing on an almost empty comparison.
        withCamera += row.contains(QStringLiteral("Make")) ? 1 : 0;
        withGps += row.contains(QStringLiteral("GPSLatitude")) ? 1 : 0;
    }
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(QLatin1Char('\n'))));
    // The comparison must have seen real camera and GPS data.
    QVERIFY(withCamera > 40);
    QVERIFY(withGps > 8);
}

void TestExifReader::orientationsOneToEight()
{
    for (int orientation = 1; orientation <= 8; ++orientation) {
        for (const QString &kind : {QStringLiteral("Landscape"), QStringLiteral("Portrait")}) {
            ExifReader reader;
            // Names are folder/exif/orientation/Landscape_1.jpg and so on. arg(m_data, kind) fills
            // %1 and %2, then arg(orientation) fills %3.
            QVERIFY(reader.readJpegInfo(QStringLiteral("%1/exif/orientation/%2_%3.jpg").arg(m_data, kind).arg(orientation)));
            QVERIFY(reader.hasExif());
            QCOMPARE(reader.getInfo().orientation, orientation);
        }
    }
    ExifReader invalid;
    // The file tagged 0 still reads successfully, but 0 is outside 1 to 8 and must come back as 0.
    QVERIFY(invalid.readJpegInfo(m_data + "/exif/orientation/Landscape_0.jpg"));
    QCOMPARE(invalid.getInfo().orientation, 0);
}

// Real broken files, every cut of an EXIF file and every byte of its EXIF
// block overwritten: the reader answers and never reads outside its data.
void TestExifReader::corruptFilesNeverCrash()
{
    for (const QString &file : jpegFiles()) {
        ExifReader reader;
        reader.readJpegInfo(file);
        // Each file is read three times on one reader. The later reads must agree, so a failed
        // read leaves no state that changes the next answer.
        QVERIFY(reader.readJpegInfo(file) == reader.readJpegInfo(file));
    }
    const QByteArray whole = LvTest::readFile(m_data + "/exif/exif-samples/Kodak_CX7530.jpg");
    QVERIFY(whole.size() > 1000);
    const QString cut = m_tmp.filePath(QStringLiteral("cut.jpg"));
    int failures = 0;
    // Cuts every 97 bytes, up to 20000 bytes or the file's end. At least one cut must fail, so a
    // truncated file is not reported as read.
    for (int length = 0; length < 20000 && length < whole.size(); length += 97) {
        QVERIFY(LvTest::writeFile(cut, whole.left(length)));
        ExifReader reader;
        failures += reader.readJpegInfo(cut) ? 0 : 1;
    }
    QVERIFY(failures > 0);

    const int app1 = whole.indexOf(QByteArray("Exif\0\0", 6));
    QVERIFY(app1 > 0);
    // The two bytes before the identifier are the big-endian segment length, which counts those
    // two bytes themselves, hence the -2. Bytes 0x1F 0x40, for example, give 8000 - 2 = 7998 bytes
    // of payload.
    const int segmentLength = (uchar(whole[app1 - 2]) << 8 | uchar(whole[app1 - 1])) - 2;
    const QByteArray segment = whole.mid(app1, segmentLength);
    for (int i = 0; i < segment.size(); ++i) {
        // Each payload byte is set in turn to 0xFF, 0x00 and 0x80. parseExif must then return 0 or
        // a value from 1983 to 1985.
        for (const char byte : {char(0xFF), char(0x00), char(0x80)}) {
            QByteArray broken = segment;
            broken[i] = byte;
            ExifReader reader;
            const int result = reader.parseExif(broken);
            QVERIFY(result == 0 || (result >= 1983 && result <= 1985));
        }
    }
    ExifReader reader;
    // Three inputs are tied to named results: a block without the Exif identifier, a byte-order
    // mark that is neither II nor MM, and a first-directory offset far past the end of the block.
    QCOMPARE(reader.parseExif(QByteArray("JFIF")), int(ExifReader::NoExifHeader));
    QCOMPARE(reader.parseExif(QByteArray("Exif\0\0XX\0*\0\0\0\10", 14)), int(ExifReader::UnknownByteOrder));
    QCOMPARE(reader.parseExif(QByteArray("Exif\0\0II*\0\xff\xff\0\0", 14)), int(ExifReader::CorruptData));
}

void TestExifReader::qualityAgreesWithIdentify_data()
{
    QTest::addColumn<QString>("encoder");
    QTest::newRow("cjpeg") << QStringLiteral("cjpeg");
    QTest::newRow("ImageMagick") << QStringLiteral("convert");
}

// Within one step of ImageMagick's estimate for every quality from 10 to 100.
void TestExifReader::qualityAgreesWithIdentify()
{
    QFETCH(QString, encoder);
    if (QStandardPaths::findExecutable(encoder).isEmpty() || QStandardPaths::findExecutable("identify").isEmpty())
        QSKIP("encoder or identify not installed");
    const QString source = m_tmp.filePath(QStringLiteral("source.ppm"));
    // A PPM source gives both encoders the same exact pixels.
    QVERIFY(LvTest::makeImage(96, 64, QImage::Format_RGB888).save(source, "PPM"));
    const QString folder = m_tmp.filePath(encoder);
    QVERIFY(QDir().mkpath(folder));
    QStringList files;
    // Writes 91 files, one for each quality from 10 to 100.
    for (int quality = 10; quality <= 100; ++quality) {
        const QString file = QStringLiteral("%1/q%2.jpg").arg(folder).arg(quality);
        if (encoder == QLatin1String("cjpeg"))
            QCOMPARE(QProcess::execute(encoder, {"-quality", QString::number(quality), "-baseline", "-outfile", file, source}), 0);
        else
            QCOMPARE(QProcess::execute(encoder, {source, "-quality", QString::number(quality), file}), 0);
        files << file;
    }
    // One identify call prints %Q, its quality estimate, one line per file in the order the files
    // were given. Empty lines are dropped, so the counts must match.
    const QStringList answers = run(QStringLiteral("identify"), QStringList{"-format", "%Q\n"} + files).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(answers.size(), files.size());
    for (int i = 0; i < files.size(); ++i) {
        ExifReader reader;
        QVERIFY(reader.readJpegInfo(files[i]));
        const int expected = answers[i].toInt();
        // Each file is allowed a difference of one quality step, in either direction.
        QVERIFY2(std::abs(reader.getQuality() - expected) <= 1,
                 qPrintable(QStringLiteral("%1: %2 against %3").arg(files[i]).arg(reader.getQuality()).arg(expected)));
    }
}

// Below quality 25 cjpeg writes 16-bit tables unless told to stay baseline;
// identify misjudges those (it answers 92 for quality 10), the estimate does not.
void TestExifReader::sixteenBitTablesKeepTheirQuality()
{
    if (QStandardPaths::findExecutable("cjpeg").isEmpty())
        QSKIP("cjpeg not installed");
    const QString source = m_tmp.filePath(QStringLiteral("source16.ppm"));
    QVERIFY(LvTest::makeImage(48, 32, QImage::Format_RGB888).save(source, "PPM"));
    for (int quality = 5; quality <= 24; ++quality) {
        const QString file = m_tmp.filePath(QStringLiteral("wide%1.jpg").arg(quality));
        QProcess cjpeg;
        // cjpeg's messages go straight to the test output instead of being buffered and lost.
        cjpeg.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        cjpeg.start(QStringLiteral("cjpeg"), {"-quality", QString::number(quality), "-outfile", file, source});
        QVERIFY(cjpeg.waitForFinished());
        const QByteArray bytes = LvTest::readFile(file);
        // 0xFF 0xDB is the JPEG define-quantization-table marker, so the file carries a table for
        // the estimate to read.
        QVERIFY(bytes.contains(QByteArray("\xff\xdb", 2)));
        ExifReader reader;
        QVERIFY(reader.readJpegInfo(file));
        // Here the estimate must equal the quality exactly, because there is no tool to compare
        // with.
        QCOMPARE(reader.getQuality(), quality);
    }
}

void TestExifReader::allOnesTableIsQuality100()
{
    // A table is one byte with the precision in its high four bits and the table number in its low
    // four, then 64 entries. 65 bytes with first byte 0 and every entry 1 is the finest 8-bit
    // table, number 0, and gives 100. With first byte 1 the table number is 1 and the answer is
    // -1, as it is for 10 bytes that are too short to be a table.
    QByteArray table(65, '\1');
    table[0] = 0;
    QCOMPARE(ExifReader::estimateQuality(table), 100);
    table[0] = 1;
    QCOMPARE(ExifReader::estimateQuality(table), -1);
    QCOMPARE(ExifReader::estimateQuality(QByteArray(10, '\0')), -1);
}

void TestExifReader::coarsestSixteenBitTableIsQuality1()
{
    // 0x10 marks a 16-bit table, number 0, so 128 bytes of entries follow. All 0xFF makes every
    // entry 65535, the coarsest step, which must give quality 1.
    QByteArray table(1 + 128, '\xff');
    table[0] = 0x10;
    QCOMPARE(ExifReader::estimateQuality(table), 1);
}

void TestExifReader::infoTextOfPng()
{
    const QString file = m_tmp.filePath(QStringLiteral("picture.png"));
    const QImage image = LvTest::makeImage(400, 300);
    QVERIFY(image.save(file));
    ExifReader exif;
    // A PNG gives five lines joined by <br>. File size and created time change from run to run, so
    // only their ends are checked.
    const QString text = ImageInfo::infoText(file, image, QStringLiteral("png"), 1, exif);
    const QStringList lines = text.split(QStringLiteral("<br>"));
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0], QStringLiteral("File name: picture.png"));
    QVERIFY(lines[1].startsWith(QStringLiteral("File size: ")));
    QVERIFY(lines[1].endsWith(QStringLiteral(" bytes)")));
    QVERIFY(lines[2].startsWith(QStringLiteral("Created time: ")));
    QCOMPARE(lines[3], QStringLiteral("Image format: png"));
    // 400 x 300 reduces to 4:3 and is shown after the pixel size.
    QCOMPARE(lines[4], QStringLiteral("Image size: 400 x 300 (4:3)"));
}

void TestExifReader::infoTextOfJpegWithoutExif()
{
    const QString file = m_tmp.filePath(QStringLiteral("plain.jpg"));
    // Qt writes no EXIF block, so only the quality line appears. The estimate must read back the
    // 90 used when saving.
    QVERIFY(LvTest::makeImage(64, 64, QImage::Format_RGB32).save(file, "JPG", 90));
    ExifReader exif;
    const QString text = ImageInfo::infoText(file, QImage(file), QStringLiteral("jpeg"), 1, exif);
    QVERIFY(text.contains(QStringLiteral("JPEG Quality: 90")));
    QVERIFY(!text.contains(QStringLiteral("Camera")));

    // A sample that does carry camera tags. Its date is shown in the form that exifDateText
    // produces.
    const QString camera = m_data + "/exif/exif-samples/Canon_40D.jpg";
    ExifReader cameraExif;
    const QString cameraText = ImageInfo::infoText(camera, QImage(camera), QStringLiteral("jpeg"), 1, cameraExif);
    QVERIFY(cameraText.contains(QStringLiteral("Camera make: Canon")));
    QVERIFY(cameraText.contains(QStringLiteral("Camera model: Canon EOS 40D")));
    QVERIFY(cameraText.contains(QStringLiteral("Original date/time: 2008-05-30, 15:56:01")));
    QVERIFY(cameraText.contains(QStringLiteral("ISO speed: ISO-100")));
    QVERIFY(cameraText.contains(QStringLiteral("Exposure time: 1/160 s")));
}

void TestExifReader::ratioText_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("ratio");
    QTest::newRow("4:3") << 4000 << 3000 << "4:3";
    QTest::newRow("16:9") << 1920 << 1080 << "16:9";
    // 7 and 5 share no factor and stay 7:5. A 0 x 0 image is shown as 1:1.
    QTest::newRow("prime") << 7 << 5 << "7:5";
    QTest::newRow("empty") << 0 << 0 << "1:1";
}

void TestExifReader::ratioText()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, ratio);
    QCOMPARE(ImageInfo::ratioText(width, height), ratio);
}

void TestExifReader::flashText_data()
{
    QTest::addColumn<int>("flash");
    QTest::addColumn<QString>("text");
    // Values follow the EXIF Flash bits: bit 0 fired, bits 1 and 2 return light, bits 3 and 4
    // mode, and bit 6 red-eye. For example, 25 = 16 + 8 + 1 is fired in auto mode.
    QTest::newRow("0") << 0 << "no flash";
    QTest::newRow("1") << 1 << "flash fired";
    QTest::newRow("16") << 16 << "no flash, compulsory";
    QTest::newRow("24") << 24 << "no flash, auto";
    QTest::newRow("25") << 25 << "flash fired, auto";
    QTest::newRow("79") << 79 << "flash fired, red-eye reduction mode, return light detected";
    QTest::newRow("95") << 95 << "flash fired, auto, red-eye reduction mode, return light detected";
}

void TestExifReader::flashText()
{
    QFETCH(int, flash);
    QFETCH(QString, text);
    QCOMPARE(ImageInfo::flashText(flash), text);
}

void TestExifReader::gpsAndDateText()
{
    ExifReader reader;
    // A sample with a western longitude. The decimal must be negative and the text must start with
    // West.
    QVERIFY(reader.readJpegInfo(m_data + "/exif/exiftool/Apple.jpg"));
    const ExifInfo &info = reader.getInfo();
    QCOMPARE(info.longitude.ref, QStringLiteral("W"));
    QVERIFY(info.longitude.decimal < 0);
    QVERIFY(ImageInfo::longitudeText(info.longitude).startsWith(QStringLiteral("West longitude 1d 27m ")));
    QVERIFY(ImageInfo::latitudeText(info.latitude).startsWith(QStringLiteral("North latitude 53d 22m ")));
    // Whole degrees and minutes with no seconds give text with no seconds part.
    GpsCoordinate whole;
    whole.ref = QStringLiteral("S");
    whole.degrees = 12;
    whole.minutes = 30;
    QCOMPARE(ImageInfo::latitudeText(whole), QStringLiteral("South latitude 12d 30m"));
    // The trailing space is dropped and the EXIF colons of the date become dashes. Text that is
    // not a date comes back unchanged.
    QCOMPARE(ImageInfo::exifDateText(QStringLiteral("2008:05:30 15:56:01 ")), QStringLiteral("2008-05-30, 15:56:01"));
    QCOMPARE(ImageInfo::exifDateText(QStringLiteral("sometime")), QStringLiteral("sometime"));
    QCOMPARE(ImageInfo::orientationWord(6), QStringLiteral("rotate 90 CW"));
    QCOMPARE(ImageInfo::lightSourceWord(3), QStringLiteral("tungsten (incandescent light) "));
    // Codes without a word give an empty string.
    QCOMPARE(ImageInfo::lightSourceWord(16), QString());
}

// One orientation entry as written into a directory: its TIFF type code, its value count and its
// value.
struct OrientationEntry
{
    quint16 type;
    quint32 count;
    quint32 value;
};
Q_DECLARE_METATYPE(QList<OrientationEntry>)

namespace {
// An EXIF block whose first directory holds the given orientation entries.
QByteArray orientationBlock(bool little, const QList<OrientationEntry> &entries)
{
    QByteArray tiff;
    QDataStream out(&tiff, QIODevice::WriteOnly);
    // Builds a TIFF header with the II or MM byte-order mark, 42, and offset 8 to the first
    // directory, which follows at once with its entry count. Each entry is 12 bytes: tag, type,
    // count and four value bytes.
    out.setByteOrder(little ? QDataStream::LittleEndian : QDataStream::BigEndian);
    out.writeRawData(little ? "II" : "MM", 2);
    out << quint16(42) << quint32(8) << quint16(entries.size());
    for (const OrientationEntry &entry : entries) {
        out << quint16(0x0112) << entry.type << entry.count;
        // A value of four bytes or less sits left-aligned in the entry.
        if (entry.type == 1)
            out << quint8(entry.value) << quint8(0) << quint16(0);
        else if (entry.type == 3)
            out << quint16(entry.value) << quint16(0);
        else
            out << entry.value;
    }
    // A zero next-directory offset ends the chain. The Exif identifier and two zero bytes are put
    // in front, as at the start of an APP1 payload.
    out << quint32(0);
    return QByteArray("Exif\0\0", 6) + tiff;
}
} // namespace

// The image-format plug-ins and the viewer read the orientation by one rule:
// the first entry, one integer value, from 1 to 8.
void TestExifReader::orientationReadersAgree_data()
{
    QTest::addColumn<bool>("little");
    QTest::addColumn<QList<OrientationEntry>>("entries");
    QTest::addColumn<int>("orientation");
    // Type codes: 1 BYTE, 3 SHORT, 4 LONG, 5 RATIONAL and 9 signed LONG. 0 is not a TIFF type.
    QTest::newRow("one SHORT") << true << QList<OrientationEntry>{{3, 1, 6}} << 6;
    QTest::newRow("one SHORT, big-endian") << false << QList<OrientationEntry>{{3, 1, 8}} << 8;
    QTest::newRow("a LONG") << true << QList<OrientationEntry>{{4, 1, 3}} << 3;
    QTest::newRow("a BYTE, big-endian") << false << QList<OrientationEntry>{{1, 1, 3}} << 3;
    QTest::newRow("repeated: the first counts") << true << QList<OrientationEntry>{{3, 1, 3}, {3, 1, 6}} << 3;
    // Expected results per row: a first entry with a count of 2 ends the search with 0, while a
    // count of 210 or an unknown type is passed over for the next entry. 768 and 0 fall outside 1
    // to 8 and give 0.
    QTest::newRow("a count of 210") << true << QList<OrientationEntry>{{3, 210, 6}} << 0;
    QTest::newRow("a count of 2") << true << QList<OrientationEntry>{{3, 2, 6}, {3, 1, 3}} << 0;
    QTest::newRow("a count of 210 is no entry") << true << QList<OrientationEntry>{{3, 210, 6}, {3, 1, 3}} << 3;
    QTest::newRow("an unknown type is no entry") << false << QList<OrientationEntry>{{0, 1, 6}, {3, 1, 5}} << 5;
    QTest::newRow("out of range") << false << QList<OrientationEntry>{{3, 1, 768}} << 0;
    QTest::newRow("zero") << true << QList<OrientationEntry>{{3, 1, 0}} << 0;
    QTest::newRow("a signed LONG") << true << QList<OrientationEntry>{{9, 1, 6}} << 6;
    QTest::newRow("a RATIONAL") << true << QList<OrientationEntry>{{5, 1, 6}} << 0;
}

void TestExifReader::orientationReadersAgree()
{
    QFETCH(bool, little);
    QFETCH(QList<OrientationEntry>, entries);
    QFETCH(int, orientation);
    const QByteArray block = orientationBlock(little, entries);
    // The format plug-in function gets the whole block, identifier included, the same bytes
    // parseExif reads, and both must give the row's orientation.
    QCOMPARE(exifOrientation(reinterpret_cast<const uchar *>(block.constData()), block.size()), orientation);
    ExifReader reader;
    QCOMPARE(reader.parseExif(block), int(ExifReader::ParseOk));
    QCOMPARE(reader.getInfo().orientation, orientation);
}

QTEST_GUILESS_MAIN(TestExifReader)
#include "test_exifreader.moc"
