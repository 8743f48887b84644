#include <QThread>
#include <QtTest>
#include <algorithm>

#include "mainwindow/cphotorowupdates.h"

// Thumbnail updates reach the grid in short slices, in listing order, the
// newest of each position only, and never after the listing was replaced.
class TestPhotoRowUpdates : public QObject
{
    Q_OBJECT

private slots:
    void burstIsSpreadOverSlices();
    void newerUpdateReplacesWaitingOne();
    void clearDropsWaitingUpdates();
};

namespace {
QJsonObject item(const QString &name)
{
    return QJsonObject{{"filename", name}};
}
} // namespace

void TestPhotoRowUpdates::burstIsSpreadOverSlices()
{
    QList<int> applied;
    QList<QPair<int, int>> progress;
    CPhotoRowUpdates updates(
        [&](int position, const QJsonObject &) {
            applied << position;
            // As slow as a grid row with its thumbnail.
            QThread::usleep(500);
        },
        [&](int checked, int count) { progress << qMakePair(checked, count); });
    for (int position = 99; position >= 0; --position)
        updates.add(position, item(QString::number(position)), 100 - position, 100);
    QVERIFY(applied.isEmpty());
    QTRY_VERIFY(updates.isEmpty());
    QCOMPARE(applied.size(), 100);
    QVERIFY(std::is_sorted(applied.cbegin(), applied.cend()));
    // At least 50 ms of work, handed over in slices with the grid's events in between.
    QVERIFY2(progress.size() >= 4, qPrintable(QString::number(progress.size())));
    QCOMPARE(progress.last(), qMakePair(100, 100));
}

void TestPhotoRowUpdates::newerUpdateReplacesWaitingOne()
{
    QStringList applied;
    CPhotoRowUpdates updates([&](int, const QJsonObject &row) { applied << row.value("filename").toString(); },
                             [](int, int) {});
    updates.add(3, item("old"), 1, 5);
    updates.add(1, item("one"), 2, 5);
    updates.add(3, item("new"), 3, 5);
    QTRY_VERIFY(updates.isEmpty());
    QCOMPARE(applied, QStringList({"one", "new"}));
}

void TestPhotoRowUpdates::clearDropsWaitingUpdates()
{
    int applied = 0;
    int reported = 0;
    CPhotoRowUpdates updates([&](int, const QJsonObject &) { ++applied; }, [&](int, int) { ++reported; });
    updates.add(0, item("a"), 1, 2);
    updates.clear();
    QVERIFY(updates.isEmpty());
    QTest::qWait(20);
    QCOMPARE(applied, 0);
    QCOMPARE(reported, 0);
}

QTEST_GUILESS_MAIN(TestPhotoRowUpdates)
#include "test_photorowupdates.moc"
