/*
 * Runs the EXIF reader over every test picture, over files cut short at fixed steps, and over EXIF
 * segments with single bytes overwritten or cut. Any read outside the data then shows in the
 * checker's report. initTestCase sets m_data first, and exifFiles and the tests read from it. If
 * no test-data folder exists, QSKIP in initTestCase skips every test in the case.
 */
#include <QDirIterator>
#include <QtTest>

#include "lvtestfixture.h"
#include "viewer/exifreader.h"

// The JPEG reader built with the address and undefined-behaviour checkers:
// every test picture, every cut of a file and damaged EXIF blocks. A read
// outside the data ends this test with the checker's report.
class TestExifSanitized : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyTestPicture();
    void cutFiles();
    void damagedExifBlocks();

private:
    QStringList exifFiles() const;
    QString m_data;
};

void TestExifSanitized::initTestCase()
{
    m_data = LvTest::testDataDir();
    // An empty path means no test pictures, and skipping here skips all three tests.
    if (m_data.isEmpty())
        QSKIP("no third-party test pictures on this machine");
}

QStringList TestExifSanitized::exifFiles() const
{
    QStringList files;
    QDirIterator it(m_data + "/exif", QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // Sorting gives the same file order on every run, whatever order the directory is walked in.
    files.sort();
    return files;
}

void TestExifSanitized::everyTestPicture()
{
    int jpegs = 0;
    QDirIterator it(m_data, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        ExifReader reader;
        // Every file under the data folder is tried, not only JPEGs; only files for which
        // readJpegInfo returns true add to the count.
        jpegs += reader.readJpegInfo(it.next()) ? 1 : 0;
    }
    QVERIFY(jpegs > 150);
}

void TestExifSanitized::cutFiles()
{
    QTemporaryDir tmp;
    const QString cut = tmp.filePath(QStringLiteral("cut.jpg"));
    for (const QString &file : exifFiles()) {
        const QByteArray whole = LvTest::readFile(file);
        // Lengths run 0, 61, 122 and so on, up to 2013 bytes at most, and the whole file is never
        // used. The result is ignored; only the checker matters.
        for (int length = 0; length < whole.size() && length < 2048; length += 61) {
            QVERIFY(LvTest::writeFile(cut, whole.left(length)));
            ExifReader reader;
            reader.readJpegInfo(cut);
        }
    }
}

void TestExifSanitized::damagedExifBlocks()
{
    int blocks = 0;
    for (const QString &file : exifFiles()) {
        const QByteArray whole = LvTest::readFile(file);
        const int start = whole.indexOf(QByteArray("Exif\0\0", 6));
        // A result of -1 means no marker was found, and 0 or 1 leaves no room for the two length
        // bytes before it.
        if (start < 2)
            continue;
        // The big-endian length before "Exif" counts its own two bytes. For example, bytes 0x01
        // 0x2C give 300, so 298 bytes are taken from the 'E'.
        const int length = (uchar(whole[start - 2]) << 8 | uchar(whole[start - 1])) - 2;
        const QByteArray segment = whole.mid(start, length);
        ++blocks;
        // The 6-byte header is left intact, and each of the next bytes up to offset 1023 is set in
        // turn to 0xFF, 0x00 and 0x7F.
        for (int i = 6; i < segment.size() && i < 1024; ++i) {
            for (const char byte : {char(0xFF), char(0x00), char(0x7F)}) {
                QByteArray broken = segment;
                broken[i] = byte;
                ExifReader reader;
                const int result = reader.parseExif(broken);
                // For any such damage, parseExif may return only 0 or a value from 1983 to 1985.
                QVERIFY(result == 0 || (result >= 1983 && result <= 1985));
            }
        }
        // The segment is cut at 6, 9, 12 and so on, under 1024 bytes.
        for (int cut = 6; cut < segment.size() && cut < 1024; cut += 3) {
            ExifReader reader;
            reader.parseExif(segment.left(cut));
        }
    }
    QVERIFY(blocks > 50);
}

QTEST_GUILESS_MAIN(TestExifSanitized)
#include "test_exifsanitized.moc"
