#include <QMutex>
#include <QSemaphore>
#include <QSet>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <memory>

#include "browsing/clookaheaddecoder.h"

// The look-ahead decoder alone, with a stand-in for the thumbnail maker that
// records where and how often it runs.
class TestLookAheadDecoder : public QObject
{
    Q_OBJECT

private slots:
    void resultsInListingOrder_data();
    void resultsInListingOrder();
    void jobNotStartedIsMadeByCaller();
    void cancelDropsQueuedWork();
};

namespace {
QJsonObject itemAt(int position)
{
    return QJsonObject{{"filename", QString("p%1.jpg").arg(position)}, {"position", position}};
}

int positionOf(const QJsonObject &item)
{
    return item.value("position").toInt();
}

CLookAheadDecoder::Thumbnail madeFrom(const QJsonObject &item)
{
    QJsonObject made = item;
    made["checked"] = true;
    return {made, QImage()};
}

// Where each position was made and how many makes ran at once.
struct MakeLog
{
    QMutex mutex;
    QHash<int, QThread *> threadOf;
    QList<int> made;
    std::atomic<int> running{0};
    std::atomic<int> widest{0};

    void begin(int position)
    {
        const int now = ++running;
        int seen = widest;
        while (now > seen && !widest.compare_exchange_weak(seen, now)) {
        }
        QMutexLocker locker(&mutex);
        threadOf.insert(position, QThread::currentThread());
        made.append(position);
    }
    void end() { --running; }
};
} // namespace

void TestLookAheadDecoder::resultsInListingOrder_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("count");
    QTest::newRow("plain loop") << 1 << 12;
    QTest::newRow("two") << 2 << 40;
    QTest::newRow("four") << 4 << 40;
}

// Driven as the listing drives it: requests ahead while there is room, takes
// in order. Later positions often finish first.
void TestLookAheadDecoder::resultsInListingOrder()
{
    QFETCH(int, width);
    QFETCH(int, count);
    MakeLog log;
    CLookAheadDecoder decoder(width, [&log](const QJsonObject &item) {
        log.begin(positionOf(item));
        QThread::usleep(300 * (7 - positionOf(item) % 7));
        log.end();
        return madeFrom(item);
    });
    int scanned = 0;
    for (int position = 0; position < count; ++position) {
        for (scanned = qMax(scanned, position); scanned < count && decoder.hasRoom(); ++scanned)
            decoder.request(scanned, itemAt(scanned));
        const CLookAheadDecoder::Thumbnail made = decoder.take(position, itemAt(position));
        QCOMPARE(positionOf(made.item), position);
        QVERIFY(made.item.value("checked").toBool());
    }
    // Each picture made once; no thread per picture: the pool's, and the
    // caller's for jobs it took back.
    QCOMPARE(log.made.size(), count);
    QSet<QThread *> poolThreads(log.threadOf.cbegin(), log.threadOf.cend());
    poolThreads.remove(QThread::currentThread());
    QVERIFY2(poolThreads.size() <= width, qPrintable(QString::number(poolThreads.size())));
    QVERIFY(log.widest <= width + 1);
    if (width > 1)
        QVERIFY(!poolThreads.isEmpty());
}

// With the pool's one thread busy, the caller makes the waiting job itself
// instead of waiting twice as long.
void TestLookAheadDecoder::jobNotStartedIsMadeByCaller()
{
    MakeLog log;
    QSemaphore started;
    QSemaphore gate;
    CLookAheadDecoder decoder(1, [&](const QJsonObject &item) {
        log.begin(positionOf(item));
        if (positionOf(item) == 0) {
            started.release();
            gate.acquire();
        }
        log.end();
        return madeFrom(item);
    });
    decoder.request(0, itemAt(0));
    QVERIFY(started.tryAcquire(1, 10000));
    decoder.request(1, itemAt(1));
    QCOMPARE(positionOf(decoder.take(1, itemAt(1)).item), 1);
    QCOMPARE(log.threadOf.value(1), QThread::currentThread());
    gate.release();
    QCOMPARE(positionOf(decoder.take(0, itemAt(0)).item), 0);
    QVERIFY(log.threadOf.value(0) != QThread::currentThread());
    QCOMPARE(log.made, QList<int>({0, 1}));
}

// A stopped listing's queued work is dropped; what runs is finished and forgotten.
void TestLookAheadDecoder::cancelDropsQueuedWork()
{
    MakeLog log;
    QSemaphore started;
    QSemaphore gate;
    CLookAheadDecoder decoder(2, [&](const QJsonObject &item) {
        log.begin(positionOf(item));
        started.release();
        gate.acquire();
        log.end();
        return madeFrom(item);
    });
    for (int position = 0; decoder.hasRoom(); ++position)
        decoder.request(position, itemAt(position));
    QVERIFY(started.tryAcquire(2, 10000));
    std::unique_ptr<QThread> opener(QThread::create([&gate] {
        QThread::msleep(100);
        gate.release(2);
    }));
    opener->start();
    decoder.cancel();
    QCOMPARE(log.running.load(), 0);
    QCOMPARE(log.made.size(), 2);
    QVERIFY(!decoder.isRequested(2));
    QVERIFY(decoder.hasRoom());
    QVERIFY(opener->wait(10000));
    // Nothing dropped starts later either.
    QTest::qWait(50);
    QCOMPARE(log.made.size(), 2);
}

QTEST_GUILESS_MAIN(TestLookAheadDecoder)
#include "test_lookaheaddecoder.moc"
