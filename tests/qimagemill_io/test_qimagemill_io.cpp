/*
 * Tests QImageMill reading and writing across several areas: the run-length grey bitmap format
 * saved under the .zrle suffix and hostile files of that format; pixel and dimension limits; the
 * big-image path, forced by lowering the pixel limits; JPEG options and size-only measuring.
 * Further tests compare decoding with ImageMagick and the toolkit's own readers, and cover EXIF
 * and TIFF orientation, multi-page TIFF, PNG eXIf, JPEG clip and scaled reads, two-decoder JPEG
 * reads, codec warnings and one decode budget shared by threads. Helpers in the anonymous
 * namespace build files byte by byte or through external tools. cleanup resets the pixel limits
 * after each test, so a lowered limit never leaks into the next.
 */
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>
#include <QtTest>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "decodebudget.h"
#include "iotesthelpers.h"
#include "lvpngchunk.h"
#include "lvtestfixture.h"
#include "psdlayerdata.h"
#include "qimagemill_p.h"
#include "qimagemillio_p.h"

namespace {

// Builds a Grayscale8 picture whose bytes, padding included, form long runs. The left third is
// 200, and the rest steps by 11 every seven rows, plus 100 in the right half, wrapping through
// uchar. For example, at y = 20 the value is 22 before the middle and 122 after it.
QImageMill greyPicture(int width, int height)
{
    QImageMill image;
    QImageMill::create(image, width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y) {
        uchar *row = image.scanLineEx(y);
        for (int x = 0; x < image.bytesPerLine(); ++x)
            row[x] = uchar(x < width / 3 ? 200 : (y / 7) * 11 + (x < width / 2 ? 0 : 100));
    }
    return image;
}

// A 54-byte bitmap header in little-endian order: a 14-byte file header whose pixel offset is 54,
// then a 40-byte info header with the given size, bit depth and compression. The compression field
// lands at offset 30, which the tests read back.
QByteArray fileHeader(qint32 width, qint32 height, qint16 bits, qint32 compression)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("BM", 2);
    out << qint32(0) << qint16(0) << qint16(0) << qint32(54) << qint32(40) << width << height << qint16(1) << bits
        << compression << qint32(0) << qint32(2834) << qint32(2834) << qint32(0) << qint32(0);
    return bytes;
}

// Packs each value as four little-endian bytes, in list order.
QByteArray words(std::initializer_list<quint32> list)
{
    QByteArray bytes;
    for (quint32 w : list) {
        char le[4];
        qToLittleEndian(w, le);
        bytes.append(le, 4);
    }
    return bytes;
}

// Writes a header for an 8-bit picture with compression 1, a four-byte stated data size, then the
// data. A negative statedSize writes the real length, and any other value lets the header claim a
// size the file does not have.
QByteArray runLengthFile(qint32 width, qint32 height, const QByteArray &data, qint32 statedSize = -1)
{
    QByteArray size(4, 0);
    qToLittleEndian(statedSize < 0 ? qint32(data.size()) : statedSize, size.data());
    return fileHeader(width, height, 8, 1) + size + data;
}

// Encodes through the toolkit's own JPEG writer into memory, with default settings.
QByteArray jpegBytes(const QImage &image)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.write(image);
    return buffer.data();
}

// Rewrites the frame size of a baseline JPEG.
QByteArray withFrameSize(QByteArray jpeg, int width, int height)
{
    // The frame header holds the height at offset 5 and the width at offset 7 from the marker,
    // both big-endian 16-bit values. Any side up to 65535 can thus be claimed without touching the
    // pixel data.
    const int sof = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    qToBigEndian(quint16(height), jpeg.data() + sof + 5);
    qToBigEndian(quint16(width), jpeg.data() + sof + 7);
    return jpeg;
}

// Load callback that records it was called and returns false, which asks the load to stop at that
// point.
bool cancelAtOnce(void *called, int, void *)
{
    *static_cast<bool *>(called) = true;
    return false;
}

bool hasMarker(const QByteArray &jpeg, char marker)
{
    // True when the byte 0xFF followed by marker occurs anywhere in the data, for example 0xC0 for
    // a baseline frame or 0xC2 for a progressive one.
    return jpeg.contains(QByteArray("\xFF", 1) + marker);
}

// Runs a program of the test tools; false when it is missing or fails.
bool runTool(const QString &program, const QStringList &arguments)
{
    // Looks the program up on the search path first, so a missing tool reads as false. A run
    // longer than 60 seconds also counts as failure.
    if (QStandardPaths::findExecutable(program).isEmpty())
        return false;
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A large JPEG of the given size tiled from a photo, with further ImageMagick options.
bool makeTiledJpeg(const QString &photo, const QSize &size, const QStringList &options, const QString &path)
{
    // Builds a 3 x 3 mosaic of the photo with ImageMagick, crops it to size from the top left and
    // strips metadata. Extra options go just before the output path. With a 2000 x 1072 photo the
    // mosaic is 6000 x 3216, so 4000 x 3210 is a crop of it.
    const QStringList row = {"(", photo, photo, photo, "+append", ")"};
    const QString crop = QString("%1x%2+0+0").arg(size.width()).arg(size.height());
    return runTool("convert", row + row + row + QStringList{"-append", "-crop", crop, "+repage", "-strip", "-quality", "90"}
                                  + options + QStringList{path});
}

// The chunks of a PNG file in order, each with its length, type and CRC.
QList<QByteArray> pngChunks(const QByteArray &png)
{
    // Starts after the 8-byte signature. Each chunk spans its 4-byte length, 4-byte type, data and
    // 4-byte CRC, that is length + 12 bytes, and trailing bytes shorter than 12 are dropped.
    QList<QByteArray> chunks;
    for (int at = 8; at + 12 <= png.size();) {
        const int length = int(qFromBigEndian<quint32>(png.constData() + at));
        chunks.append(png.mid(at, length + 12));
        at += length + 12;
    }
    return chunks;
}

QByteArray pngFromChunks(const QList<QByteArray> &chunks)
{
    // Inverse of pngChunks: the signature followed by the chunks exactly as given.
    QByteArray png = LvPngChunk::signature();
    for (const QByteArray &chunk : chunks)
        png += chunk;
    return png;
}

// Puts chunk of that type last before IEND, as writers may do after the pixel data.
QByteArray moveChunkToEnd(const QByteArray &png, const QByteArray &type)
{
    QList<QByteArray> chunks = pngChunks(png);
    for (int i = 0; i < chunks.size(); ++i) {
        if (chunks[i].mid(4, 4) == type) {
            chunks.insert(chunks.size() - 1, chunks.takeAt(i));
            break;
        }
    }
    return pngFromChunks(chunks);
}

QByteArray withChunkAfterHeader(const QByteArray &png, const QByteArray &chunk)
{
    QList<QByteArray> chunks = pngChunks(png);
    // Index 1 puts the chunk right after IHDR, ahead of the pixel data.
    chunks.insert(1, chunk);
    return pngFromChunks(chunks);
}

// A TIFF header with one directory holding the orientation tag.
QByteArray exifBlock(bool little, quint16 type, quint32 value)
{
    // Layout: an 8-byte header pointing to a directory at offset 8, one entry for tag 0x0112, then
    // a zero next-directory link, 26 bytes in all. A SHORT value (type 3) fills the first two of
    // the four value bytes, and any other type writes the whole 32-bit value.
    QByteArray block(little ? "II*\0" : "MM\0*", 4);
    auto put16 = [&](quint16 v) {
        char b[2];
        little ? qToLittleEndian(v, b) : qToBigEndian(v, b);
        block.append(b, 2);
    };
    auto put32 = [&](quint32 v) {
        char b[4];
        little ? qToLittleEndian(v, b) : qToBigEndian(v, b);
        block.append(b, 4);
    };
    put32(8);
    put16(1);
    put16(0x0112);
    put16(type);
    put32(1);
    if (type == 3) {
        put16(quint16(value));
        put16(0);
    } else {
        put32(value);
    }
    put32(0);
    return block;
}

// The picture as a viewer shows it for an EXIF orientation, pixel by pixel from
// the tag's definition (1 upright ... 8 turned 90 degrees anticlockwise).
QImage oriented(const QImage &source, int orientation)
{
    // Orientations 5 to 8 swap width and height. Each output pixel is fetched from the source
    // point its orientation maps it to, and 1 or unknown values copy as is. For example, with 6
    // the output (x, y) comes from (y, h - 1 - x).
    const QImage in = source.convertToFormat(QImage::Format_ARGB32);
    const int w = in.width(), h = in.height();
    const bool swap = orientation >= 5;
    QImage out(swap ? h : w, swap ? w : h, QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            QPoint from(x, y);
            switch (orientation) {
            case 2: from = QPoint(w - 1 - x, y); break;
            case 3: from = QPoint(w - 1 - x, h - 1 - y); break;
            case 4: from = QPoint(x, h - 1 - y); break;
            case 5: from = QPoint(y, x); break;
            case 6: from = QPoint(y, h - 1 - x); break;
            case 7: from = QPoint(w - 1 - y, h - 1 - x); break;
            case 8: from = QPoint(w - 1 - y, x); break;
            default: break;
            }
            out.setPixel(x, y, in.pixel(from));
        }
    }
    return out;
}

QImage readWithReader(const QString &path, const QRect &clip = QRect(), const QSize &scaled = QSize())
{
    // A null clip and an invalid size leave the reader's defaults, so with no arguments this is a
    // plain whole read.
    QImageReader reader(path);
    if (!clip.isNull())
        reader.setClipRect(clip);
    if (scaled.isValid())
        reader.setScaledSize(scaled);
    return reader.read();
}

} // namespace

