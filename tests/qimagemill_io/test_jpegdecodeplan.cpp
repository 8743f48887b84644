/*
 * Checks the settings LvJpegDecodePlan derives from a picture size, a clip rectangle and a scaled
 * size, without decoding any file. Each slot ending in _data fills a table whose rows QtTest runs
 * through the slot of the same name, which fetches the columns by name. plan() checks the clipped
 * rectangle, the size handed back, the DCT scale numerator in eighths, the whole-picture flag and
 * the clip mapped into libjpeg's output. cropColumns() checks a column span widened by a margin
 * and cut at the output's edges. bytesNeeded() checks the byte estimate for a read.
 */
#include <QtTest>

#include "lvjpegdecodeplan.h"

// The reader's clip and scaled size as decoder settings, for pictures that
// need not exist: which DCT scale, which region of the scaled output, which
// columns to crop and how much memory the read takes.
class TestJpegDecodePlan : public QObject
{
    Q_OBJECT

private slots:
    void plan_data();
    void plan();
    void cropColumns_data();
    void cropColumns();
    void bytesNeeded_data();
    void bytesNeeded();
};

// The numerator is the smallest number of eighths whose output still covers the wanted size and
// puts the clip's edges on whole scaled pixels; 8 means no DCT scaling.
void TestJpegDecodePlan::plan_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QRect>("clipRect");
    QTest::addColumn<QSize>("scaledSize");
    QTest::addColumn<QRect>("clip");
    QTest::addColumn<QSize>("wanted");
    QTest::addColumn<int>("numerator");
    QTest::addColumn<bool>("whole");
    // The output size libjpeg gives at that scale, and the clip in it.
    QTest::addColumn<QSize>("output");
    QTest::addColumn<QRect>("region");

    const QSize picture(4000, 3000);
    const QRect all(0, 0, 4000, 3000);
    // A null clip and a null scaled size give the whole picture at full size.
    QTest::newRow("no options") << picture << QRect() << QSize() << all << picture << 8 << true << picture << all;
    QTest::newRow("empty clip clips nothing")
        << picture << QRect(10, 10, 0, 0) << QSize() << all << picture << 8 << true << picture << all;
    // The clip is cut to the picture: 3900 + 400 ends past 4000, leaving 100 x 100.
    QTest::newRow("clip past the edge is cut") << picture << QRect(3900, 2900, 400, 400) << QSize()
                                               << QRect(3900, 2900, 100, 100) << QSize(100, 100) << 8 << false
                                               << picture << QRect(3900, 2900, 100, 100);
    // A clip entirely outside the picture gives an empty plan, so plan() stops after the isEmpty
    // check and the remaining columns are never read.
    QTest::newRow("clip missing the picture")
        << picture << QRect(5000, 0, 10, 10) << QSize() << QRect() << QSize() << 8 << false << QSize() << QRect();
    // 4000 * 1 / 8 = 500 and 3000 / 8 = 375, so one eighth gives exactly the wanted size.
    QTest::newRow("eighth-size thumbnail")
        << picture << QRect() << QSize(500, 375) << all << QSize(500, 375) << 1 << false << QSize(500, 375)
        << QRect(0, 0, 500, 375);
    // Seven eighths would give 3500 x 2625, below 3999 x 2999, so only 8/8 covers it.
    QTest::newRow("a little smaller stays full size")
        << picture << QRect() << QSize(3999, 2999) << all << QSize(3999, 2999) << 8 << false << picture << all;
    // Two eighths give 1000, one short of 1001 in width, so three eighths (1500 x 1125) are needed
    // even though 750 rows would cover the height.
    QTest::newRow("scale covers the wanted size")
        << picture << QRect() << QSize(1001, 700) << all << QSize(1001, 700) << 3 << false << QSize(1500, 1125)
        << QRect(0, 0, 1500, 1125);
    // At 1/8 the clip maps to 800 / 8 = 100, 400 / 8 = 50 and 1600 x 1200 / 8 = 200 x 150, all
    // whole pixels.
    QTest::newRow("clip edge on whole scaled pixels")
        << picture << QRect(800, 400, 1600, 1200) << QSize(200, 150) << QRect(800, 400, 1600, 1200)
        << QSize(200, 150) << 1 << false << QSize(500, 375) << QRect(100, 50, 200, 150);
    // 804 / 8 is no whole pixel, 804 * 2 / 8 is.
    QTest::newRow("odd clip edge raises the scale")
        << picture << QRect(804, 400, 1600, 1200) << QSize(200, 150) << QRect(804, 400, 1600, 1200)
        << QSize(200, 150) << 2 << false << QSize(1000, 750) << QRect(201, 100, 400, 300);
    // A clip edge at 1 is fractional at every scale below 8/8 (1 * n / 8), so the read stays at
    // full size.
    QTest::newRow("clip to the edge of an odd size")
        << QSize(1001, 601) << QRect(1, 1, 1000, 600) << QSize(125, 75) << QRect(1, 1, 1000, 600) << QSize(125, 75)
        << 8 << false << QSize(1001, 601) << QRect(1, 1, 1000, 600);
    // 1001 / 8 and 601 / 8 are fractional, and the output here is 126 x 76 (the fractions rounded
    // up), so the whole picture maps onto all of it.
    QTest::newRow("scaled edge of an odd size")
        << QSize(1001, 601) << QRect(0, 0, 1001, 601) << QSize(126, 76) << QRect(0, 0, 1001, 601) << QSize(126, 76)
        << 1 << false << QSize(126, 76) << QRect(0, 0, 126, 76);
}

