/*
 * Tests the QOI plug-in through QImageReader and QImageWriter. initTestCase must run first,
 * because it adds the plug-in directory and checks that both classes list "qoi". The decode table
 * builds each stream as header, chunks and end marker, and compares the decoded pixels with
 * colours worked out by hand. A fixed four-pixel picture checks the encoder's exact bytes. Real
 * pictures are written and read back byte for byte, and every malformed stream must yield a null
 * image.
 */
#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>
#include <QtTest>

#include "lvtestfixture.h"

// The QOI plug-in: streams built chunk by chunk from the format's definition,
// real pictures written and read back unchanged, and headers or streams that
// lie about their size, which must fail without taking the memory they claim.
class TestQoiFormat : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void chunksDecodeAsDefined_data();
    void chunksDecodeAsDefined();
    void encoderUsesTheShortChunks();
    void realPicturesRoundTrip_data();
    void realPicturesRoundTrip();
    void hostileStreamsFail_data();
    void hostileStreamsFail();
    void sizeAndFormatFromTheHeader();
};

namespace {

// 14 bytes: the magic, big-endian width and height, channel count and colour space.
QByteArray header(quint32 width, quint32 height, int channels = 4, int colourSpace = 0)
{
    QByteArray bytes("qoif");
    bytes.resize(14);
    qToBigEndian(width, bytes.data() + 4);
    qToBigEndian(height, bytes.data() + 8);
    bytes[12] = char(channels);
    bytes[13] = char(colourSpace);
    return bytes;
}

// The end marker every stream closes with: seven zero bytes and a one.
const QByteArray kEnd("\0\0\0\0\0\0\0\1", 8);

QImage readQoi(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // The format is named, so the stream is handed to the QOI plug-in without sniffing its
    // content.
    QImageReader reader(&buffer, "qoi");
    return reader.read();
}

QByteArray writeQoi(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "qoi");
    return writer.write(image) ? bytes : QByteArray();
}

} // namespace

void TestQoiFormat::initTestCase()
{
    QCoreApplication::addLibraryPath(LvTest::programDir() + "/plugins");
    // A failure in initTestCase stops every later test, so a missing plug-in shows up once, with
    // this message.
    QVERIFY2(QImageReader::supportedImageFormats().contains("qoi"), "the QOI plug-in is not found");
    QVERIFY(QImageWriter::supportedImageFormats().contains("qoi"));
}

void TestQoiFormat::chunksDecodeAsDefined_data()
{
    QTest::addColumn<QByteArray>("chunks");
    QTest::addColumn<QVector<QRgb>>("pixels");
    // The previous pixel starts opaque black; the table of recent colours all zero.
    QTest::newRow("rgb keeps alpha") << QByteArray("\xFE\x10\x20\x30", 4) << QVector<QRgb>{qRgba(16, 32, 48, 255)};
    QTest::newRow("rgba") << QByteArray("\xFF\x10\x20\x30\x40", 5) << QVector<QRgb>{qRgba(16, 32, 48, 64)};
    // 0x00 is an index chunk for slot 0, and the table is still all zero, so the pixel comes out
    // transparent black.
    QTest::newRow("index into the empty table") << QByteArray("\x00", 1) << QVector<QRgb>{qRgba(0, 0, 0, 0)};
    // A diff chunk holds three 2-bit deltas biased by 2 and added modulo 256 to the previous
    // pixel, so 0 - 1 wraps to 255.
    QTest::newRow("diff wraps") << QByteArray("\x79", 1) << QVector<QRgb>{qRgba(1, 0, 255, 255)}; // +1 0 -1
    // The first byte holds the green delta plus 32; the second holds the red and blue deltas
    // relative to green, each plus 8.
    QTest::newRow("luma") << QByteArray("\xA5\xA5", 2) << QVector<QRgb>{qRgba(7, 5, 2, 255)}; // dg 5, +2, -3
    // A run chunk stores its length minus one, so 0xC2 repeats the starting opaque black 3 times.
    QTest::newRow("run of the first pixel")
        << QByteArray("\xC2", 1) << QVector<QRgb>{qRgba(0, 0, 0, 255), qRgba(0, 0, 0, 255), qRgba(0, 0, 0, 255)};
    // (16, 32, 48, 255) lands in slot (16·3 + 32·5 + 48·7 + 255·11) % 64 = 21.
    QTest::newRow("index of a colour seen")
        << QByteArray("\xFE\x10\x20\x30\xFE\x00\x00\x00\x15", 9)
        << QVector<QRgb>{qRgba(16, 32, 48, 255), qRgba(0, 0, 0, 255), qRgba(16, 32, 48, 255)};
    // One colour and a run of 3 fill a 2 by 2 picture, so the run has to carry on into the second
    // row.
    QTest::newRow("run across rows") << QByteArray("\xFE\x01\x02\x03\xC2", 5) << QVector<QRgb>(4, qRgba(1, 2, 3, 255));
}

void TestQoiFormat::chunksDecodeAsDefined()
{
    QFETCH(QByteArray, chunks);
    QFETCH(QVector<QRgb>, pixels);
    // Four pixels are laid out 2 by 2 so that a run crosses a row; any other count becomes a
    // single row.
    const int width = pixels.size() == 4 ? 2 : pixels.size();
    const int height = pixels.size() / width;
    const QImage image = readQoi(header(quint32(width), quint32(height)) + chunks + kEnd);
    QCOMPARE(image.size(), QSize(width, height));
    QCOMPARE(image.format(), QImage::Format_ARGB32);
    // Compared as hex text, so a mismatch shows both colours readably.
    for (int i = 0; i < pixels.size(); ++i)
        QCOMPARE(QString::number(image.pixel(i % width, i / width), 16), QString::number(pixels[i], 16));
}