class TestQImageMillIo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void runLengthWordsOfSmallImage();
    void concurrentDecodesShareOneBudget();
    void tinyImageIsStoredRaw();
    void runLengthRoundTrip_data();
    void runLengthRoundTrip();
    void runLengthNeedsEightBits();
    void hostileRunLengthFiles_data();
    void hostileRunLengthFiles();
    void upperCaseSuffixGoesToReaders();
    void dimensionLimit_data();
    void dimensionLimit();
    void impossibleHeaderLeavesImage();
    void failedDecodeLeavesNoPicture();
    void jpegThumbnailUsesScaledDecode_data();
    void jpegThumbnailUsesScaledDecode();
    void palettesAfterLoad_data();
    void palettesAfterLoad();
    void rgb32BecomesOpaqueArgb32();
    void qualityIsClamped_data();
    void qualityIsClamped();
    void jpegOptionsReachTheFile();
    void sizeOnlyMeasures();
    void missingPluginLeavesNoFile();
    void bigLoadMatchesOrdinary_data();
    void bigLoadMatchesOrdinary();
    void decodesLikeImageMagick_data();
    void decodesLikeImageMagick();
    void orientations_data();
    void orientations();
    void losslessRoundTrip_data();
    void losslessRoundTrip();
    void bigConversions();
    void bigQuantisation_data();
    void bigQuantisation();
    void bigIndexedRelabel();
    void tiffPagesOfAFile();
    void tiffPagesKeepTheirReadPaths_data();
    void tiffPagesKeepTheirReadPaths();
    void pngExifOrientation_data();
    void pngExifOrientation();
    void pngHostileExif_data();
    void pngHostileExif();
    void jpegClipRect_data();
    void jpegClipRect();
    void jpegClipRectWithScaledSize_data();
    void jpegClipRectWithScaledSize();
    void jpegClipRectOfATurnedPicture();
    void jpegTwoDecodersMatchOne_data();
    void jpegTwoDecodersMatchOne();
    void jpegFileReplacedDuringRead();
    void damagedFileLogsCodecMessage_data();
    void damagedFileLogsCodecMessage();

private:
    // Gives each test a folder for the files it writes.
    LvTestEnvironment m_env;
};

void TestQImageMillIo::initTestCase()
{
    IoTest::setUpProgramFolder();
}

void TestQImageMillIo::cleanup()
{
    // Many tests lower the pixel limits to force the big path. Resetting after each test keeps
    // them independent of order.
    QImageMillPrivate::resetPixelLimits();
}

void TestQImageMillIo::runLengthWordsOfSmallImage()
{
    QImageMill image;
    // A 3-pixel-wide grey row is padded to 4 bytes, and the padding byte is part of what gets
    // encoded.
    QVERIFY(QImageMill::create(image, 3, 2, QImage::Format_Grayscale8));
    QCOMPARE(image.bytesPerLine(), 4);
    for (int y = 0; y < 2; ++y)
        memcpy(image.scanLineEx(y), "\x01\x01\x02\x00", 4);
    uchar buffer[64];
    // The two identical rows encode to 20 bytes, checked as five little-endian 32-bit words. A
    // buffer of size 0 makes the encoder return -1.
    QCOMPARE(Rle_Encode(image, buffer, sizeof buffer), 20);
    const quint32 expected[] = {0x01000002, 0x02000001, 0x00000001, 0x00000000, 0x00000002};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(qFromLittleEndian<quint32>(buffer + 4 * i), expected[i]);
    QCOMPARE(Rle_Encode(image, buffer, 0), -1);
}

void TestQImageMillIo::tinyImageIsStoredRaw()
{
    QImageMill image;
    QVERIFY(QImageMill::create(image, 3, 2, QImage::Format_Grayscale8));
    // The two rows differ, and with so little data the saved file must keep the pixels
    // uncompressed.
    memcpy(image.scanLineEx(0), "\x01\x01\x02\x00", 4);
    memcpy(image.scanLineEx(1), "\x07\x08\x09\x00", 4);
    const QString path = m_env.path("tiny.zrle");
    QVERIFY(image.save(path));
    const QByteArray file = LvTest::readFile(path);
    // The file is the header plus 8 raw bytes with compression 0, and the bottom row is stored
    // first, padding byte included.
    QCOMPARE(file.size(), 54 + 8);
    QCOMPARE(qFromLittleEndian<qint32>(file.constData() + 30), 0);
    QCOMPARE(file.mid(54), QByteArray("\x07\x08\x09\x00\x01\x01\x02\x00", 8));
    QImageMill back;
    QVERIFY(back.load(path));
    QCOMPARE(back.format(), QImage::Format_Grayscale8);
    // Reading back must yield Grayscale8 with the same pixels as the source.
    QCOMPARE(IoTest::plain(back), IoTest::plain(image));
}

void TestQImageMillIo::runLengthRoundTrip_data()
{
    QTest::addColumn<bool>("big");
    QTest::newRow("ordinary") << false;
    QTest::newRow("big") << true;
}

void TestQImageMillIo::runLengthRoundTrip()
{
    QFETCH(bool, big);
    // Lowered limits make the same 301 x 200 picture take the big path, so both storage paths are
    // saved and loaded.
    if (big)
        QImageMillPrivate::setPixelLimits(1000, 1000);
    QImageMill image = greyPicture(301, 200);
    QCOMPARE(image.isBigImage(), big);
    const QString path = m_env.path("mask.zrle");
    QVERIFY(image.save(path));
    const QByteArray file = LvTest::readFile(path);
    // The file must be run-length coded (compression 1) and smaller than a quarter of the raw
    // pixel bytes. Loading it back must keep the big flag and every pixel.
    QCOMPARE(qFromLittleEndian<qint32>(file.constData() + 30), 1);
    QVERIFY(file.size() < image.bytesPerLine() * image.height() / 4);
    QImageMill back;
    QVERIFY(back.load(path));
    QCOMPARE(back.isBigImage(), big);
    QCOMPARE(IoTest::plain(back), IoTest::plain(image));
}

void TestQImageMillIo::runLengthNeedsEightBits()
{
    const QString path = m_env.path("colour.zrle");
    // RGB888 cannot be stored in this 8-bit format. The save fails without creating the file, and
    // it leaves a file that already exists untouched.
    QImageMill colour(LvTest::makeImage(20, 10, QImage::Format_RGB888));
    QVERIFY(!colour.save(path));
    QVERIFY(!QFile::exists(path));
    QVERIFY(LvTest::writeFile(path, "keep"));
    QVERIFY(!colour.save(path));
    QCOMPARE(LvTest::readFile(path), QByteArray("keep"));
}

void TestQImageMillIo::hostileRunLengthFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QByteArray>("firstRow");

    // Each row gives the file and whether it must load. For rows that load, it also gives the size
    // and the first four bytes of row 0 the picture must come back with.
    QTest::newRow("run past the row end") << runLengthFile(3, 2, words({0x05000009, 0x07000004, 0, 2})) << true
                                          << QSize(3, 2) << QByteArray("\x07\x07\x07\x07", 4);
    QTest::newRow("repeat count past the last row")
        << runLengthFile(3, 2, words({0x09000004, 0, 0x7FFFFFFF, 0x01000004, 0, 1})) << true << QSize(3, 2)
        << QByteArray("\x09\x09\x09\x09", 4);
    QTest::newRow("negative repeat count") << runLengthFile(3, 2, words({0x09000004, 0, 0xFFFFFFF0})) << true
                                           << QSize(3, 2) << QByteArray("\x09\x09\x09\x09", 4);
    QTest::newRow("data after the last row")
        << runLengthFile(3, 1, words({0x03000004, 0, 1, 0x04000004, 0, 1000})) << true << QSize(3, 1)
        << QByteArray("\x03\x03\x03\x03", 4);
    // A stated size far past the real data still loads, and the first row comes out as zeros.
    QTest::newRow("stated size beyond the file")
        << runLengthFile(3, 2, words({0x03000004, 0, 2}), 0x7FFFFFF0) << true << QSize(3, 2) << QByteArray(4, 0);
    // Five raw bytes for a 4 x 3 picture still load, with row 0 zero-filled.
    QTest::newRow("short raw rows") << fileHeader(4, 3, 8, 0) + QByteArray(5, 'a') << true << QSize(4, 3)
                                    << QByteArray(4, 0);
    QTest::newRow("too many pixels") << runLengthFile(65536, 16385, QByteArray()) << false << QSize() << QByteArray();
    QTest::newRow("a few runs claiming a gigapixel")
        << runLengthFile(32768, 32768, words({0x03000004, 0x03000004})) << false << QSize() << QByteArray();
    QTest::newRow("a few raw bytes claiming a gigapixel")
        << fileHeader(32768, 32768, 8, 0) + QByteArray(4, 'a') << false << QSize() << QByteArray();
    // One short run with a large repeat may describe the whole 32768 x 32768 picture and is
    // accepted. The two rows above, with the same size but too little data, are refused.
    QTest::newRow("a gigapixel of one row repeated")
        << runLengthFile(32768, 32768, words({0x05008000, 0, 32768})) << true << QSize(32768, 32768)
        << QByteArray(4, 5);
    QTest::newRow("24 bits") << fileHeader(3, 2, 24, 0) + QByteArray(24, 'a') << false << QSize() << QByteArray();
    QTest::newRow("not a bitmap") << QByteArray("PNG is not BM at all, nothing else") << false << QSize()
                                  << QByteArray();
    QTest::newRow("header only") << fileHeader(3, 2, 8, 1) << false << QSize() << QByteArray();
}