void TestJpegDecodePlan::plan()
{
    QFETCH(QSize, picture);
    QFETCH(QRect, clipRect);
    QFETCH(QSize, scaledSize);
    QFETCH(QRect, clip);
    QFETCH(QSize, wanted);
    QFETCH(int, numerator);
    QFETCH(bool, whole);
    QFETCH(QSize, output);
    QFETCH(QRect, region);

    const LvJpegDecodePlan plan(picture, clipRect, scaledSize);
    QCOMPARE(plan.isEmpty(), clip.isEmpty());
    if (plan.isEmpty())
        return;
    QCOMPARE(plan.clip(), clip);
    QCOMPARE(plan.wanted(), wanted);
    // The plan counts as scaled only when the size handed back differs from the clip's size.
    QCOMPARE(plan.isScaled(), wanted != clip.size());
    QCOMPARE(plan.scaleNumerator(), numerator);
    QCOMPARE(plan.isWholePicture(), whole);
    // region() takes the output size libjpeg reports and places the clip in that output's
    // coordinates.
    QCOMPARE(plan.region(output), region);
    // The decoded region is never smaller than what is handed back.
    QVERIFY(region.width() >= wanted.width() && region.height() >= wanted.height());
}

void TestJpegDecodePlan::cropColumns_data()
{
    QTest::addColumn<QRect>("region");
    QTest::addColumn<int>("outputWidth");
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("width");

    // The row's height plays no part; only columns are widened.
    QTest::newRow("whole width") << QRect(0, 0, 4000, 10) << 4000 << 16 << 0 << 4000;
    // 100 - 16 = 84 on the left and 200 + 2 * 16 = 232 wide.
    QTest::newRow("margin either side") << QRect(100, 0, 200, 10) << 4000 << 16 << 84 << 232;
    // 5 - 16 is cut to 0, and the right edge 5 + 200 + 16 = 221 gives a width of 221.
    QTest::newRow("margin cut at the left edge") << QRect(5, 0, 200, 10) << 4000 << 16 << 0 << 221;
    // 3900 - 8 = 3892 on the left; the right edge 4008 is cut to 4000, leaving 108.
    QTest::newRow("margin cut at the right edge") << QRect(3900, 0, 100, 10) << 4000 << 8 << 3892 << 108;
}

void TestJpegDecodePlan::cropColumns()
{
    QFETCH(QRect, region);
    QFETCH(int, outputWidth);
    QFETCH(int, margin);
    QFETCH(int, left);
    QFETCH(int, width);

    const LvJpegDecodePlan::Columns columns = LvJpegDecodePlan::cropColumns(region, outputWidth, margin);
    QCOMPARE(columns.left, left);
    QCOMPARE(columns.width, width);
}

// The estimate is 4 bytes per output pixel, plus, for files with several scans, 2 bytes per
// component for every pixel of the full-size picture.
void TestJpegDecodePlan::bytesNeeded_data()
{
    QTest::addColumn<QSize>("scaledSize");
    QTest::addColumn<QSize>("output");
    QTest::addColumn<bool>("multipleScans");
    QTest::addColumn<qint64>("bytes");

    // 6000 x 4000, three components.
    QTest::newRow("baseline") << QSize() << QSize(6000, 4000) << false << qint64(6000) * 4000 * 4;
    QTest::newRow("progressive keeps coefficients")
        << QSize() << QSize(6000, 4000) << true << qint64(6000) * 4000 * 4 + qint64(6000) * 4000 * 3 * 2;
    QTest::newRow("baseline thumbnail") << QSize(750, 500) << QSize(750, 500) << false << qint64(750) * 500 * 4;
    // A reduced output shrinks only the pixel part; the coefficient part stays at the full 6000 x
    // 4000.
    QTest::newRow("progressive thumbnail still keeps all coefficients")
        << QSize(750, 500) << QSize(750, 500) << true << qint64(750) * 500 * 4 + qint64(6000) * 4000 * 3 * 2;
}

void TestJpegDecodePlan::bytesNeeded()
{
    QFETCH(QSize, scaledSize);
    QFETCH(QSize, output);
    QFETCH(bool, multipleScans);
    QFETCH(qint64, bytes);

    const LvJpegDecodePlan plan(QSize(6000, 4000), QRect(), scaledSize);
    // Three components, as in a colour file; the region is the whole output because the plan has
    // no clip.
    QCOMPARE(plan.bytesNeeded(plan.region(output), 3, multipleScans), bytes);
}

QTEST_GUILESS_MAIN(TestJpegDecodePlan)
#include "test_jpegdecodeplan.moc"
