// Hostile files built in place for our image-format plug-ins: each must end
// in a clean answer, with the picture's bounds kept and no memory taken for a
// claim the file cannot back (also run in the sanitizer build).

#include "iotesthelpers.h"
#include "lvtestfixture.h"

#include <QBuffer>
#include <QImageReader>
#include <QtTest>

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char *__asan_default_options()
{
    // A plug-in that asks for more than the machine has must get a refusal, not an abort.
    return "allocator_may_return_null=1:detect_leaks=0";
}
#endif

namespace {

void putLe16(QByteArray &bytes, int at, quint16 value)
{
    for (int i = 0; i < 2; ++i)
        bytes[at + i] = char(value >> (8 * i));
}

void putLe32(QByteArray &bytes, int at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (8 * i));
}

// A 16×16 run-length bitmap, black (entry 0) and white (entry 1): the bottom
// row white, then `moves` moves right by 255 and four white pixels, drawn only
// when the cursor is still inside the picture.
QByteArray runLengthBmp(int bits, int moves)
{
    QByteArray data;
    data.append(bits == 8 ? QByteArray::fromHex("1001") : QByteArray::fromHex("1011"));
    data.append(QByteArray::fromHex("0000"));
    data.append(QByteArray::fromHex("0002ff00").repeated(moves));
    data.append(bits == 8 ? QByteArray::fromHex("0401") : QByteArray::fromHex("0411"));
    data.append(QByteArray::fromHex("0001"));
    const int offset = 14 + 40 + 2 * 4;
    QByteArray bytes(offset, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    putLe32(bytes, 2, quint32(offset + data.size()));
    putLe32(bytes, 10, offset);
    putLe32(bytes, 14, 40);
    putLe32(bytes, 18, 16);
    putLe32(bytes, 22, 16);
    putLe16(bytes, 26, 1);
    putLe16(bytes, 28, quint16(bits));
    putLe32(bytes, 30, bits == 8 ? 1 : 2);
    putLe32(bytes, 46, 2);
    putLe32(bytes, 54, 0x000000);
    putLe32(bytes, 58, 0xFFFFFF);
    return bytes + data;
}

// A little-endian TIFF of one strip whose header claims width × 1 pixels of
// one bit: a few hundred bytes for a picture of any width.
QByteArray wideTiff(quint32 width, quint16 compression)
{
    const quint16 tags[][2] = {{256, 4}, {257, 4}, {258, 3}, {259, 3}, {262, 3}, {273, 4}, {277, 3}, {279, 4}};
    const quint32 values[] = {width, 1, 1, compression, 1, 0, 1, 16};
    const int count = 8;
    const int ifd = 8, stripAt = ifd + 2 + count * 12 + 4;
    QByteArray bytes(stripAt + 16, '\0');
    bytes.replace(0, 4, QByteArray("II*\0", 4));
    putLe32(bytes, 4, ifd);
    putLe16(bytes, ifd, count);
    for (int i = 0; i < count; ++i) {
        const int entry = ifd + 2 + i * 12;
        putLe16(bytes, entry, tags[i][0]);
        putLe16(bytes, entry + 2, tags[i][1]);
        putLe32(bytes, entry + 4, 1);
        const quint32 value = tags[i][0] == 273 ? quint32(stripAt) : values[i];
        if (tags[i][1] == 3)
            putLe16(bytes, entry + 8, quint16(value));
        else
            putLe32(bytes, entry + 8, value);
    }
    return bytes;
}

} // namespace

class TestImageIoHostile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void runLengthBitmap_data();
    void runLengthBitmap();
    void hugeClaims_data();
    void hugeClaims();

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
    QByteArray bytes = runLengthBmp(bits, moves);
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
    QTest::newRow("tiff 50000000x1 plain, rows past the file") << QByteArray("tiff") << wideTiff(50000000, 1) << QSize(0, 0);
    // Compressed rows may be short; libtiff's RGBA reader blanks what is missing,
    // in bands of one row here instead of 256 (51 GB).
    QTest::newRow("tiff 50000000x1 packbits, few bytes")
        << QByteArray("tiff") << wideTiff(50000000, 32773) << QSize(50000000, 1);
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

QTEST_GUILESS_MAIN(TestImageIoHostile)
#include "test_imageio_hostile.moc"
