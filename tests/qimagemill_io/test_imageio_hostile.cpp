// Hostile files built in place for our image-format plug-ins: each must end
// in a clean answer, with the picture's bounds kept and no memory taken for a
// claim the file cannot back (also run in the sanitizer build).

#include <QBuffer>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>
#include <tiffio.h>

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
    void damagedTiffShowsNoForeignRows_data();
    void damagedTiffShowsNoForeignRows();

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

namespace {

struct TiffLayout
{
    int bits;
    int planar;
    int rowsPerStrip;
    int height;
};

// A deflate RGB TIFF written by libtiff, with no black row; the strips'
// offsets and the end of the last tell where to damage it.
QByteArray writeTiff(const TiffLayout &layout, QVector<quint64> *offsets, quint64 *dataEnd)
{
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("cut.tif")).toLocal8Bit();
    TIFF *tiff = TIFFOpen(path.constData(), "w");
    if (!tiff)
        return {};
    const int width = 64;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, layout.height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, layout.bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, layout.planar);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, layout.rowsPerStrip);
    const int planes = layout.planar == PLANARCONFIG_SEPARATE ? 3 : 1;
    const int samples = 3 / planes;
    std::vector<quint16> line(size_t(width) * size_t(samples));
    for (int plane = 0; plane < planes; ++plane) {
        for (int y = 0; y < layout.height; ++y) {
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < samples; ++c)
                    line[size_t(x * samples + c)] = quint16(((x * 3 + y * 7 + (plane + c) * 50) % 200 + 40) * 257);
            std::vector<uchar> bytes(line.size() * size_t(layout.bits / 8));
            for (size_t i = 0; i < line.size(); ++i) {
                if (layout.bits == 8)
                    bytes[i] = uchar(line[i] >> 8);
                else
                    memcpy(bytes.data() + 2 * i, &line[i], 2);
            }
            if (TIFFWriteScanline(tiff, bytes.data(), uint32_t(y), uint16_t(plane)) < 0) {
                TIFFClose(tiff);
                return {};
            }
        }
    }
    TIFFClose(tiff);
    tiff = TIFFOpen(path.constData(), "r");
    for (uint32_t strip = 0; strip < TIFFNumberOfStrips(tiff); ++strip)
        offsets->append(TIFFGetStrileOffset(tiff, strip));
    const uint32_t last = TIFFNumberOfStrips(tiff) - 1;
    *dataEnd = TIFFGetStrileOffset(tiff, last) + TIFFGetStrileByteCount(tiff, last);
    TIFFClose(tiff);
    return LvTest::readFile(QString::fromLocal8Bit(path));
}

// Cleared rows are black, transparent or not.
bool isBlack(const QImage &image, int y)
{
    const QRgb *px = reinterpret_cast<const QRgb *>(image.constScanLine(y));
    return std::all_of(px, px + image.width(), [](QRgb p) { return (p & 0xFFFFFF) == 0; });
}

} // namespace

Q_DECLARE_METATYPE(TiffLayout)

void TestImageIoHostile::damagedTiffShowsNoForeignRows_data()
{
    QTest::addColumn<TiffLayout>("layout");
    QTest::addColumn<int>("badStrip");
    QTest::addColumn<int>("kept");
    // Strips of more rows than one band: the band over the end of strip 0
    // and the start of the missing strip 1 must not repeat strip 0.
    QTest::newRow("16-bit, strip 1 missing, band over two strips")
        << TiffLayout{16, PLANARCONFIG_CONTIG, 300, 600} << 1 << 300;
    // Planes one after the other: rows whose blue plane is cut off are not
    // shown red and green.
    QTest::newRow("separate planes, cut in the blue plane")
        << TiffLayout{8, PLANARCONFIG_SEPARATE, 16, 128} << 8 * 2 + 3 << 3 * 16;
}

// From a strip on the file is garbage (libtiff writes its directory last, so a
// cut file would lose it): every row is the whole file's row or cleared,
// never another row's.
void TestImageIoHostile::damagedTiffShowsNoForeignRows()
{
    QFETCH(TiffLayout, layout);
    QFETCH(int, badStrip);
    QFETCH(int, kept);
    QVector<quint64> offsets;
    quint64 dataEnd = 0;
    QByteArray bytes = writeTiff(layout, &offsets, &dataEnd);
    QVERIFY(offsets.size() > badStrip);
    QBuffer wholeBuffer(&bytes);
    const QImage expected = QImageReader(&wholeBuffer, "tiff").read().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(expected.height(), layout.height);
    // A few bytes of the strip stay, then it fails to decode.
    const int from = int(offsets[badStrip]) + 8;
    bytes.replace(from, int(dataEnd) - from, QByteArray(int(dataEnd) - from, '\xff'));
    QBuffer buffer(&bytes);
    QImage image = QImageReader(&buffer, "tiff").read().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), expected.size());
    for (int y = 0; y < image.height(); ++y) {
        const QByteArray row(reinterpret_cast<const char *>(image.constScanLine(y)), image.bytesPerLine());
        const QByteArray original(reinterpret_cast<const char *>(expected.constScanLine(y)), expected.bytesPerLine());
        if (y < kept)
            QVERIFY2(row == original, qPrintable(QStringLiteral("row %1 lost").arg(y)));
        else
            QVERIFY2(row == original || isBlack(image, y), qPrintable(QStringLiteral("row %1 is another's").arg(y)));
    }
}

QTEST_GUILESS_MAIN(TestImageIoHostile)
#include "test_imageio_hostile.moc"