void TestQImageMillIo::hostileRunLengthFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, loads);
    QFETCH(QSize, size);
    QFETCH(QByteArray, firstRow);
    const QString path = m_env.path("hostile.zrle");
    QVERIFY(LvTest::writeFile(path, file));
    QImageMill image;
    // The success of the load must match the row, and refused files need no further checks.
    QCOMPARE(image.load(path), loads);
    if (!loads)
        return;
    QCOMPARE(image.size(), size);
    // Only the first four bytes of the top row are compared.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(image.scanLineEx(0)), 4), firstRow);
}

void TestQImageMillIo::upperCaseSuffixGoesToReaders()
{
    // PNG data under an upper-case .ZRLE suffix must reach the ordinary readers and decode
    // exactly.
    const QImage picture = LvTest::makeImage(16, 12, QImage::Format_ARGB32);
    const QString path = m_env.path("photo.ZRLE");
    QVERIFY(picture.save(path, "png"));
    QImageMill image;
    QVERIFY(image.load(path));
    QCOMPARE(IoTest::maxDifference(image, picture), 0);
}

void TestQImageMillIo::dimensionLimit_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<bool>("reads");
    QTest::newRow("45876 squared is read") << 45876 << true;
    QTest::newRow("50000 squared is refused") << 50000 << false;
}

void TestQImageMillIo::dimensionLimit()
{
    QFETCH(int, side);
    QFETCH(bool, reads);
    // A 16 x 16 grey JPEG whose frame header is rewritten to claim side x side. The toolkit reader
    // reports the claimed size, so only QImageMill's own check decides.
    const QImage grey = LvTest::makeImage(16, 16).convertToFormat(QImage::Format_Grayscale8);
    const QString path = m_env.path("claims.jpg");
    QVERIFY(LvTest::writeFile(path, withFrameSize(jpegBytes(grey), side, side)));
    QCOMPARE(QImageReader(path).size(), QSize(side, side));
    bool called = false;
    QImageMill image;
    // cancelAtOnce sets called, so called tells whether decoding reached the rows at all.
    image.setCallback(cancelAtOnce, &called);
    // The first row asks to stop, so an accepted picture costs no more than its row store.
    QVERIFY(!image.load(path));
    // The load fails either way: for an accepted size because the callback stops it, and for a
    // refused one before the callback runs.
    QCOMPARE(called, reads);
}

// A file that ends inside its pixels fails to load and leaves no picture: the
// picture is made before the decode, and what it held must never be shown.
void TestQImageMillIo::failedDecodeLeavesNoPicture()
{
    QTemporaryDir folder;
    QImage bitmap(300, 200, QImage::Format_RGB32);
    bitmap.fill(Qt::darkCyan);
    QVERIFY(bitmap.save(folder.filePath("whole.bmp")));
    const QByteArray bytes = LvTest::readFile(folder.filePath("whole.bmp"));
    // Keeps the first half of a valid 300 x 200 bitmap, so the header is intact but the pixels end
    // early.
    QVERIFY(LvTest::writeFile(folder.filePath("cut.bmp"), bytes.left(bytes.size() / 2)));
    QImageMill image;
    QVERIFY(!image.load(folder.filePath("cut.bmp")));
    // The failed load leaves the image null rather than holding a partly filled picture.
    QVERIFY(image.isNull());
}

void TestQImageMillIo::impossibleHeaderLeavesImage()
{
    // An RGB TIFF header of 2,000,000,000 x 1 pixels: below the pixel limit, but
    // one row would not fit the toolkit's row size, so nothing may be made for it.
    QByteArray tiff("II*\0", 4);
    // These helpers append little-endian values, and the directory starts at offset 8.
    auto put16 = [&tiff](quint16 v) { char b[2]; qToLittleEndian(v, b); tiff.append(b, 2); };
    auto put32 = [&tiff](quint32 v) { char b[4]; qToLittleEndian(v, b); tiff.append(b, 4); };
    put32(8);
    const quint16 entries = 10;
    // Offset of the three BitsPerSample shorts, just past the directory: 8 + 2 + 10 * 12 + 4 =
    // 134. The strip data follows 6 bytes later, at 140.
    const quint32 bitsAt = 8 + 2 + entries * 12 + 4;
    put16(entries);
    auto entry = [&](quint16 tag, quint16 type, quint32 count, quint32 value) {
        put16(tag);
        put16(type);
        put32(count);
        put32(value);
    };
    // Standard TIFF tags: width 2,000,000,000, height 1, 8 bits per sample, no compression, RGB,
    // three samples per pixel, one 64-byte strip and chunky layout.
    entry(256, 4, 1, 2000000000);
    entry(257, 4, 1, 1);
    entry(258, 3, 3, bitsAt);
    entry(259, 3, 1, 1);
    entry(262, 3, 1, 2);
    entry(273, 4, 1, bitsAt + 6);
    entry(277, 3, 1, 3);
    entry(278, 4, 1, 1);
    entry(279, 4, 1, 64);
    entry(284, 3, 1, 1);
    put32(0);
    put16(8);
    put16(8);
    put16(8);
    tiff.append(QByteArray(64, 'x'));
    const QString path = m_env.path("wide.tif");
    QVERIFY(LvTest::writeFile(path, tiff));
    // The toolkit reads the header and reports the size, so the refusal has to come from
    // QImageMill.
    QCOMPARE(QImageReader(path).size(), QSize(2000000000, 1));

    QImageMill image(LvTest::makeImage(10, 10));
    const QImage before = image.copy();
    QVERIFY(!image.load(path));
    // A refused load must leave the previously held 10 x 10 picture exactly as it was.
    QCOMPARE(image.toImage(), before);
}

void TestQImageMillIo::jpegThumbnailUsesScaledDecode_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    // The DCT scale whose decode the reduced read starts from.
    QTest::addColumn<QSize>("dctScaled");
    QTest::addColumn<double>("wholeTolerance");
    const QString photo = "jpeg/pillow/xmp_test.jpg";
    // The 2000 x 1072 photo at 1/8 scale is exactly 250 x 134. Smaller targets start from that
    // decode and reduce further.
    QTest::newRow("1/8 exactly") << photo << QSize(250, 134) << QSize(250, 134) << 4.0;
    QTest::newRow("1/8 then reduced") << photo << QSize(200, 107) << QSize(250, 134) << 4.0;
    QTest::newRow("1/8 then reduced 2.6 times") << photo << QSize(96, 51) << QSize(250, 134) << 4.0;
    // 700 x 375 is above 1/8 scale, so the 3/8 decode of 750 x 402 is the starting point.
    QTest::newRow("3/8 then reduced") << photo << QSize(700, 375) << QSize(750, 402) << 4.0;
    QTest::newRow("one axis kept") << photo << QSize(250, 100) << QSize(250, 134) << 4.0;
    // Fine noise, which DCT scaling averages otherwise than the whole decode.
    QTest::newRow("greyscale noise") << "exif/pillow/hopper_bad_exif.jpg" << QSize(45, 45) << QSize(63, 63) << 20.0;
}

