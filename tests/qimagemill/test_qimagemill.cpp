/*
 * Unit tests of QImageMill's storage and bookkeeping: the choice between ordinary and big
 * row-block storage, and the row addresses inside the blocks. They also cover null rows outside
 * the image, progress reports and cancelling through the callback, how copies and assignments
 * share pixels and attachments, filling, relabelling formats, and the prev/next links and offsets.
 * Big storage is forced on small pictures with MillTest::toBig or a BigStorage guard. ProgressLog
 * records every percent that reaches the callback and can start refusing after a set number of
 * calls.
 */
#include <QtTest>
#include <cstring>

#include "lvtestfixture.h"
#include "millhelpers.h"
#include "psdlayerdata.h"
#include "qimagemillblocks.h"

namespace {

struct ProgressLog
{
    QList<int> percents;
    int stopAfter = -1;  // calls answered true before answering false

    // Logs each percent and answers true while stopAfter is negative or no more than stopAfter
    // calls were made; with stopAfter 3 the fourth call gets false.
    static bool record(void *userData, int percent, void *)
    {
        auto *log = static_cast<ProgressLog *>(userData);
        log->percents.append(percent);
        return log->stopAfter < 0 || log->percents.size() <= log->stopAfter;
    }
};

// The first count bytes of row y, so rows compare without their padding in either storage.
QByteArray rowBytes(const QImageMill &image, int y, int count)
{
    return QByteArray(reinterpret_cast<const char *>(image.scanLineEx(y)), count);
}

} // namespace

class TestQImageMill : public QObject
{
    Q_OBJECT

private slots:
    void createChoosesStorage_data();
    void createChoosesStorage();
    void bigImageBlocks();
    void allocBufferSizesBlocks();
    void rowsOutOfRangeAreNull_data();
    void rowsOutOfRangeAreNull();
    void progressArithmetic();
    void pluginRowsReportProgressAndCancel();
    void plainAssignmentLeavesSharedBigImage();
    void copiesShareStoreAndAttachments();
    void fillPaths_data();
    void fillPaths();
    void createImageFollowsStorage();
    void linksAndOffsets();
    void getQimageMillChecksType();
    void setFormatRelabels();
    void detachedRowBase();
};

void TestQImageMill::createChoosesStorage_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<bool>("big");
    QTest::newRow("4096x4096 ordinary") << 4096 << 4096 << QImage::Format_Grayscale8 << false;
    QTest::newRow("4097x4096 ordinary first") << 4097 << 4096 << QImage::Format_Grayscale8 << false;
    QTest::newRow("32768x32768 always big") << 32768 << 32768 << QImage::Format_Grayscale8 << true;
}

void TestQImageMill::createChoosesStorage()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QImage::Format, format);
    QFETCH(bool, big);
    QImageMill image;
    QVERIFY(QImageMill::create(image, width, height, format));
    QCOMPARE(image.size(), QSize(width, height));
    QCOMPARE(image.format(), format);
    QCOMPARE(image.isBigImage(), big);
    // The last row is writable in either storage.
    memset(image.scanLineEx(height - 1), 0x5a, size_t(width));
    QCOMPARE(image.scanLineEx(height - 1)[width - 1], uchar(0x5a));

    QImageMill none;
    // Zero or negative sizes fail and leave the target null.
    QVERIFY(!QImageMill::create(none, 0, 10, format));
    QVERIFY(none.isNull());
    QVERIFY(!QImageMill::create(none, -100, -100, format));
}

void TestQImageMill::bigImageBlocks()
{
    QImageMill image;
    // Big without any guard, like the 32768 x 32768 row of createChoosesStorage.
    QVERIFY(QImageMill::create(image, 40000, 30000, QImage::Format_ARGB32));
    QVERIFY(image.isBigImage());
    // 40000 pixels × 4 bytes, with no padding.
    QCOMPARE(image.bytesPerLine(), 160000);
    const QImageMillBlocks *blocks = QImageMillPrivate::blocks(image);
    QCOMPARE(blocks->blockCount, 1144);
    // Row y lives in block y / 27, at row y % 27 of that block, with rows 160000 bytes apart; row
    // 29999 = 1111 × 27 + 2 is therefore two rows into block 1111.
    QCOMPARE(blocks->rowsPerBlock, 27);
    QCOMPARE(image.scanLineEx(0), blocks->blocks[0]);
    QCOMPARE(image.scanLineEx(26), blocks->blocks[0] + 26 * 160000);
    QCOMPARE(image.scanLineEx(27), blocks->blocks[1]);
    QCOMPARE(image.scanLineEx(29999), blocks->blocks[1111] + 2 * 160000);
}

