#include <QtTest>
#include <cerrno>
#include <csignal>

#include "browsing/cfolderlistings.h"
#include "browsing/clocalfoldermanage.h"
#include "browsing/cthumbcache.h"
#include "browsing/cthumbnailworkerpool.h"
#include "listingrun.h"
#include "lvtestfixture.h"
#include "mainwindow/cobjectlistmodel.h"

// When the thumbnail workers live: started for the decodes a listing will
// ask for, none for a folder all in the cache, and ended once they have been
// idle for a while (their memory goes back) but never under a decode.
class TestListingWorkers : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void prestartAsRequestsWould_data();
    void prestartAsRequestsWould();
    void idleWorkersEndAndComeBack();
    void folderFromCacheStartsNone();
    void busyWorkerIsNotEnded();

private:
    QString folderOf(const QString &name, int pictures);
    QJsonArray listOnce(const QString &folder);

    QScopedPointer<LvTestEnvironment> m_env;
    QSharedPointer<CThumbnailWorkerPool> m_workers;
};

namespace {
constexpr int kListingMs = 60000;

bool isRunning(qint64 pid)
{
    return kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}
} // namespace

using ListingRun::checkedCount;

void TestListingWorkers::init()
{
    m_env.reset(new LvTestEnvironment);
    QVERIFY(m_env->isValid());
    m_workers = QSharedPointer<CThumbnailWorkerPool>::create(
        LvTest::programDir() + "/lumivue",
        CThumbnailWorkerPool::Limits{CThumbnailWorkerPool::kMemoryLimit, CThumbnailWorkerPool::kTimeoutMs, 2});
}

void TestListingWorkers::cleanup()
{
    m_workers.reset();
    m_env.reset();
}

QString TestListingWorkers::folderOf(const QString &name, int pictures)
{
    const QString folder = m_env->path(name);
    QDir().mkpath(folder);
    for (int i = 0; i < pictures; ++i)
        LvTest::makeImage(320 + i, 200, QImage::Format_RGB32).save(folder + QString("/p%1.png").arg(i));
    return folder;
}

// One listing on its own thread with the test's workers; its last update.
QJsonArray TestListingWorkers::listOnce(const QString &folder)
{
    return ListingRun::listOnce(folder, m_env->appDataPath(), m_workers);
}

void TestListingWorkers::prestartAsRequestsWould_data()
{
    QTest::addColumn<int>("jobs");
    QTest::addColumn<int>("workers");
    QTest::newRow("nothing to decode") << 0 << 0;
    QTest::newRow("one file") << 1 << 1;
    QTest::newRow("as many as one worker holds") << CThumbnailWorkerPool::kQueuedPerWorker << 1;
    QTest::newRow("one more") << CThumbnailWorkerPool::kQueuedPerWorker + 1 << 2;
    QTest::newRow("a big folder: the limit") << 1000 << 2;
}

void TestListingWorkers::prestartAsRequestsWould()
{
    QFETCH(int, jobs);
    QFETCH(int, workers);
    m_workers->prestart(jobs);
    QCOMPARE(m_workers->workerPids().size(), workers);
    // Asking again starts no more.
    m_workers->prestart(jobs);
    QCOMPARE(m_workers->workerPids().size(), workers);
}

void TestListingWorkers::idleWorkersEndAndComeBack()
{
    CObjectListModel model;
    CFolderListings listings(&model);
    listings.setWorkers(m_workers);
    listings.setWorkersIdleTime(300);
    QList<qint64> atEnd;
    // Looked at as the listing's end is heard: the idle time starts then.
    connect(&listings, &CFolderListings::ended, this, [&] { atEnd = m_workers->workerPids(); });
    QSignalSpy ended(&listings, &CFolderListings::ended);

    listings.start(folderOf("first", 6), "all_supported", QString(), m_env->appDataPath());
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, kListingMs);
    QCOMPARE(atEnd.size(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(m_workers->workerPids().isEmpty(), 10000);
    for (const qint64 pid : qAsConst(atEnd))
        QVERIFY2(!isRunning(pid), "an idle worker was left running");

    // The next listing starts workers again and makes its thumbnails.
    const QString second = folderOf("second", 3);
    listings.start(second, "all_supported", QString(), m_env->appDataPath());
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 2, kListingMs);
    QVERIFY(!atEnd.isEmpty());
    for (const qint64 pid : qAsConst(atEnd))
        QVERIFY(isRunning(pid));
    QCOMPARE(checkedCount(CThumbCache(m_env->appDataPath()).load(second)), 3);
    QTRY_VERIFY_WITH_TIMEOUT(m_workers->workerPids().isEmpty(), 10000);
}

void TestListingWorkers::folderFromCacheStartsNone()
{
    const QString folder = folderOf("cached", 5);
    QCOMPARE(checkedCount(listOnce(folder)), 5);
    QVERIFY(m_workers->endIdleWorkers());
    QCOMPARE(checkedCount(listOnce(folder)), 5);
    QVERIFY(m_workers->workerPids().isEmpty());
}

// A worker in the middle of a decode stays, whoever asks to end idle ones.
void TestListingWorkers::busyWorkerIsNotEnded()
{
    const QString folder = m_env->path("busy");
    QDir().mkpath(folder);
    // A large plain PNG: small on disk, read whole before it is reduced, for
    // a second or more.
    QImage big(12000, 12000, QImage::Format_Grayscale8);
    big.fill(90);
    QVERIFY(big.save(folder + "/big.png"));
    big = QImage();
    CLocalFolderManage listing(folder, "all_supported", QString(), m_env->appDataPath());
    listing.setWorkers(m_workers);
    listing.start();
    qint64 pid = 0;
    while (listing.isRunning() && !(pid = m_workers->workerDecoding(folder + "/big.png")))
        QThread::msleep(1);
    QVERIFY(pid != 0);
    QVERIFY(!m_workers->endIdleWorkers());
    QVERIFY(isRunning(pid));
    QVERIFY(listing.wait(kListingMs));
    QCOMPARE(checkedCount(CThumbCache(m_env->appDataPath()).load(folder)), 1);
    QVERIFY(m_workers->endIdleWorkers());
}

QTEST_MAIN(TestListingWorkers)
#include "test_listingworkers.moc"
