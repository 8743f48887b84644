#include <QBuffer>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QtTest>

#include "browsing/cthumbcache.h"
#include "browsing/cthumbcachestream.h"
#include "lvtestfixture.h"

// The thumbnail cache compressed item by item: every file it writes is the
// one the whole document compressed at once gives (the format caches have
// always had), whatever was added before and between the writes.
class TestThumbCacheStream : public QObject
{
    Q_OBJECT

private slots:
    void sameAsWholeDocument_data();
    void sameAsWholeDocument();
    void checkpointLeavesTheStreamGoing();
    void savedStreamReadsBack();
};

namespace {
// The cache file as the toolkit's one-shot compression makes it.
QByteArray wholeDocument(const QString &folder, const QJsonArray &items)
{
    const QJsonObject root{{"version", "1.0"}, {"filepath", folder}, {"imagecount", items.size()}, {"list", items}};
    return qCompress(QJsonDocument(root).toJson(QJsonDocument::Compact), 1);
}

// Listing items; the thumbnails are noise, as Base64 PNGs hardly compress,
// so that a list spans many of the compressor's blocks and windows.
QJsonArray itemsOf(int count, bool withThumbnails, const QString &namePrefix = "p")
{
    QRandomGenerator generator(11);
    QJsonArray items;
    for (int i = 0; i < count; ++i) {
        QByteArray noise(3000 + 997 * (i % 23), '\0');
        for (char &byte : noise)
            byte = char(generator.generate());
        QJsonObject item{{"filename", QString("%1%2.jpg").arg(namePrefix).arg(i)},
                         {"filesize", double(quint32(123456 + i))},
                         {"w", 0},
                         {"h", 0},
                         {"createtime", 1702500000123.0 + i},
                         {"modifytime", 1702500000456.0 + i},
                         {"imgfile", QString("/pictures/%1%2.jpg").arg(namePrefix).arg(i)},
                         {"imgdata", QString()},
                         {"checked", false}};
        if (withThumbnails) {
            item["w"] = 4000 + i;
            item["h"] = 3000;
            item["imgdata"] = QString::fromLatin1(noise.toBase64());
            item["checked"] = true;
        }
        items.append(item);
    }
    return items;
}

QByteArray written(const CThumbCacheStream &stream, const QJsonArray &items)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return stream.writeTo(&buffer, items) ? bytes : QByteArray("failed");
}
} // namespace

void TestThumbCacheStream::sameAsWholeDocument_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("namePrefix");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("added");
    QTest::newRow("empty folder") << "/pictures"
                                  << "p" << 0 << 0;
    QTest::newRow("nothing added: all written at the end") << "/pictures"
                                                           << "p" << 60 << 0;
    QTest::newRow("half added") << "/pictures"
                                << "p" << 60 << 30;
    QTest::newRow("all added") << "/pictures"
                               << "p" << 60 << 60;
    QTest::newRow("one item") << "/pictures"
                              << "p" << 1 << 1;
    QTest::newRow("names to escape") << QString::fromUtf8("/bilder/\"zitat\"\\ä\t日本")
                                     << QString::fromUtf8("\"ö\\\n\x01😀") << 40 << 17;
    QTest::newRow("folder named like the list") << "/pictures/\",\"list\":[]"
                                                << "p" << 5 << 2;
}

void TestThumbCacheStream::sameAsWholeDocument()
{
    QFETCH(QString, folder);
    QFETCH(QString, namePrefix);
    QFETCH(int, count);
    QFETCH(int, added);
    const QJsonArray items = itemsOf(count, true, namePrefix);
    CThumbCacheStream stream(folder, count);
    for (int i = 0; i < added; ++i)
        stream.add(items.at(i).toObject());
    QCOMPARE(stream.added(), added);
    const QByteArray bytes = written(stream, items);
    QCOMPARE(bytes.size(), wholeDocument(folder, items).size());
    QVERIFY(bytes == wholeDocument(folder, items));
}

// A listing's checkpoint writes the items not yet settled as they stand; the
// stream then goes on, and its last write is the finished list's file.
void TestThumbCacheStream::checkpointLeavesTheStreamGoing()
{
    const QJsonArray listed = itemsOf(50, false);
    const QJsonArray made = itemsOf(50, true);
    QJsonArray now = listed;
    CThumbCacheStream stream("/pictures", 50);
    for (int i = 0; i < 50; ++i) {
        now[i] = made.at(i);
        stream.add(now.at(i).toObject());
        if (i % 16 == 5)
            QVERIFY(written(stream, now) == wholeDocument("/pictures", now));
    }
    QVERIFY(written(stream, made) == wholeDocument("/pictures", made));
    // A list of another length is not this stream's.
    QCOMPARE(written(stream, itemsOf(49, true)), QByteArray("failed"));
}

void TestThumbCacheStream::savedStreamReadsBack()
{
    LvTestEnvironment env;
    QVERIFY(env.isValid());
    const CThumbCache cache(env.appDataPath());
    const QJsonArray items = itemsOf(20, true);
    CThumbCacheStream stream("/pictures", items.size());
    for (int i = 0; i < 12; ++i)
        stream.add(items.at(i).toObject());
    QVERIFY(cache.save(stream, items));
    QCOMPARE(cache.load("/pictures"), items);
    QFile file(cache.cacheFile("/pictures"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() == wholeDocument("/pictures", items));
}

QTEST_GUILESS_MAIN(TestThumbCacheStream)
#include "test_thumbcachestream.moc"
