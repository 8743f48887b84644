#include <QJsonObject>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QtTest>
#include <atomic>

#include "browsing/ccheckpointwriter.h"

// The listing's cache writer alone: when it writes, what, and on which thread.
class TestCheckpointWriter : public QObject
{
    Q_OBJECT

private slots:
    void writesAtCheckpoints_data();
    void writesAtCheckpoints();
    void dueWhileWritingIsLeftToNext();
    void slowWriteSpacesTheNext();
    void settledItemsGoOnceInOrder();

private:
    static QJsonArray itemsOf(int count);
};

namespace {
// What was written: the sizes of the lists, in the order of the writes.
struct WriteLog
{
    QMutex mutex;
    QList<int> sizes;
    QList<QThread *> threads;
    // Which writes were told they were the last.
    QList<bool> lasts;

    void add(const QJsonArray &items, bool last = false)
    {
        QMutexLocker locker(&mutex);
        sizes.append(items.size());
        threads.append(QThread::currentThread());
        lasts.append(last);
    }
};

bool waitUntilIdle(const CCheckpointWriter &writer)
{
    QElapsedTimer clock;
    clock.start();
    while (writer.isWriting() && clock.elapsed() < 10000)
        QThread::msleep(1);
    return !writer.isWriting();
}
} // namespace

QJsonArray TestCheckpointWriter::itemsOf(int count)
{
    QJsonArray items;
    for (int i = 0; i < count; ++i)
        items.append(QJsonObject{{"filename", QString("p%1.jpg").arg(i)}, {"checked", true}});
    return items;
}

void TestCheckpointWriter::writesAtCheckpoints_data()
{
    QTest::addColumn<int>("steps");
    QTest::addColumn<bool>("madeNew");
    QTest::addColumn<QList<int>>("written");
    QTest::newRow("short of a checkpoint: the last write only") << 31 << true << QList<int>{31};
    QTest::newRow("on a checkpoint: the last packs it again") << 32 << true << QList<int>{32, 32};
    QTest::newRow("one past") << 33 << true << QList<int>{32, 33};
    QTest::newRow("three and the rest") << 100 << true << QList<int>{32, 64, 96, 100};
    QTest::newRow("all from the cache: nothing") << 100 << false << QList<int>{};
}

// A listing that hands over one item per step, the writer idle at every checkpoint.
void TestCheckpointWriter::writesAtCheckpoints()
{
    QFETCH(int, steps);
    QFETCH(bool, madeNew);
    QFETCH(QList<int>, written);
    WriteLog log;
    CCheckpointWriter writer([&log](const QJsonArray &items, bool last) { log.add(items, last); });
    for (int handled = 1; handled <= steps; ++handled) {
        if (madeNew)
            writer.markUnsaved();
        writer.checkpoint(handled, itemsOf(handled));
        QVERIFY(waitUntilIdle(writer));
    }
    writer.finish(itemsOf(steps));
    QCOMPARE(log.sizes, written);
    QVERIFY(!log.threads.contains(QThread::currentThread()));
    // Only the final write is the last one.
    QList<bool> lasts;
    for (int i = 0; i < written.size(); ++i)
        lasts.append(i == written.size() - 1);
    QCOMPARE(log.lasts, lasts);
}

// A checkpoint that falls due during a slow write is skipped, not queued; the
// last write still carries every item.
void TestCheckpointWriter::dueWhileWritingIsLeftToNext()
{
    WriteLog log;
    QSemaphore gate;
    CCheckpointWriter writer([&](const QJsonArray &items, bool) {
        if (items.size() == CCheckpointWriter::kEvery)
            gate.acquire();
        log.add(items);
    });
    for (int handled = 1; handled <= 3 * CCheckpointWriter::kEvery; ++handled) {
        writer.markUnsaved();
        writer.checkpoint(handled, itemsOf(handled));
    }
    QVERIFY(writer.isWriting());
    gate.release();
    QVERIFY(waitUntilIdle(writer));
    QCOMPARE(log.sizes, QList<int>{CCheckpointWriter::kEvery});
    writer.checkpoint(3 * CCheckpointWriter::kEvery + 1, itemsOf(3 * CCheckpointWriter::kEvery + 1));
    writer.finish(itemsOf(3 * CCheckpointWriter::kEvery + 2));
    QCOMPARE(log.sizes, QList<int>({CCheckpointWriter::kEvery, 3 * CCheckpointWriter::kEvery + 2}));
}

// After a write of 200 ms the next waits until ten times that has passed
// since it began, so that writes take a tenth of the listing's time at most.
void TestCheckpointWriter::slowWriteSpacesTheNext()
{
    WriteLog log;
    QElapsedTimer clock;
    std::atomic<qint64> firstWriteMs{0};
    CCheckpointWriter writer([&](const QJsonArray &items, bool) {
        if (items.size() == CCheckpointWriter::kEvery) {
            QElapsedTimer write;
            write.start();
            QThread::msleep(200);
            firstWriteMs = write.elapsed();
        }
        log.add(items);
    });
    const int every = CCheckpointWriter::kEvery;
    clock.start();
    writer.markUnsaved();
    writer.checkpoint(every, itemsOf(every));
    QVERIFY(waitUntilIdle(writer));
    const qint64 spacing = CCheckpointWriter::kWriteShare * firstWriteMs;
    writer.markUnsaved();
    writer.checkpoint(2 * every, itemsOf(2 * every));
    QVERIFY(waitUntilIdle(writer));
    // Only meaningful when this thread got here within the spacing.
    const bool early = clock.elapsed() < spacing;
    QTest::qWait(int(qMax<qint64>(0, spacing + 100 - clock.elapsed())));
    writer.checkpoint(3 * every, itemsOf(3 * every));
    QVERIFY(waitUntilIdle(writer));
    if (early)
        QCOMPARE(log.sizes, QList<int>({every, 3 * every}));
    writer.finish(itemsOf(3 * every));
    QCOMPARE(log.sizes.last(), 3 * every);
}

// The listing hands over its settled items as it goes: each goes once, in
// list order and before a write asked after it, on the writer's thread, and
// only once something new is to be written (a listing all from the cache
// compresses nothing).
void TestCheckpointWriter::settledItemsGoOnceInOrder()
{
    QMutex mutex;
    QStringList settled;
    QList<int> settledBeforeWrite;
    QSet<QThread *> threads;
    CCheckpointWriter writer(
        [&](const QJsonArray &, bool) {
            QMutexLocker locker(&mutex);
            settledBeforeWrite.append(settled.size());
        },
        [&](const QJsonArray &next) {
            QMutexLocker locker(&mutex);
            threads.insert(QThread::currentThread());
            for (const QJsonValue &item : next)
                settled.append(item.toObject().value("filename").toString());
        });
    const QJsonArray items = itemsOf(40);
    writer.settled(items, 3);
    writer.markUnsaved();
    writer.settled(items, 5);
    writer.settled(items, 5);
    writer.settled(items, 4);
    writer.settled(items, 9);
    writer.finish(items);
    QStringList expected;
    for (int i = 0; i < 9; ++i)
        expected.append(QString("p%1.jpg").arg(i));
    QCOMPARE(settled, expected);
    QCOMPARE(settledBeforeWrite, QList<int>{9});
    QVERIFY(!threads.contains(QThread::currentThread()));
}

QTEST_GUILESS_MAIN(TestCheckpointWriter)
#include "test_checkpointwriter.moc"