void TestQImageMill::allocBufferSizesBlocks()
{
    QImageMill image(QImage(250, 100, QImage::Format_ARGB32));
    // The offsets below show a 1000-byte row stride over 100 rows in blocks of 13: 100 rows need 8
    // blocks, and row 99 = 7 × 13 + 8.
    QVERIFY(image.alloc_buffer(1000, 100));
    // It turns big even though it started as an ordinary 250 x 100 image.
    QVERIFY(image.isBigImage());
    const QImageMillBlocks *blocks = QImageMillPrivate::blocks(image);
    QCOMPARE(blocks->blockCount, 8);
    QCOMPARE(blocks->rowsPerBlock, 13);
    QCOMPARE(image.scanLineEx(13), blocks->blocks[1]);
    QCOMPARE(image.scanLineEx(99), blocks->blocks[7] + 8 * 1000);
}

void TestQImageMill::rowsOutOfRangeAreNull_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("ordinary") << "ordinary";
    QTest::newRow("big") << "big";
    QTest::newRow("detached") << "detached";
    QTest::newRow("null") << "null";
}

void TestQImageMill::rowsOutOfRangeAreNull()
{
    QFETCH(QString, kind);
    // Each kind runs the same checks; "null" leaves the image default-constructed, with height 0.
    QImageMill image;
    if (kind == "big")
        image = MillTest::toBig(LvTest::makeImage(16, 12));
    else if (kind != "null")
        image = QImageMill(LvTest::makeImage(16, 12));
    if (kind == "detached")
        image.beginDetach();
    const QImageMill &constImage = image;
    const int h = image.height();
    // Rows -1 and height are the first indexes outside on each side; each accessor checked here,
    // mutable or const, member or free function, must return null for them.
    QVERIFY(!image.scanLine(-1));
    QVERIFY(!image.scanLine(h));
    QVERIFY(!image.scanLineEx(-1));
    QVERIFY(!image.scanLineEx(h));
    QVERIFY(!constImage.scanLine(-1));
    QVERIFY(!constImage.scanLineEx(h));
    QVERIFY(!image_scanLine(&image, &image, h));
    QVERIFY(!image_constScanLine(&image, &image, -1));
    if (kind != "null") {
        QVERIFY(image.scanLineEx(h - 1));
        QCOMPARE(image.scanLine(3), constImage.scanLineEx(3));
    }
    QImage plainImage = image.toImage();
    // The plain fallback, with nullptr in place of the mill, is checked only for an ordinary,
    // non-null image.
    if (!image.isBigImage() && !image.isNull()) {
        QVERIFY(!image_scanLine(nullptr, &plainImage, h));
        QVERIFY(!image_constScanLine(nullptr, &plainImage, -1));
        QVERIFY(image_constScanLine(nullptr, &plainImage, 0));
    }
    image.endDetach();
}

