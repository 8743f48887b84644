#include <QtTest>

#include "cprintlayout.h"
#include "cprintservice.h"

// The print layout: the page's cases worked out by hand, and a table over
// every position mode and alignment.
class TestPrintLayout : public QObject
{
    Q_OBJECT

private slots:
    void wideAutoFitCentresVertically();
    void trueSizeKeepsAlignedPartOfLargePicture();
    void copiesByPrinterOrByPages_data();
    void copiesByPrinterOrByPages();
    void previewFitsLimit_data();
    void previewFitsLimit();
    void modesAndAlignments_data();
    void modesAndAlignments();
    void freeScaleMultipliesWholePixels();
    void emptyPictureOrPagePlacesNothing();
    void alignmentOutsideGridIsCentre();
    void pagePreviewSourceIsInUnscaledPicture();
};

void TestPrintLayout::wideAutoFitCentresVertically()
{
    // A4 portrait at 72 dpi.
    const CPrintLayout::Placement placed = CPrintLayout::place(QSize(595, 842), QSize(2000, 1000), "autoFit", 4);
    QCOMPARE(placed.target, QRect(0, 272, 595, 297));
    QCOMPARE(placed.source, QRect(0, 0, 2000, 1000));
}

void TestPrintLayout::trueSizeKeepsAlignedPartOfLargePicture()
{
    // Right bottom: the picture's bottom-right corner, the part that fits,
    // fills the page from its corner.
    const CPrintLayout::Placement placed = CPrintLayout::place(QSize(595, 842), QSize(2000, 1000), "trueSize", 8);
    QCOMPARE(placed.target, QRect(0, 0, 595, 842));
    QCOMPARE(placed.source, QRect(2000 - 595, 1000 - 842, 595, 842));
}

void TestPrintLayout::copiesByPrinterOrByPages_data()
{
    QTest::addColumn<int>("copies");
    QTest::addColumn<bool>("printerMakesCopies");
    QTest::addColumn<int>("pages");
    QTest::newRow("4, printer makes them") << 4 << true << 1;
    QTest::newRow("4, drawn") << 4 << false << 4;
    QTest::newRow("1, drawn") << 1 << false << 1;
    QTest::newRow("0 is one") << 0 << false << 1;
}

void TestPrintLayout::copiesByPrinterOrByPages()
{
    QFETCH(int, copies);
    QFETCH(bool, printerMakesCopies);
    QFETCH(int, pages);
    QCOMPARE(CPrintLayout::pagesToDraw(copies, printerMakesCopies), pages);
}

void TestPrintLayout::previewFitsLimit_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("preview");
    QTest::addColumn<double>("scale");
    QTest::newRow("4000x3000") << QSize(4000, 3000) << QSize(595, 446) << 0.14875;
    QTest::newRow("tall") << QSize(1000, 4210) << QSize(200, 842) << 0.2;
    QTest::newRow("fits") << QSize(595, 842) << QSize(595, 842) << 1.0;
    QTest::newRow("small") << QSize(30, 20) << QSize(30, 20) << 1.0;
    QTest::newRow("one row stays one row") << QSize(100000, 1) << QSize(595, 1) << 0.00595;
}

void TestPrintLayout::previewFitsLimit()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, preview);
    QFETCH(double, scale);
    double actual = -1;
    QCOMPARE(CPrintLayout::previewSize(picture, QSize(595, 842), &actual), preview);
    QCOMPARE(actual, scale);
}

