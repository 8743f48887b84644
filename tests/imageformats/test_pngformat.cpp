/*
 * Reads each PNG twice with the same handler and demands the same answer: once from a device that
 * can seek, which takes the whole-stream path, and once from a one-way device, which gives
 * libpng's row reading. readPng drives the handler and keeps success, pixels and the rotation
 * option. compareBothWays sets one row read against two whole-stream reads, one into an empty
 * picture and one into a picture made beforehand. The chunk helpers split a file into type and
 * data, join or re-cut its IDAT data and rebuild it. With them the data table inflates the stored
 * rows, damages them or their zlib wrapper, and packs them again.
 */
#include <QBuffer>
#include <QDirIterator>
#include <QImage>
#include <QtEndian>
#include <QtTest>
#include <libdeflate.h>
#include <memory>

#include "lvonewaydevice.h"
#include "lvpngchunk.h"
#include "lvpnghandler.h"
#include "lvtestfixture.h"

// The PNG plug-in's whole-stream way (IDAT gathered, inflated at once,
// unfiltered by us) against libpng's row-by-row reading of the same bytes:
// every test picture and every damaged stream must give the same answer and
// the same pixels both ways. A one-way device makes the handler read with
// libpng only.
class TestPngFormat : public QObject
{
    Q_OBJECT

private slots:
    void testPicturesReadAsLibpngReadsThem_data();
    void testPicturesReadAsLibpngReadsThem();
    void damagedStreamsFailOrReadAsLibpng_data();
    void damagedStreamsFailOrReadAsLibpng();
};