// A reduced read averages the DCT-scaled rows as they come: close to the
// whole picture's smooth reduction, and to the toolkit's smooth reduction of
// the DCT-scaled picture that such reads once held whole.
void TestQImageMillIo::jpegThumbnailUsesScaledDecode()
{
    QFETCH(QString, file);
    QFETCH(QSize, size);
    QFETCH(QSize, dctScaled);
    QFETCH(double, wholeTolerance);
    const QString path = IoTest::testFile(file);
    if (path.isEmpty())
        QSKIP("no test pictures on this machine");
    QImageReader reader(path);
    QVERIFY(reader.supportsOption(QImageIOHandler::ScaledSize));
    reader.setScaledSize(size);
    // The thumbnail must first match the asked size. It must then come within the row's tolerance
    // of the smooth reduction of the full decode, and within 1 of the smooth reduction of a reader
    // decode at the DCT-scaled size.
    const QImage thumbnail = reader.read();
    QCOMPARE(thumbnail.size(), size);
    QImageMill full;
    QVERIFY(full.load(path));
    const QImage expected = full.toImage().scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const double mean = IoTest::meanDifference(thumbnail, expected);
    QVERIFY2(mean < wholeTolerance, qPrintable(QString::number(mean)));
    // Read at exactly the DCT-scaled size, so its size must equal dctScaled.
    const QImage held = readWithReader(path, QRect(), dctScaled);
    QCOMPARE(held.size(), dctScaled);
    const double heldMean =
        IoTest::meanDifference(thumbnail, held.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    QVERIFY2(heldMean < 1, qPrintable(QString::number(heldMean)));
}

void TestQImageMillIo::palettesAfterLoad_data()
{
    QTest::addColumn<QVector<QRgb>>("table");
    QTest::addColumn<QImage::Format>("format");
    QVector<QRgb> grey, coloured;
    // Sixteen greys, 0 to 255 in steps of 17. The second table changes entry 5 to a red.
    for (int i = 0; i < 16; ++i)
        grey.append(qRgb(i * 17, i * 17, i * 17));
    coloured = grey;
    coloured[5] = qRgb(200, 10, 10);
    QTest::newRow("grey palette") << grey << QImage::Format_Grayscale8;
    QTest::newRow("one coloured entry") << coloured << QImage::Format_Indexed8;
}

void TestQImageMillIo::palettesAfterLoad()
{
    QFETCH(QVector<QRgb>, table);
    QFETCH(QImage::Format, format);
    QImage indexed(40, 30, QImage::Format_Indexed8);
    indexed.setColorTable(table);
    // The pixel index cycles as (x + y) modulo the table size.
    for (int y = 0; y < indexed.height(); ++y)
        for (int x = 0; x < indexed.width(); ++x)
            indexed.setPixel(x, y, uint((x + y) % table.size()));
    const QString path = m_env.path("palette.png");
    QVERIFY(indexed.save(path, "png"));
    QImageMill image;
    QVERIFY(image.load(path));
    QCOMPARE(image.format(), format);
    // An all-grey palette loads as Grayscale8 whose bytes equal each entry's grey level. A single
    // coloured entry keeps the picture Indexed8.
    if (format == QImage::Format_Grayscale8) {
        for (int y = 0; y < indexed.height(); ++y)
            for (int x = 0; x < indexed.width(); ++x)
                QCOMPARE(int(image.scanLineEx(y)[x]), qRed(table[(x + y) % table.size()]));
    }
}

void TestQImageMillIo::rgb32BecomesOpaqueArgb32()
{
    const QString path = IoTest::testFile("bmp/bmpsuite/g/rgb24.bmp");
    if (path.isEmpty())
        QSKIP("no test pictures on this machine");
    // The toolkit reports RGB32 for this file. QImageMill must load it as ARGB32 with alpha 255 on
    // every pixel.
    QCOMPARE(QImageReader(path).imageFormat(), QImage::Format_RGB32);
    QImageMill image;
    QVERIFY(image.load(path));
    QCOMPARE(image.format(), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(qAlpha(reinterpret_cast<const QRgb *>(image.scanLineEx(y))[x]), 255);
}

void TestQImageMillIo::qualityIsClamped_data()
{
    QTest::addColumn<int>("quality");
    QTest::addColumn<QString>("jpegOptions");
    QTest::addColumn<int>("sameAs");
    // Out-of-range qualities, 150 and -5, must give the same bytes as quality 100.
    QTest::newRow("150") << 150 << QString() << 100;
    QTest::newRow("-5") << -5 << QString() << 100;
    // With JpegOptions set, the result must equal a reference saved with quality 0 both as
    // argument and as its quality text, even though the argument here is 90.
    QTest::newRow("JpegOptions without quality") << 90 << QString("yes") << 0;
}

void TestQImageMillIo::qualityIsClamped()
{
    QFETCH(int, quality);
    QFETCH(QString, jpegOptions);
    QFETCH(int, sameAs);
    QImageMill image(LvTest::makeImage(64, 48));
    QImageMill reference(image.copy());
    // progressive is set to false on both, so the comparison is between baseline files.
    if (!jpegOptions.isEmpty()) {
        image.setText("JpegOptions", jpegOptions);
        image.setText("progressive", "false");
        reference.setText("JpegOptions", jpegOptions);
        reference.setText("progressive", "false");
        reference.setText("quality", QString::number(sameAs));
    }
    QVERIFY(image.save(m_env.path("a.jpg"), nullptr, quality));
    QVERIFY(reference.save(m_env.path("b.jpg"), nullptr, sameAs));
    // The files must be byte-for-byte equal and larger than 100 bytes.
    QCOMPARE(LvTest::readFile(m_env.path("a.jpg")), LvTest::readFile(m_env.path("b.jpg")));
    QVERIFY(LvTest::readFile(m_env.path("a.jpg")).size() > 100);
}

void TestQImageMillIo::jpegOptionsReachTheFile()
{
    QImageMill image(LvTest::makeImage(200, 150, QImage::Format_RGB32));
    // JpegOptions with a quality text alone yields a progressive file: a 0xC2 frame and no 0xC0.
    image.setText("JpegOptions", "yes");
    image.setText("quality", "85");
    QVERIFY(image.save(m_env.path("progressive.jpg")));
    const QByteArray progressive = LvTest::readFile(m_env.path("progressive.jpg"));
    QVERIFY(hasMarker(progressive, '\xC2'));
    QVERIFY(!hasMarker(progressive, '\xC0'));

    // Turning progressive off yields a baseline file, and adding optimize must then shrink it.
    image.setText("progressive", "false");
    QVERIFY(image.save(m_env.path("baseline.jpg")));
    image.setText("optimize", "true");
    QVERIFY(image.save(m_env.path("optimized.jpg")));
    const QByteArray baseline = LvTest::readFile(m_env.path("baseline.jpg"));
    const QByteArray optimized = LvTest::readFile(m_env.path("optimized.jpg"));
    QVERIFY(hasMarker(baseline, '\xC0'));
    QVERIFY(!hasMarker(baseline, '\xC2'));
    QVERIFY(optimized.size() < baseline.size());
    // Optimised Huffman tables change the size, never the pixels.
    QImageMill fromBaseline, fromOptimized;
    QVERIFY(fromBaseline.load(m_env.path("baseline.jpg")));
    QVERIFY(fromOptimized.load(m_env.path("optimized.jpg")));
    QCOMPARE(fromOptimized.toImage(), fromBaseline.toImage());
    // The optimised file must stay within a mean difference of 8 from the source at quality 85.
    const double mean = IoTest::meanDifference(fromOptimized, image);
    QVERIFY2(mean < 8, qPrintable(QString::number(mean)));
}

void TestQImageMillIo::sizeOnlyMeasures()
{
    QImageMill image(LvTest::makeImage(300, 200));
    image.setText("JpegOptions", "yes");
    image.setText("quality", "80");
    // The layer data object receives the measured size in encodedSize.
    image.setPsdLayerData(new PsdLayerData);
    QVERIFY(image.save(m_env.path("real.jpg")));
    const int real = int(QFileInfo(m_env.path("real.jpg")).size());
    // With filesizeonly set, save still reports success but writes no file. The measured size must
    // be within 4 bytes of the real file's size.
    image.setText("filesizeonly", "true");
    QVERIFY(image.save(m_env.path("measured.jpg")));
    QVERIFY(!QFile::exists(m_env.path("measured.jpg")));
    QVERIFY2(qAbs(image.getPsdLayerData()->encodedSize - real) <= 4,
             qPrintable(QString("%1 vs %2").arg(image.getPsdLayerData()->encodedSize).arg(real)));
}

void TestQImageMillIo::missingPluginLeavesNoFile()
{
    QImageMill image(LvTest::makeImage(8, 8));
    // An unknown suffix fails without leaving a file, and a default-constructed image refuses to
    // save.
    QVERIFY(!image.save(m_env.path("picture.nosuchformat")));
    QVERIFY(!QFile::exists(m_env.path("picture.nosuchformat")));
    QVERIFY(!QImageMill().save(m_env.path("null.jpg")));
}

void TestQImageMillIo::bigLoadMatchesOrdinary_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    QTest::newRow("photo") << "jpeg/pillow/xmp_test.jpg" << QSize(2000, 1072);
    QTest::newRow("grey") << "jpeg/pillow/hopper_gray.jpg" << QSize(128, 128);
    QTest::newRow("CMYK") << "jpeg/jpeg-decoder/jpg-cmyk-2.jpg" << QSize(256, 256);
    QTest::newRow("turned by EXIF") << "exif/orientation/Landscape_6.jpg" << QSize(1800, 1200);
    QTest::newRow("mirrored by EXIF") << "exif/orientation/Landscape_5.jpg" << QSize(1800, 1200);
    QTest::newRow("PNG") << "png/pngsuite/basn6a08.png" << QSize(32, 32);
    QTest::newRow("interlaced PNG") << "png/go/benchRGB-interlace.png" << QSize(256, 256);
    QTest::newRow("16-bit PNG") << "png/pngsuite/basn2c16.png" << QSize(32, 32);
    QTest::newRow("palette PNG") << "png/pngsuite/basn3p08.png" << QSize(32, 32);
    QTest::newRow("TIFF") << "tiff/libtiff-pics/rgb-3c-8b.tiff" << QSize(157, 151);
    QTest::newRow("CMYK TIFF") << "tiff/libtiff-pics/cmyk-4c-8b.tiff" << QSize(157, 151);
    // Size 0 x 0 makes the test skip the size check for this row.
    QTest::newRow("turned TIFF") << "tiff/pillow-orientation/g4_orientation_6.tif" << QSize(0, 0);
    QTest::newRow("BMP palette") << "bmp/bmpsuite/g/pal8.bmp" << QSize(127, 64);
    QTest::newRow("BMP run-length") << "bmp/bmpsuite/g/pal4rle.bmp" << QSize(127, 64);
    QTest::newRow("BMP 24-bit") << "bmp/bmpsuite/g/rgb24.bmp" << QSize(127, 64);
}

void TestQImageMillIo::bigLoadMatchesOrdinary()
{
    QFETCH(QString, file);
    QFETCH(QSize, size);
    const QString path = IoTest::testFile(file);
    if (path.isEmpty())
        QSKIP("no test pictures on this machine");
    QImageMill ordinary;
    QVERIFY(ordinary.load(path));
    QVERIFY(!ordinary.isBigImage());
    // Rows with an empty size skip the size check.
    if (!size.isEmpty())
        QCOMPARE(ordinary.size(), size);
    // Limits of 100, lowered for the second load, make every listed file take the big path.
    QImageMillPrivate::setPixelLimits(100, 100);
    QImageMill big;
    QVERIFY(big.load(path));
    QVERIFY(big.isBigImage());
    // The big load must match the ordinary one in format and in every pixel.
    QCOMPARE(big.format(), ordinary.format());
    QCOMPARE(IoTest::plain(big), ordinary.toImage());
    // A view about a quarter the size, for example 501 x 269 for the 2000 x 1072 photo. scaleCrop
    // with an empty rectangle must come within a mean of 3 of a smooth scale of the ordinary
    // picture.
    QSize screen(ordinary.width() / 4 + 1, ordinary.height() / 4 + 1);
    QRect all;
    const QImageMill view = big.scaleCrop(screen, all, Qt::SmoothTransformation);
    QCOMPARE(view.size(), screen);
    const QImageMill expected = ordinary.scaled(screen, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const double mean = IoTest::meanDifference(IoTest::plain(view), IoTest::plain(expected));
    QVERIFY2(mean < 3, qPrintable(QString::number(mean)));
}

void TestQImageMillIo::decodesLikeImageMagick_data()
{
    QTest::addColumn<QString>("file");
    const QString root = LvTest::testDataDir();
    // Without test data a single row with an empty name is added, and the test skips on it.
    if (root.isEmpty()) {
        QTest::newRow("no third-party pictures") << QString();
        return;
    }
    const QStringList folders = {"bmp/bmpsuite/g", "png/pngsuite", "tiff/libtiff-pics"};
    for (const QString &folder : folders) {
        // Listing files in name order gives stable row names.
        for (const QString &name : QDir(root + "/" + folder).entryList(QDir::Files, QDir::Name)) {
            // Good 8-bit files only. ImageMagick drops the planar alpha plane of
            // minisblack-2c-8b-alpha, which libtiff (and we) keep.
            if (name.startsWith('x') || (folder.startsWith("png") && !name.startsWith("basn"))
                || (folder.startsWith("tiff") && !name.contains("-8b")) || name.contains("cmyk")
                || name.contains("alpha"))
                continue;
            QTest::newRow(qPrintable(folder + "/" + name)) << folder + "/" + name;
        }
    }
}

void TestQImageMillIo::decodesLikeImageMagick()
{
    QFETCH(QString, file);
    if (file.isEmpty())
        QSKIP("no third-party test pictures on this machine");
    const QString path = IoTest::testFile(file);
    // With no extra options, ImageMagick's plain decode is the reference. Sizes must match, and
    // every channel may differ by at most 2.
    const QImage reference = IoTest::magick(path, {});
    if (reference.isNull())
        QSKIP("ImageMagick is not installed");
    QImageMill image;
    QVERIFY(image.load(path));
    QCOMPARE(image.size(), reference.size());
    QVERIFY2(IoTest::maxDifference(IoTest::plain(image), reference) <= 2,
             qPrintable(QString::number(IoTest::maxDifference(IoTest::plain(image), reference))));
}

void TestQImageMillIo::orientations_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("orientation");
    // Each orientation from 2 to 8 for both a TIFF and a JPEG set; %1 in the pattern takes the
    // number.
    for (int i = 2; i <= 8; ++i) {
        QTest::addRow("TIFF %d", i) << "tiff/pillow-orientation/g4_orientation_%1.tif" << i;
        QTest::addRow("JPEG %d", i) << "exif/orientation/Landscape_%1.jpg" << i;
    }
}

void TestQImageMillIo::orientations()
{
    QFETCH(QString, pattern);
    QFETCH(int, orientation);
    const QString upright = IoTest::testFile(pattern.arg(1));
    if (upright.isEmpty())
        QSKIP("no test pictures on this machine");
    // The file with orientation 1 is the upright reference.
    QImageMill expected, turned, big;
    QVERIFY(expected.load(upright));
    const QString path = IoTest::testFile(pattern.arg(orientation));
    QVERIFY(turned.load(path));
    // After its turn, each file must come out like the upright one and in the same format.
    QCOMPARE(turned.format(), expected.format());
    // The files differ in a few marks (a digit, edge pixels); a wrong turn differs everywhere.
    const double mean = IoTest::meanDifference(turned, expected);
    QVERIFY2(mean < 3, qPrintable(QString::number(mean)));
    // The big path must produce exactly what the ordinary load gave for the turned file.
    QImageMillPrivate::setPixelLimits(100, 100);
    QVERIFY(big.load(path));
    QVERIFY(big.isBigImage());
    QCOMPARE(IoTest::plain(big), turned.toImage());
}

void TestQImageMillIo::losslessRoundTrip_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<bool>("big");
    for (const char *suffix : {"png", "tif", "bmp"}) {
        // Each suffix with ARGB, grey and indexed pictures, in ordinary and big form: 18 rows.
        for (QImage::Format format : {QImage::Format_ARGB32, QImage::Format_Grayscale8, QImage::Format_Indexed8}) {
            for (bool big : {false, true})
                QTest::addRow("%s %d %s", suffix, int(format), big ? "big" : "ordinary")
                    << QString(suffix) << format << big;
        }
    }
}

