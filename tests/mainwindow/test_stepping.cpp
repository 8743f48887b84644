/*
 * Checks the pure functions that move the keyboard choice through the local picture grid and the
 * online album grid. Each data row gives a count, a start index, a step, a direction and the
 * expected index. Step 1 moves to the neighbour; a step of 3 moves by one grid row, wrapping to
 * the other end in the same column.
 */
#include <QtTest>

#include "mainwindow/conlinestepping.h"
#include "mainwindow/cphotostepping.h"

class TestStepping : public QObject
{
    Q_OBJECT

private slots:
    void photoList_data();
    void photoList();
    void onlineAlbum_data();
    void onlineAlbum();
};

void TestStepping::photoList_data()
{
    // count = rows including the open-file tile at row 0.
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<int>("expected");
    // The local grid has three columns with the tile at index 0, so count 9 gives rows 0–2, 3–5
    // and 6–8. Stepping by 1 skips the tile when wrapping: 8 goes to 1.
    QTest::newRow("next") << 9 << 2 << 1 << true << 3;
    QTest::newRow("last wraps to first") << 9 << 8 << 1 << true << 1;
    // With no choice yet (-1), forward starts at the first picture, 1, and backward at the last,
    // 8.
    QTest::newRow("nothing chosen yet") << 9 << -1 << 1 << true << 1;
    QTest::newRow("row down") << 9 << 2 << 3 << true << 5;
    // Row down from the last row wraps to the same column of the first row. In column 0 that is
    // the tile, so the step lands on 3 instead.
    QTest::newRow("row down from last row, column 0") << 9 << 6 << 3 << true << 3;
    QTest::newRow("row down from last row, column 1") << 9 << 7 << 3 << true << 1;
    QTest::newRow("row down from last row, column 2") << 9 << 8 << 3 << true << 2;
    QTest::newRow("previous") << 9 << 5 << 1 << false << 4;
    QTest::newRow("first wraps to last") << 9 << 1 << 1 << false << 8;
    QTest::newRow("back before any choice starts at the end") << 9 << -1 << 1 << false << 8;
    // 8 pictures: the last row holds 6, 7, 8.
    QTest::newRow("up from row 1") << 9 << 1 << 3 << false << 7;
    QTest::newRow("up from row 2") << 9 << 2 << 3 << false << 8;
    // Up from 3 would reach the tile, so it wraps to column 0 of the last row, 6.
    QTest::newRow("up from row 3") << 9 << 3 << 3 << false << 6;
    QTest::newRow("up inside") << 9 << 7 << 3 << false << 4;
    // 7 pictures: the last row holds 6, 7 only.
    QTest::newRow("up from row 2, short last row") << 8 << 2 << 3 << false << 5;
    QTest::newRow("up from row 3, short last row") << 8 << 3 << 3 << false << 6;
    QTest::newRow("up from row 1, short last row") << 8 << 1 << 3 << false << 7;
}

void TestStepping::photoList()
{
    QFETCH(int, count);
    QFETCH(int, from);
    QFETCH(int, step);
    QFETCH(bool, forward);
    QFETCH(int, expected);
    const int next = forward ? CPhotoStepping::forward(count, from, step) : CPhotoStepping::backward(count, from, step);
    QCOMPARE(next, expected);
    // Whatever the case, the result is a picture: never the tile at 0 and never past the last
    // index.
    QVERIFY(next >= 1 && next < count);
}

void TestStepping::onlineAlbum_data()
{
    // A grid of two columns, indexes from 0.
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<int>("expected");
    // The online grid has two columns from index 0: with 5 pictures the rows are 0–1, 2–3 and 4
    // alone.
    QTest::newRow("next") << 5 << 1 << 1 << true << 2;
    QTest::newRow("last wraps to first") << 5 << 4 << 1 << true << 0;
    // Row down from 3 finds no column 1 below it, so it wraps to 1; from the lone 4 it wraps to 0.
    QTest::newRow("row from column 1 to the first row") << 5 << 3 << 3 << true << 1;
    QTest::newRow("row from the single last picture") << 5 << 4 << 3 << true << 0;
    QTest::newRow("row, even count, column 0") << 4 << 2 << 3 << true << 0;
    QTest::newRow("row, even count, column 1") << 4 << 3 << 3 << true << 1;
    QTest::newRow("first wraps to last") << 5 << 0 << 1 << false << 4;
    // Row up from the first row wraps to the last index in the same column: with 5 pictures column
    // 1 ends at 3 and column 0 at 4; with 4 pictures they end at 3 and 2.
    QTest::newRow("row up from column 1, odd count") << 5 << 1 << 3 << false << 3;
    QTest::newRow("row up from column 0, odd count") << 5 << 0 << 3 << false << 4;
    QTest::newRow("row up from column 0, even count") << 4 << 0 << 3 << false << 2;
    QTest::newRow("row up from column 1, even count") << 4 << 1 << 3 << false << 3;
}

void TestStepping::onlineAlbum()
{
    QFETCH(int, count);
    QFETCH(int, from);
    QFETCH(int, step);
    QFETCH(bool, forward);
    QFETCH(int, expected);
    QCOMPARE(forward ? COnlineStepping::forward(count, from, step) : COnlineStepping::backward(count, from, step),
             expected);
}

QTEST_APPLESS_MAIN(TestStepping)
#include "test_stepping.moc"
