#include <QJsonDocument>
#include <QtTest>

#include "browsing/ccheckpointwriter.h"
#include "browsing/cthumbcache.h"
#include "browsing/cthumbnailworkerpool.h"
#include "listingrun.h"
#include "lvtestfixture.h"

// The thumbnail cache a listing writes while it decodes: the file at its end
// is the whole list compressed at once, as caches have always been; a
// checkpoint on the way is a whole file with the thumbnails made so far; a
// listing stopped mid-way leaves a whole file too.
class TestListingCache : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void finishedListingWritesWholeDocument();
    void checkpointHoldsTheThumbnailsMade();
    void stoppedListingLeavesReadableCache();

private:
    // Runs a listing; onUpdate(checked) is called on the listing's thread
    // after every thumbnail and returns false to stop it. Its last items.
    QJsonArray list(const std::function<bool(int)> &onUpdate);
    QByteArray cacheBytes() const;

    LvTestEnvironment m_env;
    QSharedPointer<CThumbnailWorkerPool> m_workers;
    QString m_folder;
};

namespace {
constexpr int kPictures = 2 * CCheckpointWriter::kEvery + 6;

QByteArray wholeDocument(const QString &folder, const QJsonArray &items)
{
    const QJsonObject root{{"version", "1.0"}, {"filepath", folder}, {"imagecount", items.size()}, {"list", items}};
    return qCompress(QJsonDocument(root).toJson(QJsonDocument::Compact), 1);
}
} // namespace

using ListingRun::checkedCount;

void TestListingCache::initTestCase()
{
    QVERIFY(m_env.isValid());
    m_workers = QSharedPointer<CThumbnailWorkerPool>::create(LvTest::programDir() + "/lumivue");
    m_folder = m_env.path("pictures");
    QDir().mkpath(m_folder);
    for (int i = 0; i < kPictures; ++i) {
        QImage picture = LvTest::makeImage(300 + i, 200, QImage::Format_RGB32);
        QVERIFY(picture.save(m_folder + QString("/p%1.%2").arg(i, 3, 10, QChar('0')).arg(i % 3 ? "png" : "jpg")));
    }
}

QJsonArray TestListingCache::list(const std::function<bool(int)> &onUpdate)
{
    QFile::remove(CThumbCache(m_env.appDataPath()).cacheFile(m_folder));
    return ListingRun::listOnce(m_folder, m_env.appDataPath(), m_workers, onUpdate);
}

QByteArray TestListingCache::cacheBytes() const
{
    QFile file(CThumbCache(m_env.appDataPath()).cacheFile(m_folder));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestListingCache::finishedListingWritesWholeDocument()
{
    const QJsonArray items = list([](int) { return true; });
    QCOMPARE(checkedCount(items), kPictures);
    QVERIFY(cacheBytes() == wholeDocument(m_folder, items));
    QCOMPARE(CThumbCache(m_env.appDataPath()).load(m_folder), items);
}

// Looked at from the listing's thread, which waits meanwhile: the writer
// goes on with the checkpoint that fell due at kEvery thumbnails.
void TestListingCache::checkpointHoldsTheThumbnailsMade()
{
    QJsonArray atCheckpoint;
    const QJsonArray items = list([&](int checked) {
        if (checked != CCheckpointWriter::kEvery + 1)
            return true;
        QElapsedTimer clock;
        clock.start();
        while (atCheckpoint.isEmpty() && clock.elapsed() < 20000) {
            atCheckpoint = CThumbCache(m_env.appDataPath()).load(m_folder);
            QThread::msleep(5);
        }
        return true;
    });
    QCOMPARE(atCheckpoint.size(), kPictures);
    QVERIFY(checkedCount(atCheckpoint) >= CCheckpointWriter::kEvery);
    QVERIFY(checkedCount(atCheckpoint) < kPictures);
    // The thumbnails it holds are the final ones.
    for (int i = 0; i < CCheckpointWriter::kEvery; ++i)
        QCOMPARE(atCheckpoint.at(i), items.at(i));
    QVERIFY(cacheBytes() == wholeDocument(m_folder, items));
}

void TestListingCache::stoppedListingLeavesReadableCache()
{
    const QJsonArray items = list([](int checked) { return checked < 10; });
    const int made = checkedCount(items);
    QVERIFY(made >= 10);
    QVERIFY(made < kPictures);
    QVERIFY(cacheBytes() == wholeDocument(m_folder, items));
    const QJsonArray cached = CThumbCache(m_env.appDataPath()).load(m_folder);
    QCOMPARE(cached.size(), kPictures);
    QCOMPARE(checkedCount(cached), made);
}

QTEST_GUILESS_MAIN(TestListingCache)
#include "test_listingcache.moc"