void TestQImageMillIo::losslessRoundTrip()
{
    QFETCH(QString, suffix);
    QFETCH(QImage::Format, format);
    QFETCH(bool, big);
    QImage picture = LvTest::makeImage(97, 61, QImage::Format_ARGB32);
    if (format == QImage::Format_Indexed8)
        picture = picture.convertToFormat(format, Qt::ThresholdDither);
    else
        picture = picture.convertToFormat(format);
    if (big)
        QImageMillPrivate::setPixelLimits(100, 100);
    QImageMill image;
    // The image is created through QImageMill and its rows are copied byte for byte, so big and
    // ordinary pictures differ only in how they are stored.
    QVERIFY(QImageMill::create(image, picture.width(), picture.height(), format));
    QCOMPARE(image.isBigImage(), big);
    // For non-indexed formats the colour table is empty. For Indexed8 the table is carried over.
    image.setColorTable(picture.colorTable());
    for (int y = 0; y < picture.height(); ++y)
        memcpy(image.scanLineEx(y), picture.constScanLine(y), size_t(picture.bytesPerLine()));
    const QString path = m_env.path("round." + suffix);
    QVERIFY(image.save(path));
    QImageMill back;
    QVERIFY(back.load(path));
    QCOMPARE(back.isBigImage(), big);
    // All three formats are lossless, so the reloaded picture must match exactly and keep the big
    // flag.
    QCOMPARE(IoTest::maxDifference(IoTest::plain(back), picture), 0);

    // A size-only save must report exactly the size of the real file written above.
    image.setPsdLayerData(new PsdLayerData);
    image.setText("filesizeonly", "true");
    QVERIFY(image.save(m_env.path("measured." + suffix)));
    QVERIFY(!QFile::exists(m_env.path("measured." + suffix)));
    QCOMPARE(qint64(image.getPsdLayerData()->encodedSize), QFileInfo(path).size());
}

void TestQImageMillIo::bigConversions()
{
    // Limits of 10 make even these tiny pictures big, so the big conversion code runs.
    QImageMillPrivate::setPixelLimits(10, 10);
    QImageMill deep;
    QVERIFY(QImageMill::create(deep, 5, 4, QImage::Format_RGBA64));
    QVERIFY(deep.isBigImage());
    for (int y = 0; y < 4; ++y) {
        quint16 *row = reinterpret_cast<quint16 *>(deep.scanLineEx(y));
        for (int x = 0; x < 5; ++x) {
            // 16-bit channels whose two bytes are equal map to that byte, so 0x8080 becomes 128
            // and 0x0101 becomes 1. 0x7F00 must become 127.
            const quint16 px[4] = {0xFFFF, 0x8080, 0x0101, 0x7F00};
            memcpy(row + 4 * x, px, sizeof px);
        }
    }
    const QImageMill argb = deep.convertToFormat(QImage::Format_ARGB32);
    QVERIFY(argb.isBigImage());
    // Pixel (4, 3) is the last one, and the converted image stays big.
    QCOMPARE(reinterpret_cast<const QRgb *>(argb.scanLineEx(3))[4], qRgba(255, 128, 1, 127));

    // Relabelled as RGBX64, the same data must fail to convert and give a null image.
    deep.setFormat(QImage::Format_RGBX64);
    QVERIFY(deep.convertToFormat(QImage::Format_ARGB32).isNull());

    QImageMill colours;
    QVERIFY(QImageMill::create(colours, 4, 4, QImage::Format_RGB32));
    // All red except one blue pixel at (1, 2). Red must convert to 76 and blue to 29, close to
    // 0.299 and 0.114 of 255.
    colours.fill(0xFFFF0000);
    reinterpret_cast<QRgb *>(colours.scanLineEx(2))[1] = 0xFF0000FF;
    const QImageMill grey = colours.convertToFormat(QImage::Format_Grayscale8);
    QVERIFY(grey.isBigImage());
    QCOMPARE(int(grey.scanLineEx(0)[0]), 76);
    QCOMPARE(int(grey.scanLineEx(2)[1]), 29);
}

void TestQImageMillIo::bigQuantisation_data()
{
    QTest::addColumn<int>("colours");
    QTest::addColumn<bool>("exact");
    // 256 colours must be kept exactly in the palette, while 257 fall back to a fixed colour cube.
    QTest::newRow("256 colours kept") << 256 << true;
    QTest::newRow("257 colours to the cube") << 257 << false;
}

void TestQImageMillIo::bigQuantisation()
{
    QFETCH(int, colours);
    QFETCH(bool, exact);
    QImageMillPrivate::setPixelLimits(10, 10);
    QImageMill image;
    QVERIFY(QImageMill::create(image, 32, 10, QImage::Format_RGB32));
    // Each pixel value is (y * 32 + x) mod colours times 0x010307, so the 320 pixels hold every
    // one of the colours.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 32; ++x)
            reinterpret_cast<QRgb *>(image.scanLineEx(y))[x] = 0xFF000000u + QRgb((y * 32 + x) % colours) * 0x010307u;
    const QImageMill indexed = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    QVERIFY(indexed.isBigImage());
    QCOMPARE(indexed.colorCount(), exact ? colours : 256);
    if (exact) {
        QCOMPARE(IoTest::maxDifference(IoTest::plain(indexed), IoTest::plain(image)), 0);
    } else {
        // With too many colours, the first 216 entries hold a cube whose red levels are multiples
        // of 51, that is 0, 51, ..., 255.
        for (int i = 0; i < 216; ++i)
            QCOMPARE(qRed(indexed.color(i)) % 51, 0);
    }
}