void TestQImageMill::progressArithmetic()
{
    // Height 100, so a row number passed to set_progress equals its percent.
    QImageMill image(QImage(10, 100, QImage::Format_Grayscale8));
    ProgressLog log;
    QVERIFY(image.set_progress(50));  // no callback: nothing reported
    image.setCallback(&ProgressLog::record, &log, 0, 1.0);
    QVERIFY(image.set_progress(50));
    // The reported value is base + percent × factor: 50 + 50 × 0.5 = 75, and 50 + 100 × 0.5 = 100.
    image.setCallback(&ProgressLog::record, &log, 50, 0.5);
    QVERIFY(image.set_progress(50));
    QVERIFY(image.set_progress(100));
    image.setCallback(&ProgressLog::record, &log, 0, 0.5);
    QVERIFY(image.set_progress(33));  // 16.5, truncated
    image.setCallback(&ProgressLog::record, nullptr, 0, 1.0);
    QVERIFY(image.set_progress(50));  // no user data: nothing reported
    QCOMPARE(log.percents, QList<int>({50, 75, 100, 16}));

    QImageMill other;
    log.percents.clear();
    image.setCallback(&ProgressLog::record, &log, 10, 0.5);
    // Copying onto an empty image is accepted and reports nothing.
    other.copyCallback(image);
    QImageMill sized(QImage(1, 20, QImage::Format_Grayscale8));
    sized.copyCallback(image);
    // The copy uses base 10 and factor 0.5 but takes the percent from its own height: row 10 of 20
    // is 50 %, and 10 + 50 × 0.5 = 35.
    QVERIFY(sized.set_progress(10));
    QCOMPARE(log.percents, QList<int>({35}));
}

void TestQImageMill::pluginRowsReportProgressAndCancel()
{
    // Height 10: forward row accessors report (row + 1) × 10 %, so row 0 gives 10, and
    // image_progress(n) reports n × 10 %.
    QImageMill image(QImage(4, 10, QImage::Format_Grayscale8));
    ProgressLog log;
    log.stopAfter = 3;
    image.setCallback(&ProgressLog::record, &log);
    QImage *asPlain = &image;
    QVERIFY(image_scanLine(&image, asPlain, 0));
    QVERIFY(image_scanLine_reverse(&image, asPlain, 9));  // bottom-up: 10 - 9 rows = 10 %
    QVERIFY(image_progress(&image, 5));
    // A refused report makes the accessor return null. The reverse const accessor below is also
    // refused after logging its 80 % (10 − 2 rows).
    QVERIFY(!image_scanLine(&image, asPlain, 5));  // the fourth report is refused
    QVERIFY(!image_constScanLine_reverse(&image, asPlain, 2));
    QCOMPARE(log.percents, QList<int>({10, 10, 50, 60, 80}));
    // With no image there is nothing to report, and image_progress still answers true.
    QVERIFY(image_progress(nullptr, 7));
}

void TestQImageMill::plainAssignmentLeavesSharedBigImage()
{
    const QImage source = LvTest::makeImage(37, 29);
    QImageMill a = MillTest::toBig(source);
    QImageMill copy = a;
    QVERIFY(copy.isBigImage());
    // Assigning a plain QImage gives a new ordinary storage; copy keeps the rows it shared.
    a = QImage(5, 5, QImage::Format_RGB32);
    QVERIFY(!a.isBigImage());
    QCOMPARE(a.size(), QSize(5, 5));
    QVERIFY(copy.isBigImage());
    QVERIFY(MillTest::samePixels(copy, QImageMill(source)));

    // A QImageMill built from a big image's header is never big.
    QImageMill header(copy.toImage());
    QVERIFY(!header.isBigImage());

    // Assigning an ordinary QImageMill also ends the big storage, and
    // self-assignment keeps the rows.
    QImageMill b = copy;
    b = b;
    QVERIFY(b.isBigImage());
    QVERIFY(MillTest::samePixels(b, QImageMill(source)));
    b = QImageMill(source);
    QVERIFY(!b.isBigImage());
    QVERIFY(copy.isBigImage());
}