void TestQoiFormat::encoderUsesTheShortChunks()
{
    QImage image(4, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(0, 0, 0)); // a run of the starting pixel
    image.setPixel(1, 0, qRgb(0, 0, 0));
    image.setPixel(2, 0, qRgb(1, 0, 255)); // a small difference
    image.setPixel(3, 0, qRgb(200, 100, 50)); // a whole colour
    // Opaque RGB32 is written with 3 channels; 0xC1 is a run of 2, 0x79 the diff to (1, 0, 255),
    // then a full RGB chunk for (200, 100, 50).
    const QByteArray expected = header(4, 1, 3) + QByteArray("\xC1\x79\xFE\xC8\x64\x32", 6) + kEnd;
    QCOMPARE(writeQoi(image).toHex(' '), expected.toHex(' '));
}

void TestQoiFormat::realPicturesRoundTrip_data()
{
    QTest::addColumn<QString>("file");
    const QString data = LvTest::testDataDir();
    // QSKIP in a data function skips the whole test.
    if (data.isEmpty())
        QSKIP("no third-party test pictures here");
    for (const char *name :
         {"png/pngsuite/basn6a08.png", "png/pngsuite/basn2c08.png", "png/danbooru/png-alpha.png",
          "jpeg/pillow/flower.jpg", "jpeg/pillow/hopper.jpg", "webp/go-x-image/blue-purple-pink.lossless.webp"})
        QTest::newRow(name) << data + "/" + name;
}

void TestQoiFormat::realPicturesRoundTrip()
{
    QFETCH(QString, file);
    QImage picture(file);
    QVERIFY2(!picture.isNull(), qPrintable(file));
    // Converted to a 32-bit format so that each row of 4 bytes per pixel can be compared with
    // memcmp.
    picture = picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const QByteArray bytes = writeQoi(picture);
    QVERIFY(!bytes.isEmpty());
    // Byte 12 of the header is the channel count, 4 only when the picture has alpha.
    QCOMPARE(quint8(bytes[12]), quint8(picture.hasAlphaChannel() ? 4 : 3));
    const QImage back = readQoi(bytes);
    QCOMPARE(back.format(), picture.format());
    QCOMPARE(back.size(), picture.size());
    for (int y = 0; y < picture.height(); ++y)
        QVERIFY2(memcmp(back.constScanLine(y), picture.constScanLine(y), size_t(picture.width()) * 4) == 0,
                 qPrintable(QString("row %1").arg(y)));
    // Never more than the format's worst case: every pixel a whole colour chunk.
    const int channels = picture.hasAlphaChannel() ? 4 : 3;
    QVERIFY(bytes.size() <= 14 + 8 + qint64(picture.width()) * picture.height() * (channels + 1));
}

void TestQoiFormat::hostileStreamsFail_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray pixels = QByteArray("\xFE\x10\x20\x30", 4) + QByteArray(20, '\xFD'); // 1 + 20 runs of 62
    // Both headers claim far more pixels than an image could hold; the decoder must refuse before
    // it allocates them.
    QTest::newRow("4G x 4G") << header(0xFFFFFFFFu, 0xFFFFFFFFu) + pixels + kEnd;
    QTest::newRow("int max square") << header(0x7FFFFFFFu, 0x7FFFFFFFu) + pixels + kEnd;
    QTest::newRow("more pixels than the runs hold") << header(1242, 1) + pixels + kEnd; // holds 1241
    QTest::newRow("zero width") << header(0, 10) + pixels + kEnd;
    // Only 3 and 4 are channel counts, and only 0 and 1 are colour spaces.
    QTest::newRow("five channels") << header(2, 2, 5) + pixels + kEnd;
    QTest::newRow("unknown colour space") << header(2, 2, 4, 2) + pixels + kEnd;
    QTest::newRow("header only") << header(2, 2);
    QTest::newRow("header cut") << header(2, 2).left(9);
    // The second RGB chunk stops after one of its three colour bytes.
    QTest::newRow("rgb chunk cut") << header(2, 1) + QByteArray("\xFE\x10\x20\x30\xFE\x10", 6);
    QTest::newRow("luma chunk cut") << header(2, 1) + QByteArray("\xFE\x10\x20\x30\xA5", 5);
    QImage picture(LvTest::testDataDir() + "/png/pngsuite/basn6a08.png");
    // The cut real-picture streams are added only when the test pictures are present.
    if (!picture.isNull()) {
        const QByteArray whole = writeQoi(picture.convertToFormat(QImage::Format_ARGB32));
        QTest::newRow("real picture cut in half") << whole.left(whole.size() / 2);
        // Drops the end marker and the three bytes before it, so the last chunks are incomplete.
        QTest::newRow("real picture without its last chunks") << whole.left(whole.size() - kEnd.size() - 3);
    }
}

void TestQoiFormat::hostileStreamsFail()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(readQoi(bytes).isNull());
}

void TestQoiFormat::sizeAndFormatFromTheHeader()
{
    QBuffer buffer;
    buffer.setData(header(640, 480, 3) + QByteArray("\xFE\x01\x02\x03", 4) + kEnd);
    buffer.open(QIODevice::ReadOnly);
    // No format is named here, so the reader must recognise QOI from the content; size and pixel
    // format come from the 3-channel header.
    QImageReader reader(&buffer);
    QCOMPARE(reader.format(), QByteArray("qoi"));
    QCOMPARE(reader.size(), QSize(640, 480));
    QCOMPARE(reader.imageFormat(), QImage::Format_RGB32);
}

QTEST_GUILESS_MAIN(TestQoiFormat)
#include "test_qoiformat.moc"