void TestQImageMillIo::bigIndexedRelabel()
{
    QImageMillPrivate::setPixelLimits(10, 10);
    QImageMill image;
    QVERIFY(QImageMill::create(image, 8, 8, QImage::Format_Indexed8));
    QVector<QRgb> ramp;
    for (int i = 0; i < 256; ++i)
        ramp.append(qRgb(i, i, i));
    // A full 256-step grey ramp makes every index equal its grey level.
    image.setColorTable(ramp);
    // Fills every index byte with 0x2A, that is 42.
    image.fill(0x2A2A2A2Au);
    const uchar *before = image.scanLineEx(3);
    // The conversion relabels the rows in place: the row pointer stays the same and the byte keeps
    // 42.
    image.convertTo(QImage::Format_Grayscale8);
    QCOMPARE(image.format(), QImage::Format_Grayscale8);
    QCOMPARE(image.scanLineEx(3), before);
    QCOMPARE(int(image.scanLineEx(3)[5]), 42);

    QImageMill short255;
    QVERIFY(QImageMill::create(short255, 8, 8, QImage::Format_Indexed8));
    // With only 255 entries the table is not the full ramp, and the image stays Indexed8.
    short255.setColorTable(ramp.mid(0, 255));
    short255.convertTo(QImage::Format_Grayscale8);
    QCOMPARE(short255.format(), QImage::Format_Indexed8);
}

void TestQImageMillIo::tiffPagesOfAFile()
{
    const QString path = IoTest::testFile("tiff/pillow/multipage.tiff");
    if (path.isEmpty())
        QSKIP("no test pictures on this machine");
    // The file holds three pages of 10 x 10, 10 x 10 and 20 x 20 pixels.
    QImageReader reader(path);
    QCOMPARE(reader.imageCount(), 3);
    QCOMPARE(reader.currentImageNumber(), 0);
    const QSize sizes[] = {QSize(10, 10), QSize(10, 10), QSize(20, 20)};
    QList<QImage> pages;
    for (int n = 0; n < 3; ++n) {
        QVERIFY(reader.jumpToImage(n));
        QCOMPARE(reader.currentImageNumber(), n);
        QCOMPARE(reader.size(), sizes[n]);
        const QImage page = reader.read();
        QCOMPARE(page.size(), sizes[n]);
        // Reading again gives the same page, as with the toolkit's handler.
        QCOMPARE(reader.read(), page);
        QCOMPARE(reader.currentImageNumber(), n);
        // ImageMagick's [n] suffix selects the page. When ImageMagick is missing, the pixel check
        // is skipped.
        const QImage reference = IoTest::magick(path + QString("[%1]").arg(n), {});
        if (!reference.isNull())
            QCOMPARE(IoTest::maxDifference(page, reference), 0);
        pages.append(page);
    }
    // Out-of-range jumps fail and leave the current page at 2, and a next-page jump from the last
    // page fails too.
    QVERIFY(!reader.jumpToImage(3));
    QVERIFY(!reader.jumpToImage(-1));
    QCOMPARE(reader.currentImageNumber(), 2);
    QVERIFY(!reader.jumpToNextImage());
    QCOMPARE(reader.currentImageNumber(), 2);
    // Jumping back and stepping forward reaches page 1 with the same pixels as before.
    QVERIFY(reader.jumpToImage(0));
    QVERIFY(reader.jumpToNextImage());
    QCOMPARE(reader.currentImageNumber(), 1);
    QCOMPARE(reader.read(), pages[1]);

    // A fresh reader's first jumpToNextImage goes from page 0 to page 1.
    QImageReader fresh(path);
    QVERIFY(fresh.jumpToNextImage());
    QCOMPARE(fresh.read(), pages[1]);
    QCOMPARE(QImageReader(IoTest::testFile("tiff/pillow/g4-multi.tiff")).imageCount(), 3);
    // A single-page file counts one page and cannot step forward, yet still reads.
    QImageReader single(IoTest::testFile("tiff/libtiff-pics/rgb-3c-8b.tiff"));
    QCOMPARE(single.imageCount(), 1);
    QVERIFY(!single.jumpToNextImage());
    QVERIFY(!single.read().isNull());
}

namespace {
// Five single-page TIFFs to be joined into one file. The row names of the data function say what
// each page holds.
const char *const pageSources[] = {"tiff/libtiff-pics/rgb-3c-8b.tiff", "tiff/libtiff-pics/cmyk-4c-8b.tiff",
                                   "tiff/pillow/hopper.iccprofile.tif", "tiff/libtiff-pics/minisblack-1c-8b.tiff",
                                   "tiff/libtiff-pics/rgb-3c-16b.tiff"};
}

void TestQImageMillIo::tiffPagesKeepTheirReadPaths_data()
{
    QTest::addColumn<int>("page");
    QTest::newRow("RGB") << 0;
    QTest::newRow("CMYK") << 1;
    QTest::newRow("ICC-tagged RGB") << 2;
    QTest::newRow("grey") << 3;
    QTest::newRow("16-bit RGB through libtiff's RGBA reader") << 4;
}

void TestQImageMillIo::tiffPagesKeepTheirReadPaths()
{
    QFETCH(int, page);
    if (LvTest::testDataDir().isEmpty())
        QSKIP("no test pictures on this machine");
    QStringList sources;
    for (const char *source : pageSources)
        sources.append(IoTest::testFile(source));
    const QString path = m_env.path("pages.tif");
    // ImageMagick joins the sources into a multi-page TIFF in this order.
    if (!runTool("convert", sources + QStringList{path}))
        QSKIP("ImageMagick is not installed");
    QImageReader reader(path);
    QCOMPARE(reader.imageCount(), sources.size());
    QVERIFY(reader.jumpToImage(page));
    // The page must read like its source file alone, in size, format and every pixel.
    QImageReader single(sources[page]);
    QCOMPARE(reader.size(), single.size());
    QCOMPARE(reader.imageFormat(), single.imageFormat());
    const QImage ordinary = reader.read();
    QVERIFY(!ordinary.isNull());
    QCOMPARE(ordinary, single.read());

    // A later page fills a big picture row by row, as the first page does.
    QImageMillPrivate::setPixelLimits(100, 100);
    QImageMill big;
    QImageReader again(path);
    QVERIFY(again.jumpToImage(page));
    // The big image is created at the page's size and format first, and the reader then fills it
    // in place.
    QVERIFY(QImageMill::create(big, again.size().width(), again.size().height(), again.imageFormat()));
    QVERIFY(big.isBigImage());
    QVERIFY(again.read(&big));
    QVERIFY(big.isBigImage());
    QCOMPARE(IoTest::plain(big), ordinary);
    // Only page 1, the CMYK source, may be flagged as CMYK.
    QCOMPARE(big.isOrgFileCmyk(), page == 1);
}

void TestQImageMillIo::pngExifOrientation_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("afterPixels");
    // Orientations 1 to 8 with eXIf before the pixels, plus two rows with it moved after IDAT.
    for (int i = 1; i <= 8; ++i)
        QTest::addRow("orientation %d", i) << i << false;
    QTest::newRow("orientation 6 after the pixel data") << 6 << true;
    QTest::newRow("orientation 7 after the pixel data") << 7 << true;
}

void TestQImageMillIo::pngExifOrientation()
{
    QFETCH(int, orientation);
    QFETCH(bool, afterPixels);
    const QImage picture = LvTest::makeImage(40, 24, QImage::Format_RGB32);
    const QString path = m_env.path("turned.png");
    QVERIFY(picture.save(path, "png"));
    // exiftool writes the numeric orientation into the PNG in place. Without exiftool the row
    // skips.
    if (!runTool("exiftool", {"-q", "-overwrite_original", QString("-Orientation#=%1").arg(orientation), path}))
        QSKIP("exiftool is not installed");
    QByteArray png = LvTest::readFile(path);
    // The moved eXIf must follow IDAT, so readers must find it after the pixels.
    QVERIFY(png.contains("eXIf"));
    if (afterPixels) {
        png = moveChunkToEnd(png, "eXIf");
        QVERIFY(png.indexOf("eXIf") > png.indexOf("IDAT"));
        QVERIFY(LvTest::writeFile(path, png));
    }
    // The expected view is computed from the tag's definition. It is compared exactly with the
    // toolkit reader, an ordinary load and a big load.
    const QImage expected = oriented(picture, orientation);

    QImageReader reader(path);
    reader.setAutoTransform(true);
    QCOMPARE(IoTest::maxDifference(reader.read(), expected), 0);
    QImageMill image;
    QVERIFY(image.load(path));
    QCOMPARE(IoTest::maxDifference(IoTest::plain(image), expected), 0);
    QImageMillPrivate::setPixelLimits(100, 100);
    QImageMill big;
    QVERIFY(big.load(path));
    QVERIFY(big.isBigImage());
    QCOMPARE(IoTest::maxDifference(IoTest::plain(big), expected), 0);
}