namespace {

// Everything the two ways must agree on: whether the read succeeded, the pixels with their text
// and density, and the transformation the handler reports.
struct Read
{
    bool ok = false;
    QImage image;
    int transformation = 0;
};

// made: a picture of the right size and format to read into, as
// QImageMill::load prepares one.
Read readPng(const QByteArray &bytes, bool seekable, const QImage &made = QImage())
{
    // The second argument is the inverse of seekable, so seekable false gives the one-way device
    // and with it libpng's row reading.
    const std::unique_ptr<QIODevice> device = LvOneWayDevice::open(bytes, !seekable);
    LvPngHandler handler;
    handler.setDevice(device.get());
    Read read;
    read.image = made;
    // read runs only when canRead accepts the stream, so a refused header counts as a failed read
    // without reading any pixels.
    read.ok = handler.canRead() && handler.read(&read.image);
    // Asked after the read, as the toolkit's reader does: an eXIf chunk may
    // follow the pixel data.
    read.transformation = handler.option(QImageIOHandler::ImageTransformation).toInt();
    return read;
}

// Declared ahead because compareBothWays calls it before its definition.
void compareReads(const Read &whole, const Read &rows);

// The whole-stream read into a fresh picture and into one made for it.
void compareBothWays(const QByteArray &bytes)
{
    // The row read comes first because its size and format shape the picture that the second
    // whole-stream read fills.
    const Read rows = readPng(bytes, false);
    for (const bool intoMade : {false, true})
        compareReads(readPng(bytes, true, intoMade ? QImage(rows.image.size(), rows.image.format()) : QImage()), rows);
}

void compareReads(const Read &whole, const Read &rows)
{
    QCOMPARE(whole.ok, rows.ok);
    QCOMPARE(whole.transformation, rows.transformation);
    // Failed reads agree once ok matches, and their images are not compared.
    if (!whole.ok)
        return;
    QCOMPARE(whole.image.format(), rows.image.format());
    QCOMPARE(whole.image.size(), rows.image.size());
    QCOMPARE(whole.image.colorTable(), rows.image.colorTable());
    for (int y = 0; y < rows.image.height(); ++y) {
        // Only the bytes that hold pixels are compared, because scan lines are padded and the
        // padding is not part of the picture; a 61-pixel row at depth 8 gives (488 + 7) / 8 = 61
        // bytes.
        const int bytesUsed = (rows.image.width() * rows.image.depth() + 7) / 8;
        if (memcmp(whole.image.constScanLine(y), rows.image.constScanLine(y), size_t(bytesUsed)) != 0)
            QFAIL(qPrintable(QStringLiteral("row %1 differs").arg(y)));
    }
    QCOMPARE(whole.image.textKeys(), rows.image.textKeys());
    for (const QString &key : rows.image.textKeys())
        QCOMPARE(whole.image.text(key), rows.image.text(key));
    QCOMPARE(whole.image.dotsPerMeterX(), rows.image.dotsPerMeterX());
}

struct Chunk
{
    QByteArray type;
    QByteArray data;
};

QList<Chunk> chunks(const QByteArray &png)
{
    QList<Chunk> list;
    // Skips the 8-byte signature; each chunk costs 12 bytes besides its data (length, type, CRC),
    // and the CRC is not kept. A length past the end makes mid return what is left, and the loop
    // then stops.
    for (int at = 8; at + 12 <= png.size();) {
        const int length = int(qFromBigEndian<quint32>(png.constData() + at));
        list.append({png.mid(at + 4, 4), png.mid(at + 8, length)});
        at += 12 + length;
    }
    return list;
}

QByteArray assemble(const QList<Chunk> &list)
{
    // Every chunk's bytes, CRC included, come from LvPngChunk::make, so a rebuilt file differs
    // from the input only where its chunk data was changed.
    QByteArray png = LvPngChunk::signature();
    for (const Chunk &chunk : list)
        png += LvPngChunk::make(chunk.type, chunk.data);
    return png;
}

// The IDAT data joined, and the chunks with the IDATs replaced by one marker.
QByteArray joinedIdat(const QList<Chunk> &list, QList<Chunk> *others)
{
    QByteArray idat;
    for (const Chunk &chunk : list) {
        if (chunk.type == "IDAT") {
            // Only the first IDAT leaves a marker, so withIdat puts the new data where the pixel
            // data began.
            if (idat.isEmpty() && others)
                others->append({"IDAT", QByteArray()});
            idat += chunk.data;
        } else if (others) {
            others->append(chunk);
        }
    }
    return idat;
}

// The file with its IDAT data replaced by idat, cut into chunks of size bytes.
QByteArray withIdat(const QByteArray &png, const QByteArray &idat, int size = 1 << 16)
{
    QList<Chunk> others;
    // Only the list of other chunks is used here; the old IDAT data is dropped.
    joinedIdat(chunks(png), &others);
    QList<Chunk> list;
    for (const Chunk &chunk : others) {
        if (chunk.type != "IDAT") {
            list.append(chunk);
            continue;
        }
        // Cuts the new data into size-byte chunks at the marker; 20 bytes with size 7 give chunks
        // of 7, 7 and 6 bytes.
        for (int at = 0; at < idat.size(); at += size)
            list.append({"IDAT", idat.mid(at, size)});
    }
    return assemble(list);
}

QByteArray inflated(const QByteArray &zlib, qint64 rawSize)
{
    // rawSize is what the rows should take, from storedRowsSize; the buffer is then shrunk to what
    // the decompressor wrote.
    QByteArray raw(int(rawSize), '\0');
    libdeflate_decompressor *inflater = libdeflate_alloc_decompressor();
    size_t written = 0;
    libdeflate_zlib_decompress(inflater, zlib.constData(), size_t(zlib.size()), raw.data(), size_t(raw.size()),
                               &written);
    libdeflate_free_decompressor(inflater);
    raw.resize(int(written));
    return raw;
}

QByteArray deflated(const QByteArray &raw)
{
    libdeflate_compressor *deflater = libdeflate_alloc_compressor(6);
    // The buffer starts at libdeflate's bound for this input and is cut to the length the
    // compressor returns.
    QByteArray zlib(int(libdeflate_zlib_compress_bound(deflater, size_t(raw.size()))), '\0');
    zlib.resize(
        int(libdeflate_zlib_compress(deflater, raw.constData(), size_t(raw.size()), zlib.data(), size_t(zlib.size()))));
    libdeflate_free_compressor(deflater);
    return zlib;
}

// Gradients, noise and flat runs, so that libpng's writer picks every filter.
QImage picture(QImage::Format format)
{
    // 61 by 37 matches no block size; pictures other than palette ones are drawn at 16 bits per
    // channel and converted at the end.
    QImage image(61, 37, format == QImage::Format_Indexed8 ? QImage::Format_Indexed8 : QImage::Format_RGBA64);
    quint32 seed = 12345;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // A linear congruential generator with a fixed seed, so every run writes the same
            // bytes; its top byte gives noise on every third row only.
            seed = seed * 1103515245u + 12345u;
            const int noise = y % 3 == 0 ? int(seed >> 24) : 0;
            const int v = (x * 1000 + y * 700 + noise * 97) & 0xFFFF;
            if (format == QImage::Format_Indexed8)
                image.scanLine(y)[x] = uchar((x + y * 3 + noise) % 200);
            else
                image.setPixelColor(
                    x, y, QColor::fromRgba64(quint16(v), quint16(v * 7), quint16(x * 900), quint16(60000 - y * 900)));
        }
    }
    if (format == QImage::Format_Indexed8) {
        QVector<QRgb> table;
        for (int i = 0; i < 200; ++i)
            table.append(qRgba(i, 255 - i, i * 3, i < 20 ? i * 10 : 255));
        image.setColorTable(table);
        return image;
    }
    return image.convertToFormat(format);
}