// Page 600 x 800 and a wide picture of 1200 x 300 (a tall 300 x 1200 for
// autoFit's other branch). Each mode gives the target and source sizes and,
// worked out by hand, the room left across and down the page (target) and the
// part of the picture left out (source): the alignment grid's columns and rows
// sit at none, half and all of it.
void TestPrintLayout::modesAndAlignments_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("align");
    QTest::addColumn<QRect>("target");
    QTest::addColumn<QRect>("source");

    struct Case
    {
        const char *name;
        const char *mode;
        QSize picture;
        QSize target;
        QSize source;
        QSize targetRoom;
        QSize sourceLeftOut;
    };
    const Case cases[] = {
        // cut to the page's width: the columns choose the part of the picture
        {"trueSize", "trueSize", {1200, 300}, {600, 300}, {600, 300}, {0, 500}, {600, 0}},
        {"autoFit wide", "autoFit", {1200, 300}, {600, 150}, {1200, 300}, {0, 650}, {0, 0}},
        {"autoFit tall", "autoFit", {300, 1200}, {200, 800}, {300, 1200}, {400, 0}, {0, 0}},
        {"widthFit", "widthFit", {1200, 300}, {600, 150}, {1200, 300}, {0, 650}, {0, 0}},
        // 3200 wide at the page's height: only 225 of the 1200 columns fit
        {"heightFit", "heightFit", {1200, 300}, {600, 800}, {225, 300}, {0, 0}, {975, 0}},
        // 2400 tall at the page's width: only 400 of the 1200 rows fit
        {"widthFit tall", "widthFit", {300, 1200}, {600, 800}, {300, 400}, {0, 0}, {0, 800}},
        {"fillPage", "fillPage", {1200, 300}, {600, 800}, {1200, 300}, {0, 0}, {0, 0}},
        // already scaled by a quarter
        {"freeScale", "freeScale", {300, 75}, {300, 75}, {300, 75}, {300, 725}, {0, 0}},
        {"unknown is autoFit", "stretchy", {1200, 300}, {600, 150}, {1200, 300}, {0, 650}, {0, 0}},
    };
    // None, half (rounded down) and all of the room.
    const auto at = [](const QSize &room, int column, int row) {
        return QPoint(room.width() * column / 2, room.height() * row / 2);
    };
    for (const Case &c : cases) {
        for (int align = 0; align < 9; ++align) {
            const int column = align % 3;
            const int row = align / 3;
            QTest::addRow("%s, align %d", c.name, align)
                << QString(c.mode) << c.picture << align << QRect(at(c.targetRoom, column, row), c.target)
                << QRect(at(c.sourceLeftOut, column, row), c.source);
        }
    }
}

void TestPrintLayout::modesAndAlignments()
{
    QFETCH(QString, mode);
    QFETCH(QSize, picture);
    QFETCH(int, align);
    QFETCH(QRect, target);
    QFETCH(QRect, source);
    const CPrintLayout::Placement placed = CPrintLayout::place(QSize(600, 800), picture, mode, align);
    QCOMPARE(placed.target, target);
    QCOMPARE(placed.source, source);
    QVERIFY(QRect(0, 0, 600, 800).contains(placed.target));
    QVERIFY(QRect(QPoint(0, 0), picture).contains(placed.source));
}

void TestPrintLayout::freeScaleMultipliesWholePixels()
{
    QCOMPARE(CPrintLayout::scaledPicture(QSize(1200, 300), "freeScale", 0.25), QSize(300, 75));
    QCOMPARE(CPrintLayout::scaledPicture(QSize(999, 333), "freeScale", 1.5), QSize(1498, 499));
    QCOMPARE(CPrintLayout::scaledPicture(QSize(10, 10), "freeScale", 0.0), QSize(1, 1));
    QCOMPARE(CPrintLayout::scaledPicture(QSize(1200, 300), "autoFit", 0.25), QSize(1200, 300));
}

void TestPrintLayout::emptyPictureOrPagePlacesNothing()
{
    for (const char *mode : {"trueSize", "autoFit", "widthFit", "heightFit", "fillPage", "freeScale"}) {
        QVERIFY(CPrintLayout::place(QSize(595, 842), QSize(), mode, 4).target.isEmpty());
        QVERIFY(CPrintLayout::place(QSize(), QSize(100, 100), mode, 4).source.isEmpty());
    }
}

void TestPrintLayout::alignmentOutsideGridIsCentre()
{
    const CPrintLayout::Placement centre = CPrintLayout::place(QSize(600, 800), QSize(100, 100), "trueSize", 4);
    QCOMPARE(centre.target, QRect(250, 350, 100, 100));
    QCOMPARE(CPrintLayout::place(QSize(600, 800), QSize(100, 100), "trueSize", 9).target, centre.target);
    QCOMPARE(CPrintLayout::place(QSize(600, 800), QSize(100, 100), "trueSize", -1).target, centre.target);
}

void TestPrintLayout::pagePreviewSourceIsInUnscaledPicture()
{
    // Free scale 2 of 1000 x 500: the 2000-wide picture is cut to the page's
    // 595 columns, which are 297.5 columns of the picture the page shows.
    const QVariantMap placed = CPrintService::placement(
        {{"positionMode", "freeScale"}, {"freeScale", 2.0}, {"alignIndex", 2}}, QSize(595, 842), QSize(1000, 500));
    QCOMPARE(placed.value("target").toRectF(), QRectF(0, 0, 595, 842));
    QCOMPARE(placed.value("source").toRectF(), QRectF(702.5, 0, 297.5, 421));
}

QTEST_GUILESS_MAIN(TestPrintLayout)
#include "test_printlayout.moc"