void TestQImageMillIo::pngHostileExif_data()
{
    QTest::addColumn<QByteArray>("exif");
    QTest::addColumn<int>("transformation");
    // A valid big-endian block with orientation 6, patched below into damaged variants.
    const QByteArray six = exifBlock(false, 3, 6);
    auto patched = [](QByteArray block, int at, const QByteArray &bytes) {
        block.replace(at, bytes.size(), bytes);
        return block;
    };
    // Valid blocks give the matching transformation, and every damaged or out-of-range block gives
    // none, 0.
    QTest::newRow("little-endian orientation 8") << exifBlock(true, 3, 8)
                                                 << int(QImageIOHandler::TransformationRotate270);
    QTest::newRow("orientation as a LONG") << exifBlock(false, 4, 3) << int(QImageIOHandler::TransformationRotate180);
    QTest::newRow("orientation 9") << exifBlock(false, 3, 9) << 0;
    QTest::newRow("orientation 0") << exifBlock(true, 3, 0) << 0;
    QTest::newRow("huge LONG orientation") << exifBlock(true, 4, 0xFFFFFFFFu) << 0;
    QTest::newRow("header only") << QByteArray("MM\0*", 4) << 0;
    // Offset 4 holds the directory offset. 25 is the last byte of the 26-byte block, so a
    // directory starting there has no room for its two-byte entry count.
    QTest::newRow("directory past the end") << patched(six, 4, QByteArray("\xFF\xFF\xFF\xF0", 4)) << 0;
    QTest::newRow("directory on the last byte") << patched(six, 4, QByteArray("\0\0\0\x19", 4)) << 0;
    // At offset 8 the entry count becomes 0xFFFF, and the block is cut to 20 bytes.
    QTest::newRow("entries past the end") << patched(six, 8, QByteArray("\xFF\xFF\x01\x00", 4)).left(20) << 0;
    // 17 bytes end within the single entry, which spans offsets 10 to 21.
    QTest::newRow("cut inside the entry") << six.left(17) << 0;
}

void TestQImageMillIo::pngHostileExif()
{
    QFETCH(QByteArray, exif);
    QFETCH(int, transformation);
    const QImage picture = LvTest::makeImage(40, 24, QImage::Format_RGB32);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(picture.save(&buffer, "png"));
    const QString path = m_env.path("exif.png");
    // The eXIf chunk goes right after IHDR. Whatever it says, the reported transformation must
    // match the row and the pixels must read unchanged.
    QVERIFY(LvTest::writeFile(path, withChunkAfterHeader(buffer.data(), LvPngChunk::make("eXIf", exif))));
    QImageReader reader(path);
    QCOMPARE(int(reader.transformation()), transformation);
    QCOMPARE(IoTest::maxDifference(reader.read(), picture), 0);
}

void TestQImageMillIo::jpegClipRect_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QRect>("clip");
    QTest::addColumn<QSize>("size");
    const QString photo = "jpeg/pillow/xmp_test.jpg";  // 2000 x 1072, ICC-tagged
    QTest::newRow("inside") << photo << QRect(333, 217, 401, 255) << QSize(401, 255);
    QTest::newRow("on block boundaries") << photo << QRect(512, 256, 256, 128) << QSize(256, 128);
    QTest::newRow("at the right and bottom edge") << photo << QRect(1923, 1039, 77, 33) << QSize(77, 33);
    QTest::newRow("at the left and top edge") << photo << QRect(0, 0, 17, 9) << QSize(17, 9);
    QTest::newRow("last pixel") << photo << QRect(1999, 1071, 1, 1) << QSize(1, 1);
    QTest::newRow("full rows") << photo << QRect(0, 500, 2000, 3) << QSize(2000, 3);
    // Parts past the edge are cut off: 1950 + 100 against a width of 2000 leaves 50, and 1050 +
    // 100 against a height of 1072 leaves 22.
    QTest::newRow("reaching past the edge") << photo << QRect(1950, 1050, 100, 100) << QSize(50, 22);
    QTest::newRow("negative origin") << photo << QRect(-10, -10, 30, 20) << QSize(20, 10);
    // A clip entirely outside gives a null image, marked by an empty expected size.
    QTest::newRow("outside") << photo << QRect(3000, 3000, 30, 20) << QSize();
    // A zero-width clip counts as no clip, and the whole picture comes back.
    QTest::newRow("empty rectangle clips nothing") << photo << QRect(10, 10, 0, 20) << QSize(2000, 1072);
    const QString subsampled = "exif/orientation/Landscape_1.jpg";  // 1800 x 1200, 4:2:0
    QTest::newRow("4:2:0 inside") << subsampled << QRect(100, 300, 500, 200) << QSize(500, 200);
    QTest::newRow("4:2:0 on block boundaries") << subsampled << QRect(96, 304, 512, 208) << QSize(512, 208);
    QTest::newRow("4:2:0 odd edges") << subsampled << QRect(17, 33, 1, 1) << QSize(1, 1);
    QTest::newRow("4:2:0 right edge") << subsampled << QRect(1733, 3, 67, 1197) << QSize(67, 1197);
    QTest::newRow("progressive") << "jpeg/pillow/icc_profile_big.jpg" << QRect(21, 13, 50, 40) << QSize(50, 40);
    QTest::newRow("grey") << "jpeg/pillow/hopper_gray.jpg" << QRect(5, 7, 60, 50) << QSize(60, 50);
    QTest::newRow("odd size") << "jpeg/jpeg-decoder/jpg-size-33x33.jpg" << QRect(3, 5, 30, 28) << QSize(30, 28);
    QTest::newRow("Adobe CMYK") << "jpeg/jpeg-decoder/jpg-cmyk-2.jpg" << QRect(31, 45, 100, 77) << QSize(100, 77);
    QTest::newRow("YCCK") << "jpeg/jpeg-decoder/ycck.jpg" << QRect(123, 100, 250, 233) << QSize(250, 233);
    QTest::newRow("restart markers") << "jpeg/jpeg-decoder/restarts.jpg" << QRect(9, 12, 20, 18) << QSize(20, 18);
}

void TestQImageMillIo::jpegClipRect()
{
    QFETCH(QString, file);
    QFETCH(QRect, clip);
    QFETCH(QSize, size);
    const QString path = IoTest::testFile(file);
    if (path.isEmpty())
        QSKIP("no test pictures on this machine");
    QImageReader reader(path);
    QVERIFY(reader.supportsOption(QImageIOHandler::ClipRect));
    reader.setClipRect(clip);
    const QImage part = reader.read();
    // An empty expected size means the read must fail.
    if (size.isEmpty()) {
        QVERIFY(part.isNull());
        return;
    }
    QCOMPARE(part.size(), size);
    const QImage whole = readWithReader(path);
    // The part must equal the same rectangle cut from a whole read, exactly. An invalid clip must
    // give the whole picture.
    QCOMPARE(part, clip.isValid() ? whole.copy(clip.intersected(whole.rect())) : whole);
}

void TestQImageMillIo::jpegClipRectWithScaledSize_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QRect>("clip");
    QTest::addColumn<QSize>("scaled");
    // The whole picture decoded at the same DCT scale, and where the clip lies in it;
    // empty when the clip's edges fall between pixels of every smaller scale.
    QTest::addColumn<QSize>("wholeScaled");
    QTest::addColumn<QRect>("inWhole");
    const QString photo = "jpeg/pillow/xmp_test.jpg";
    // A 512 x 256 clip scaled to 256 x 128 equals the half-scale decode, 1000 x 536, cut at (256,
    // 128).
    QTest::newRow("half of a block-aligned clip") << photo << QRect(512, 256, 512, 256) << QSize(256, 128)
                                                  << QSize(1000, 536) << QRect(256, 128, 256, 128);
    // At quarter scale 2000 x 1072 becomes 500 x 268, and the clip's origin (1488, 816) becomes
    // (372, 204).
    QTest::newRow("quarter at the right and bottom edge") << photo << QRect(1488, 816, 512, 256) << QSize(128, 64)
                                                          << QSize(500, 268) << QRect(372, 204, 128, 64);
    QTest::newRow("YCCK") << "jpeg/jpeg-decoder/ycck.jpg" << QRect(128, 96, 256, 192) << QSize(128, 96)
                          << QSize(250, 167) << QRect(64, 48, 128, 96);
    // Rows without an exact DCT match are compared only against smooth scaling.
    QTest::newRow("clip between pixels") << photo << QRect(333, 217, 401, 255) << QSize(100, 64) << QSize()
                                         << QRect();
    QTest::newRow("enlarged") << photo << QRect(100, 100, 40, 30) << QSize(80, 60) << QSize() << QRect();
}

void TestQImageMillIo::jpegClipRectWithScaledSize()
{
    QFETCH(QString, file);
    QFETCH(QRect, clip);
    QFETCH(QSize, scaled);
    QFETCH(QSize, wholeScaled);
    QFETCH(QRect, inWhole);
    const QString path = IoTest::testFile(file);
    if (path.isEmpty())
        QSKIP("no test pictures on this machine");
    // The clip is taken from the picture first, then scaled to the asked size.
    const QImage part = readWithReader(path, clip, scaled);
    QCOMPARE(part.size(), scaled);
    // Where a DCT scale matches, the part must equal that scale's whole decode cut at inWhole,
    // exactly.
    if (!wholeScaled.isEmpty())
        QCOMPARE(part, readWithReader(path, QRect(), wholeScaled).copy(inWhole));
    // Every row must come within a mean of 3 of cutting the full decode and scaling it smoothly.
    const QImage expected = readWithReader(path).copy(clip).scaled(scaled, Qt::IgnoreAspectRatio,
                                                                  Qt::SmoothTransformation);
    const double mean = IoTest::meanDifference(part, expected);
    QVERIFY2(mean < 3, qPrintable(QString::number(mean)));
}