void TestQImageMill::copiesShareStoreAndAttachments()
{
    QImageMill a = MillTest::toBig(LvTest::makeImage(20, 20));
    auto *layer = new PsdLayerData;
    layer->layerName = QStringLiteral("Background");
    layer->textPairs.append(new PsdTextPair{QStringLiteral("k"), QStringLiteral("v")});
    layer->effects.reset(new PsdLayerEffects);
    layer->effects->effects[3].reset(new PsdEffectRecord{QByteArray("glow")});
    a.setPsdLayerData(layer);
    a.setPsdLayerData(layer);  // the same record: kept, not released
    a.setOrgFileCmyk(true);
    QList<PsdGroupData> groups{PsdGroupData{}};
    groups[0].name = QStringLiteral("group");
    a.setLayerGroup(groups);

    // Copy construction shares the layer record pointer, the block table and the layer groups.
    QImageMill copy(a);
    QCOMPARE(copy.getPsdLayerData(), layer);
    QCOMPARE(QImageMillPrivate::blocks(copy), QImageMillPrivate::blocks(a));
    QCOMPARE(copy.getLayerGroup().size(), 1);
    QCOMPARE(copy.getLayerGroup().at(0).name, QStringLiteral("group"));
    // Big rows are not copied on write: a write through the copy shows in a.
    copy.scanLineEx(7)[3] = 0x42;
    QCOMPARE(a.scanLineEx(7)[3], uchar(0x42));

    // Assignment from another image takes its pixels and CMYK origin but no layer data.
    QImageMill target;
    target = a;
    QVERIFY(target.isBigImage());
    QVERIFY(target.isOrgFileCmyk());
    QVERIFY(!target.getPsdLayerData());
    QVERIFY(target.getLayerGroup().isEmpty());
}

void TestQImageMill::fillPaths_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<uint>("pixel");
    QTest::addColumn<QByteArray>("expected");  // bytes of each pixel
    // The expected bytes are the pixel value's bytes, low byte first, cut to the pixel size:
    // Grayscale8 keeps 0x78, Grayscale16 keeps 0x1234, and RGB888 keeps 30 20 10 and drops the top
    // byte.
    QTest::newRow("rgb888 equal bytes") << QImage::Format_RGB888 << 0x80808080u << QByteArray("\x80\x80\x80", 3);
    QTest::newRow("rgb888 row path") << QImage::Format_RGB888 << 0xFF102030u << QByteArray("\x30\x20\x10", 3);
    QTest::newRow("argb32") << QImage::Format_ARGB32 << 0xFF102030u << QByteArray("\x30\x20\x10\xFF", 4);
    QTest::newRow("grayscale8 low byte") << QImage::Format_Grayscale8 << 0x12345678u << QByteArray("\x78", 1);
    QTest::newRow("grayscale16") << QImage::Format_Grayscale16 << 0x00001234u << QByteArray("\x34\x12", 2);
    // RGBA64 takes the 32-bit value into its low four bytes and zeros the rest, while 0xFFFFFFFF
    // gives all eight bytes 0xFF.
    QTest::newRow("rgba64 upper bytes zero") << QImage::Format_RGBA64 << 0x11223344u
                                             << QByteArray("\x44\x33\x22\x11\0\0\0\0", 8);
    QTest::newRow("rgba64 white") << QImage::Format_RGBA64 << 0xFFFFFFFFu << QByteArray(8, '\xFF');
    // 13 Mono pixels take 2 bytes, and the check also covers the three padding bits of the second
    // byte, which are expected set.
    QTest::newRow("mono set") << QImage::Format_Mono << 0xFFFFFFFFu << QByteArray(1, '\xFF');
}

void TestQImageMill::fillPaths()
{
    QFETCH(QImage::Format, format);
    QFETCH(uint, pixel);
    QFETCH(QByteArray, expected);
    const int width = 13;
    const int height = 9;
    QImageMill ordinary(QImage(width, height, format));
    QImageMill big = MillTest::toBig(QImage(width, height, format));
    ordinary.fill(pixel);
    big.fill(pixel);
    // Bytes holding the 13 pixels, rounded up: 13 × 24 bits gives 39 bytes for RGB888, and 13 × 1
    // bit gives 2 bytes for Mono.
    const int count = (width * ordinary.depth() + 7) / 8;
    QByteArray row;
    // The expected pixel bytes are repeated, then cut to count.
    while (row.size() < count)
        row += expected;
    row.truncate(count);
    for (int y = 0; y < height; ++y) {
        QCOMPARE(rowBytes(ordinary, y, count), row);
        QCOMPARE(rowBytes(big, y, count), row);
    }
    QImageMill colour(QImage(3, 2, QImage::Format_ARGB32));
    // A QColor fills ARGB32 opaque, so 0xFF follows blue, green and red.
    colour.fill(QColor(0x10, 0x20, 0x30));
    QCOMPARE(rowBytes(colour, 1, 4), QByteArray("\x30\x20\x10\xFF", 4));
    colour.fill(Qt::red);
    QCOMPARE(colour.pixel(2, 1), qRgb(255, 0, 0));
}

