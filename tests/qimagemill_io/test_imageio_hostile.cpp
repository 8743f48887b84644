// Hostile files built in place for our image-format plug-ins: each must end
// in a clean answer, with the picture's bounds kept and no memory taken for a
// claim the file cannot back (also run in the sanitizer build).

#include <QBuffer>
#include <QImageReader>
#include <QtTest>

#include "iotesthelpers.h"
#include "lvhostilefiles.h"
#include "lvtestfixture.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char *__asan_default_options()
{
    // A plug-in that asks for more than the machine has must get a refusal, not an abort.
    return "allocator_may_return_null=1:detect_leaks=0";
}
#endif


class TestImageIoHostile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void runLengthBitmap_data();
    void runLengthBitmap();
    void hugeClaims_data();
    void hugeClaims();
    void truncatedFileKeepsDecodedRows_data();
    void truncatedFileKeepsDecodedRows();

private:
    LvTestEnvironment m_env;
};

void TestImageIoHostile::initTestCase()
{
    IoTest::setUpProgramFolder();
}

void TestImageIoHostile::runLengthBitmap_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("moves");
    QTest::newRow("rle8 inside") << 8 << 0;
    QTest::newRow("rle4 inside") << 4 << 0;
    // 8 421 505 moves of 255 pass the 32-bit column range.
    QTest::newRow("rle8 moved past the 32-bit column") << 8 << 8421505;
    QTest::newRow("rle4 moved past the 32-bit column") << 4 << 8421505;
}

void TestImageIoHostile::runLengthBitmap()
{
    QFETCH(int, bits);
    QFETCH(int, moves);
    QByteArray bytes = LvHostile::runLengthBmp(bits, moves);
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "bmp");
    QCOMPARE(reader.subType(), QByteArray(QIMAGEMILL_ROW_HANDLER));
    const QImage image = reader.read();
    QCOMPARE(image.size(), QSize(16, 16));
    QImage expected(16, 16, QImage::Format_RGB32);
    expected.fill(Qt::black);
    for (int x = 0; x < 16; ++x)
        expected.setPixel(x, 15, qRgb(255, 255, 255));
    for (int x = 0; x < 4 && moves == 0; ++x)
        expected.setPixel(x, 14, qRgb(255, 255, 255));
    QCOMPARE(image.convertToFormat(QImage::Format_RGB32), expected);
}

void TestImageIoHostile::hugeClaims_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");
    // Uncompressed rows longer than the file: refused before any memory is taken.
    QTest::newRow("tiff 50000000x1 plain, rows past the file") << QByteArray("tiff") << LvHostile::wideTiff(50000000, 1) << QSize(0, 0);
    // Compressed rows may be short; libtiff's RGBA reader blanks what is missing,
    // in bands of one row here instead of 256 (51 GB).
    QTest::newRow("tiff 50000000x1 packbits, few bytes")
        << QByteArray("tiff") << LvHostile::wideTiff(50000000, 32773) << QSize(50000000, 1);
}

void TestImageIoHostile::hugeClaims()
{
    QFETCH(QByteArray, format);
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, format);
    QCOMPARE(reader.subType(), QByteArray(QIMAGEMILL_ROW_HANDLER));
    QImage image;
    QCOMPARE(reader.read(&image), !size.isEmpty());
    QCOMPARE(image.size(), size);
}

void TestImageIoHostile::truncatedFileKeepsDecodedRows_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("cut");
    QTest::addColumn<int>("kept");
    QTest::addColumn<bool>("cleared");
    // Cut in the middle of the data: the rows decoded before the cut come out
    // as in the whole file. The TIFF reader clears the rows below; the JPEG
    // decoder fills them itself.
    QTest::newRow("tiff, one deflate strip") << "tiff/pillow/tiff_adobe_deflate.tif" << 16974 + 54240 << 100 << true;
    QTest::newRow("tiff, JPEG strips") << "tiff/libtiff-pics/tiled-jpeg-ycbcr.tif" << 37575 / 2 << 160 << true;
    QTest::newRow("jpeg, baseline") << "jpeg/jpeg-decoder/rgb.jpg" << 148263 / 2 << 100 << false;
}

void TestImageIoHostile::truncatedFileKeepsDecodedRows()
{
    QFETCH(QString, file);
    QFETCH(int, cut);
    QFETCH(int, kept);
    QFETCH(bool, cleared);
    const QString path = IoTest::testFile(file);
    if (path.isEmpty())
        QSKIP("no test pictures on this machine");
    QImageReader whole(path);
    QCOMPARE(whole.subType(), QByteArray(QIMAGEMILL_ROW_HANDLER));
    const QImage expected = whole.read().convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!expected.isNull());
    QByteArray bytes = LvTest::readFile(path);
    bytes.truncate(cut);
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, whole.format());
    QImage image;
    QVERIFY(reader.read(&image));
    QCOMPARE(image.size(), expected.size());
    image = image.convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(IoTest::maxDifference(image.copy(0, 0, image.width(), kept), expected.copy(0, 0, image.width(), kept)), 0);
    if (cleared) {
        QImage blank(image.width(), 1, QImage::Format_ARGB32);
        blank.fill(Qt::transparent);
        QCOMPARE(image.copy(0, image.height() - 1, image.width(), 1), blank);
    }
}

QTEST_GUILESS_MAIN(TestImageIoHostile)
#include "test_imageio_hostile.moc"