void TestQImageMillIo::jpegClipRectOfATurnedPicture()
{
    const QString path = IoTest::testFile("exif/orientation/Landscape_6.jpg");
    if (path.isEmpty())
        QSKIP("no test pictures on this machine");
    // The clip lies in the stored picture; the turn comes after it.
    const QRect clip(100, 300, 500, 200);
    QImageReader reader(path);
    reader.setAutoTransform(true);
    reader.setClipRect(clip);
    const QImage shown = reader.read();
    // Orientation 6 turns the 500 x 200 clip into 200 x 500.
    QCOMPARE(shown.size(), QSize(200, 500));
    QCOMPARE(IoTest::maxDifference(shown, oriented(readWithReader(path).copy(clip), 6)), 0);
}

void TestQImageMillIo::jpegTwoDecodersMatchOne_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("truncatedPercent");
    // Sampling, grey, progressive, truncated and ICC-tagged variants of the same tiled picture.
    QTest::newRow("4:2:0") << QStringList{"-sampling-factor", "2x2"} << 0;
    QTest::newRow("4:2:2") << QStringList{"-sampling-factor", "2x1"} << 0;
    QTest::newRow("4:4:4") << QStringList{"-sampling-factor", "1x1"} << 0;
    QTest::newRow("grey") << QStringList{"-colorspace", "Gray"} << 0;
    QTest::newRow("progressive") << QStringList{"-interlace", "JPEG"} << 0;
    // After it is made, the file is cut to 30 or 80 percent of its size.
    QTest::newRow("cut in the upper part") << QStringList{"-sampling-factor", "2x2"} << 30;
    QTest::newRow("cut in the lower part") << QStringList{"-sampling-factor", "2x2"} << 80;
    // The profile of a testdata picture, embedded as it is (the pixels are not converted).
    QTest::newRow("ICC-tagged") << QStringList{"-profile", "icc"} << 0;
}

// A large picture read from a file is decoded by two decoders at once; every
// target must get exactly the rows one decoder gives (read from memory).
void TestQImageMillIo::jpegTwoDecodersMatchOne()
{
    QFETCH(QStringList, options);
    QFETCH(int, truncatedPercent);
    const QString source = IoTest::testFile("jpeg/pillow/xmp_test.jpg");
    if (source.isEmpty())
        QSKIP("no test pictures on this machine");
    // The "icc" placeholder is replaced by a profile file that ImageMagick extracts from another
    // test picture.
    if (options.contains("icc")) {
        const QString profile = m_env.path("tagged.icc");
        if (!runTool("convert", {IoTest::testFile("jpeg/pillow/icc_profile_big.jpg"), profile}))
            QSKIP("ImageMagick is not installed");
        options.replace(options.indexOf("icc"), profile);
    }
    // 4000 x 3210: large enough for two decoders, with a partial last row group.
    const QString path = m_env.path("large.jpg");
    if (!makeTiledJpeg(source, QSize(4000, 3210), options, path))
        QSKIP("ImageMagick is not installed");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // The file is truncated in place before its bytes are read into memory, so every reader below
    // sees the cut file.
    if (truncatedPercent > 0)
        QVERIFY(file.resize(file.size() * truncatedPercent / 100));
    QByteArray bytes = file.readAll();
    file.close();

    QBuffer buffer(&bytes);
    QImageReader fromMemory(&buffer, "jpeg");
    // The memory read must go through the row handler, which gives the one-decoder reference.
    QCOMPARE(fromMemory.subType(), QByteArray(QIMAGEMILL_ROW_HANDLER));
    QImage reference;
    // A cut file reads as if it ended there: the missing rows come out grey.
    QVERIFY(fromMemory.read(&reference));
    QCOMPARE(reference.size(), QSize(4000, 3210));

    QImage plain;
    QVERIFY(QImageReader(path).read(&plain));
    QImageMill ordinary;
    QVERIFY(ordinary.load(path));
    // The toolkit reader on the path, the ordinary load and the big load must all equal the memory
    // reference exactly.
    QImageMillPrivate::setPixelLimits(100, 100);
    QImageMill big;
    QVERIFY(big.load(path));
    QVERIFY(big.isBigImage());
    QCOMPARE(plain, reference);
    QCOMPARE(ordinary.toImage(), reference);
    QCOMPARE(IoTest::plain(big), reference);
}

// The second decoder opens the file again by name; when another picture has
// taken that name since the reader opened it, the reader's own decoder does
// all rows of the picture it opened.
void TestQImageMillIo::jpegFileReplacedDuringRead()
{
    const QString source = IoTest::testFile("jpeg/pillow/xmp_test.jpg");
    if (source.isEmpty())
        QSKIP("no test pictures on this machine");
    const QString path = m_env.path("replaced.jpg");
    const QString wider = m_env.path("wider.jpg");
    if (!makeTiledJpeg(source, QSize(4000, 3210), {}, path) || !makeTiledJpeg(source, QSize(6000, 3216), {}, wider))
        QSKIP("ImageMagick is not installed");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    QBuffer buffer(&bytes);
    QImage reference;
    QVERIFY(QImageReader(&buffer, "jpeg").read(&reference));

    // Reading the size opens the file. The rename then puts the 6000 x 3216 mosaic under the same
    // name before the pixels are read.
    QImageReader reader(path);
    QCOMPARE(reader.size(), QSize(4000, 3210));
    QCOMPARE(::rename(QFile::encodeName(wider).constData(), QFile::encodeName(path).constData()), 0);
    QImage image;
    QVERIFY(reader.read(&image));
    // The result must equal the original 4000 x 3210 file as decoded from memory.
    QCOMPARE(image, reference);
}

void TestQImageMillIo::damagedFileLogsCodecMessage_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QByteArray>("damaged");
    QTest::addColumn<QString>("message");
    QBuffer jpeg, png, tiff;
    for (QBuffer *buffer : {&jpeg, &png, &tiff})
        buffer->open(QIODevice::WriteOnly);
    const QImage image = LvTest::makeImage(16, 16);
    QVERIFY(QImageWriter(&jpeg, "jpg").write(image));
    QVERIFY(QImageWriter(&png, "png").write(image));
    QVERIFY(QImageWriter(&tiff, "tif").write(image));
    // The scan is cut off before it starts.
    const QByteArray noScan = jpeg.data().left(jpeg.data().indexOf(QByteArray("\xFF\xDA", 2))) + "\xFF\xD9";
    QTest::newRow("jpeg without scan") << QByteArray("jpg") << noScan << "^JPEG: .*missing SOS marker";
    // A header byte that no longer matches its checksum.
    QByteArray badCrc = png.data();
    // Byte 19 is the last byte of the IHDR width field, after 8 signature bytes, 4 length bytes
    // and 4 type bytes. Flipping its low bit turns the width of 16 into 17 and breaks the CRC.
    badCrc[19] = char(badCrc[19] ^ 0x01);
    QTest::newRow("png header checksum") << QByteArray("png") << badCrc << "^PNG: IHDR: CRC error";
    // The first directory lies past the end of the file.
    QTest::newRow("tiff without directory") << QByteArray("tif") << tiff.data().left(8) << "^TIFF: TIFFReadDirectory: .+";
}

void TestQImageMillIo::damagedFileLogsCodecMessage()
{
    QFETCH(QByteArray, format);
    QFETCH(QByteArray, damaged);
    QFETCH(QString, message);
    QBuffer buffer(&damaged);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QImageReader reader(&buffer, format);
    // A warning matching the pattern, led by the codec name, must be emitted, and the read itself
    // must fail.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(message));
    QVERIFY(reader.read().isNull());
}

// Pictures decoded at once (a folder's thumbnails) must fit the memory budget
// together: a decode waits while those in flight leave too little, and one
// larger than the whole budget is refused before anything is allocated.
void TestQImageMillIo::concurrentDecodesShareOneBudget()
{
    const QString path = m_env.path("four-megabytes.png");
    // A 1000 x 1000 RGB32 picture needs 4,000,000 bytes, and the 3000 x 1000 one needs 12,000,000.
    QVERIFY(LvTest::makeImage(1000, 1000, QImage::Format_RGB32).save(path));
    const QString wide = m_env.path("twelve-megabytes.png");
    QVERIFY(LvTest::makeImage(3000, 1000, QImage::Format_RGB32).save(wide));
    DecodeBudget &budget = DecodeBudget::instance();
    // The machine's limit is saved so it can be restored afterwards.
    const qint64 machine = budget.limit();
    // A 10,000,000-byte limit holds two 4,000,000-byte decodes but not three, and never the
    // 12,000,000-byte one.
    budget.setLimit(10 * 1000 * 1000);
    std::atomic<int> loaded{0};
    std::vector<std::thread> decoders;
    for (int i = 0; i < 6; ++i) {
        decoders.emplace_back([&] {
            QImageMill image;
            // Each thread counts one success when it loads the full-size picture.
            loaded += image.load(path) && image.size() == QSize(1000, 1000) ? 1 : 0;
        });
    }
    for (std::thread &decoder : decoders)
        decoder.join();
    QImageMill tooLarge;
    const bool refused = !tooLarge.load(wide);
    // The peak is read and the limit restored before any check, so a failing check cannot leave
    // the small budget for later tests.
    const qint64 peak = budget.peak();
    budget.setLimit(machine);
    QCOMPARE(loaded.load(), 6);
    // The peak must cover at least one decode and never exceed the limit.
    QVERIFY2(peak >= 4000000 && peak <= 10000000, qPrintable(QString::number(peak)));
    QVERIFY(refused);
}

QTEST_GUILESS_MAIN(TestQImageMillIo)
#include "test_qimagemill_io.moc"