void TestQImageMill::createImageFollowsStorage()
{
    QImageMill big = MillTest::toBig(LvTest::makeImage(30, 20));
    QImageMill filled;
    {
        BigStorage storage;
        // createImage returns a same-size image filled with the value. Made while the guard lives,
        // it is big and stays big after the guard ends.
        filled = big.createImage(0xFF0000FFu);
    }
    QVERIFY(filled.isBigImage());
    QCOMPARE(filled.size(), big.size());
    QCOMPARE(reinterpret_cast<const quint32 *>(filled.scanLineEx(19))[29], 0xFF0000FFu);
    // Without a guard, the result from an ordinary source is ordinary.
    QImageMill ordinary = QImageMill(LvTest::makeImage(30, 20)).createImage(0u);
    QVERIFY(!ordinary.isBigImage());
    QCOMPARE(ordinary.pixel(29, 19), 0u);
}

void TestQImageMill::linksAndOffsets()
{
    QImageMill a;
    QImageMill b;
    // A null next link is accepted and reads back as none.
    a.setNextImage(nullptr);
    QVERIFY(!a.getNextImage());
    // Links are two-way: setting a's next sets b's previous, and c.setPrevImage(&b) sets b's next.
    a.setNextImage(&b);
    QCOMPARE(a.getNextImage(), &b);
    QCOMPARE(b.getPrevImage(), &a);
    QImageMill c;
    c.setPrevImage(&b);
    QCOMPARE(b.getNextImage(), &c);
    // A null previous leaves b's existing link to a in place.
    b.setPrevImage(nullptr);
    QCOMPARE(b.getPrevImage(), &a);
    a.setOffset(-3, 7);
    QCOMPARE(a.getOffsetX(), -3);
    QCOMPARE(a.getOffsetY(), 7);
}

void TestQImageMill::getQimageMillChecksType()
{
    QImageMill mill(QImage(2, 2, QImage::Format_RGB32));
    QImage plainImage(2, 2, QImage::Format_RGB32);
    // Returns the object only when the QImage pointer really is a QImageMill; a plain QImage or
    // nullptr gives null.
    QCOMPARE(QImageMill::getQimageMill(&mill), &mill);
    QVERIFY(!QImageMill::getQimageMill(&plainImage));
    QVERIFY(!QImageMill::getQimageMill(nullptr));
}

void TestQImageMill::setFormatRelabels()
{
    QImageMill big = MillTest::toBig(LvTest::makeImage(8, 8));
    // Row 5's bytes before relabelling must stay the same after it, in both storages.
    const QByteArray before = rowBytes(big, 5, 32);
    big.setFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(big.format(), QImage::Format_ARGB32_Premultiplied);
    QVERIFY(big.isBigImage());
    QCOMPARE(rowBytes(big, 5, 32), before);

    // Built from the same picture as big, so its row 5 must equal before as well.
    QImageMill ordinary(LvTest::makeImage(8, 8));
    ordinary.setFormat(QImage::Format_RGB32);
    QCOMPARE(ordinary.format(), QImage::Format_RGB32);
    QCOMPARE(rowBytes(ordinary, 5, 32), before);
}

void TestQImageMill::detachedRowBase()
{
    const QImage source = LvTest::makeImage(8, 8);
    // copy() gives the image a buffer of its own.
    QImageMill image(source.copy());
    image.beginDetach();
    image.scanLineEx(2)[0] = 0x11;  // written in place, no copy-on-write
    image.endDetach();
    QCOMPARE(image.constScanLine(2)[0], uchar(0x11));
    QImageMill shared(source);
    // other shares source's pixels with shared, so a write through other must copy them first.
    QImageMill other = shared;
    other.scanLineEx(2)[0] = 0x22;  // ordinary access detaches a shared image
    QCOMPARE(shared.constScanLine(2)[0], source.constScanLine(2)[0]);
}

QTEST_GUILESS_MAIN(TestQImageMill)
#include "test_qimagemill.moc"