QByteArray written(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    LvPngHandler handler;
    handler.setDevice(&buffer);
    // An empty array marks a failed write.
    return handler.write(image) ? bytes : QByteArray();
}

qint64 storedRowsSize(const QByteArray &png)
{
    const QByteArray ihdr = chunks(png).value(0).data;
    // Channels per pixel, indexed by PNG colour type: 0 grey, 2 RGB, 3 palette, 4 grey with alpha,
    // 6 RGBA; 1 and 5 are not colour types.
    const int channels[] = {1, 0, 3, 1, 2, 0, 4};
    const qint64 width = qFromBigEndian<quint32>(ihdr.constData());
    const qint64 height = qFromBigEndian<quint32>(ihdr.constData() + 4);
    // Each stored row is a filter byte followed by the packed samples (byte 8 of IHDR holds the
    // bit depth, byte 9 the colour type); rgb8 at 61 by 37 gives 37 × (1 + 61 × 3 × 8 / 8) = 6808.
    return height * (1 + width * channels[int(ihdr[9])] * int(ihdr[8]) / 8);
}

} // namespace

void TestPngFormat::testPicturesReadAsLibpngReadsThem_data()
{
    QTest::addColumn<QString>("path");
    if (LvTest::testDataDir().isEmpty())
        return;
    QDirIterator it(LvTest::testDataDir() + "/png", {"*.png"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The row name drops the data directory and the following "/png/", which is 5 characters.
        QTest::newRow(qPrintable(path.mid(LvTest::testDataDir().size() + 5))) << path;
    }
}

void TestPngFormat::testPicturesReadAsLibpngReadsThem()
{
    if (LvTest::testDataDir().isEmpty())
        QSKIP("no test pictures (LUMIVUE_TESTDATA)");
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    compareBothWays(file.readAll());
}

void TestPngFormat::damagedStreamsFailOrReadAsLibpng_data()
{
    QTest::addColumn<QByteArray>("png");
    QTest::addColumn<int>("readable");
    const QList<QPair<const char *, QImage::Format>> kinds = {
        {"rgb8", QImage::Format_RGB32},       {"rgba8", QImage::Format_ARGB32},
        {"grey8", QImage::Format_Grayscale8}, {"grey16", QImage::Format_Grayscale16},
        {"palette", QImage::Format_Indexed8}, {"rgba16", QImage::Format_RGBA64},
    };
    for (const auto &kind : kinds) {
        const QByteArray png = written(picture(kind.second));
        const QByteArray idat = joinedIdat(chunks(png), nullptr);
        // The filtered rows before compression, which the rows below damage and pack again.
        const QByteArray raw = inflated(idat, storedRowsSize(png));
        const auto row = [&](const char *name) -> QTestData & { return QTest::addRow("%s %s", kind.first, name); };
        row("as written") << png << 1;
        row("7-byte IDAT chunks") << withIdat(png, idat, 7) << 1;
        row("one IDAT chunk") << withIdat(png, idat, idat.size()) << 1;
        QByteArray badAdler = idat;
        // The last four bytes of the zlib stream are its Adler-32, so flipping the final bit
        // spoils the checksum and nothing else.
        badAdler[badAdler.size() - 1] = char(badAdler.back() ^ 1);
        row("Adler-32 wrong") << withIdat(png, badAdler) << 0;
        row("Adler-32 missing") << withIdat(png, idat.left(idat.size() - 4)) << 0;
        row("stream cut short") << withIdat(png, idat.left(idat.size() / 2)) << 0;
        row("bytes after the stream") << withIdat(png, idat + QByteArray(40, 'x')) << 1;
        // indexOf finds the first IDAT type, so the file ends halfway through the pixel data.
        row("file cut in the pixel data") << png.left(png.indexOf("IDAT") + idat.size() / 2) << 0;
        QByteArray badCrc = withIdat(png, idat, 100);
        // Past the type (4) and 100 data bytes sits the first CRC byte of the first 100-byte IDAT
        // chunk.
        badCrc[badCrc.indexOf("IDAT") + 4 + 100] = char(badCrc[badCrc.indexOf("IDAT") + 4 + 100] ^ 0x10);
        row("IDAT CRC wrong") << badCrc << 0;
        QByteArray badEnd = png;
        // The file's last byte is the final byte of IEND's CRC.
        badEnd[badEnd.size() - 1] = char(badEnd.back() ^ 1);
        row("IEND CRC wrong") << badEnd << 0;
        QByteArray badFilter = raw;
        // The rows are all the same size, so size / 37 × 5 is the filter byte that starts row 5
        // (920 for rgb8); 7 lies outside filter types 0 to 4.
        badFilter[int(raw.size() / 37 * 5)] = 7;
        row("filter type 7") << withIdat(png, deflated(badFilter)) << 0;
        row("stream longer than the rows") << withIdat(png, deflated(raw + QByteArray(500, '\0'))) << 1;
        row("stream shorter than the rows") << withIdat(png, deflated(raw.left(raw.size() - 3))) << 0;
        QByteArray smallWindow = deflated(raw);
        smallWindow[0] = 0x48;
        // The CMF byte 0x48 declares deflate with a 4 KiB window; the flag byte makes CMF × 256 +
        // FLG a multiple of 31, as zlib requires: 18432 mod 31 is 18, so FLG is 13. The stream was
        // compressed without that limit, so the expected outcome is left open.
        smallWindow[1] = char(31 - (0x48 * 256) % 31);
        row("4 KiB window declared") << withIdat(png, smallWindow) << -1;
        QList<Chunk> between = chunks(withIdat(png, idat, 50));
        // In the re-cut list the last entry is IEND and the one before it the last IDAT, so the
        // text chunk lands between two IDATs.
        between.insert(between.size() - 2, {"tEXt", QByteArray("Comment\0between", 15)});
        row("text between IDATs") << assemble(between) << 0;
        QList<Chunk> turned = chunks(png);
        // Placed just before IEND, after all pixel data: a big-endian TIFF block holding one
        // orientation entry, which the handler can only see after the pixels.
        turned.insert(turned.size() - 1,
                      {"eXIf",
                       QByteArray("MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0"
                                  "\0\0\0\0",
                                  26)});
        row("orientation after the pixel data") << assemble(turned) << 1;
    }
}

// readable: what libpng makes of it (1 read, 0 refused, -1 depends on the
// data), so the table shows the damage is real; the whole-stream way must
// agree with libpng either way.
void TestPngFormat::damagedStreamsFailOrReadAsLibpng()
{
    QFETCH(QByteArray, png);
    QFETCH(int, readable);
    // Rows marked -1 skip the check on libpng's own answer and are only compared between the two
    // ways.
    if (readable >= 0)
        QCOMPARE(int(readPng(png, false).ok), readable);
    // One kind is enough to show the eXIf chunk after the pixels is seen; the others only have to
    // agree.
    if (QTest::currentDataTag() == QByteArray("rgb8 orientation after the pixel data"))
        QCOMPARE(readPng(png, false).transformation, int(QImageIOHandler::TransformationRotate90));
    compareBothWays(png);
}

QTEST_GUILESS_MAIN(TestPngFormat)
#include "test_pngformat.moc"
