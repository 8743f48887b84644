#include <QtTest>
#include <chrono>
#include <thread>
#include <time.h>

#include "viewer/cache.h"

// A cache entry's wait: the user-interface thread sleeps until the decoding
// thread marks the entry ready, instead of spinning on the processor that
// decode needs (a spinning wait used most of the time it waited).
class TestCacheWait : public QObject
{
    Q_OBJECT

private slots:
    void waiterSleepsUntilReady();
    void readyEntryReturnsAtOnce();
};

namespace {

double threadCpuMs()
{
    timespec t = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

} // namespace

void TestCacheWait::waiterSleepsUntilReady()
{
    Cache entry;
    std::thread decoder([&entry] {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        entry.markReady();
    });
    const double before = threadCpuMs();
    entry.waitUntilReady();
    const double used = threadCpuMs() - before;
    decoder.join();
    QVERIFY(entry.ready.load());
    QVERIFY2(used < 20, qPrintable(QStringLiteral("the wait used %1 ms of processor time").arg(used)));
}

void TestCacheWait::readyEntryReturnsAtOnce()
{
    Cache entry;
    entry.markReady();
    entry.waitUntilReady();
    QVERIFY(entry.ready.load());
}

QTEST_GUILESS_MAIN(TestCacheWait)
#include "test_cachewait.moc"
