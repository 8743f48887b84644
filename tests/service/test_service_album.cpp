// The reference service's album: each user lists the files that user
// uploaded, with thumbnails of the pictures, and deletes only their own.

#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QtTest>
#include <memory>

#include "lvserviceprocess.h"
#include "lvtestfixture.h"
#include "serviceclient.h"

namespace {

// Returns an empty array when the file cannot be opened; initTestCase checks for that.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// initTestCase uploads five files, and the slots count on exactly those: three from alice, one
// from bob and one with no token. deletedOnlyByItsOwner removes one of alice's files, and it is
// declared last so the slots before it still see three.
class TestServiceAlbum : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listsOnlyTheOwnersUploads();
    void pages();
    void needsAValidToken_data();
    void needsAValidToken();
    void thumbnails_data();
    void thumbnails();
    void deletedOnlyByItsOwner();

private:
    QString upload(const QString &token, const QString &name, const QByteArray &content);
    QJsonArray list(const QString &token, int page = 1, int size = 50, qint64 *total = nullptr);

    std::unique_ptr<LvServiceProcess> m_service;
    std::unique_ptr<ServiceClient> m_client;
    QString m_alice;
    QString m_bob;
    // Raw bytes of the two pictures, compared with what downloads return.
    QByteArray m_photo;
    QByteArray m_turned;
};

void TestServiceAlbum::initTestCase()
{
    if (LvTest::testDataDir().isEmpty())
        QSKIP("no third-party test pictures (LUMIVUE_TESTDATA)");
    m_service = std::make_unique<LvServiceProcess>();
    QVERIFY2(m_service->start(), qPrintable(m_service->errorText()));
    QVERIFY(m_service->addUser("alice", "pw-alice"));
    QVERIFY(m_service->addUser("bob", "pw-bob"));
    m_client = std::make_unique<ServiceClient>(m_service->baseUrl());
    m_alice = m_client->login("alice", "pw-alice");
    m_bob = m_client->login("bob", "pw-bob");
    QVERIFY(!m_alice.isEmpty() && !m_bob.isEmpty());
    m_photo = readFile(LvTest::testDataDir() + "/exif/exif-samples-gps/DSCN0010.jpg");
    m_turned = readFile(LvTest::testDataDir() + "/exif/orientation/Landscape_6.jpg");
    QVERIFY(!m_photo.isEmpty() && !m_turned.isEmpty());
    QVERIFY(!upload(m_alice, "DSCN0010.jpg", m_photo).isEmpty());
    // An upload with no token is accepted but belongs to no user, so it shows up in nobody's list.
    QVERIFY(!upload(QString(), "nobodys.jpg", m_photo).isEmpty());
    QVERIFY(!upload(m_bob, "bobs.jpg", m_photo).isEmpty());
    // A text file is accepted too. Its thumb URL answers 404, as the thumbnails rows check.
    QVERIFY(!upload(m_alice, "notes.txt", "not a picture").isEmpty());
    // The list comes newest first, so this upload order makes alice's list Landscape_6.jpg,
    // notes.txt, DSCN0010.jpg.
    QVERIFY(!upload(m_alice, "Landscape_6.jpg", m_turned).isEmpty());
}

// Sends a one-chunk upload form whose MD5 hex and size match content; the token goes in the query
// and is left out when empty. Returns the file's url, or an empty string on any nonzero code.
QString TestServiceAlbum::upload(const QString &token, const QString &name, const QByteArray &content)
{
    const QString path = token.isEmpty() ? QString("/api/v1/upload") : "/api/v1/upload?token=" + token;
    const auto reply =
        m_client->postMultipart(path,
                                {{"name", name.toUtf8(), QString()},
                                 {"md5", QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex(), QString()},
                                 {"size", QByteArray::number(content.size()), QString()},
                                 {"chunk", "0", QString()},
                                 {"chunks", "1", QString()},
                                 {"file", content, name}});
    return reply.code() == 0 ? reply.data().toObject().value("url").toString() : QString();
}

QJsonArray TestServiceAlbum::list(const QString &token, int page, int size, qint64 *total)
{
    const auto reply = m_client->postJson("/api/v1/album/list?token=" + token, {{"page", page}, {"size", size}});
    if (reply.code() != 0)
        return QJsonArray();
    if (total)
        *total = qint64(reply.data().toObject().value("total").toDouble());
    return reply.data().toObject().value("list").toArray();
}

void TestServiceAlbum::listsOnlyTheOwnersUploads()
{
    qint64 total = 0;
    const QJsonArray rows = list(m_alice, 1, 50, &total);
    // total is 3: the anonymous upload and bob's upload are not counted for alice.
    QCOMPARE(total, 3);
    QStringList names;
    for (const QJsonValue &row : rows)
        names << row.toObject().value("name").toString();
    QCOMPARE(names, (QStringList{"Landscape_6.jpg", "notes.txt", "DSCN0010.jpg"}));
    // Index 2 is the oldest of alice's uploads, DSCN0010.jpg.
    const QJsonObject last = rows.at(2).toObject();
    QCOMPARE(last.value("size").toInt(), m_photo.size());
    QVERIFY(last.value("thumb").toString().startsWith(m_service->baseUrl() + "/api/v1/album/thumb/"));
    QCOMPARE(m_client->getUrl(last.value("url").toString()).body, m_photo);

    const QJsonArray bobs = list(m_bob);
    QCOMPARE(bobs.size(), 1);
    QCOMPARE(bobs.at(0).toObject().value("name").toString(), QString("bobs.jpg"));
}

void TestServiceAlbum::pages()
{
    qint64 total = 0;
    // With one row per page, page 2 is the second newest upload.
    const QJsonArray second = list(m_alice, 2, 1, &total);
    QCOMPARE(total, 3);
    QCOMPARE(second.size(), 1);
    QCOMPARE(second.at(0).toObject().value("name").toString(), QString("notes.txt"));
    // Page 4 lies past the three rows and comes back empty with code 0.
    QCOMPARE(list(m_alice, 4, 1).size(), 0);
    // A size past the page limit is the default page, not everything.
    QCOMPARE(list(m_alice, 1, 100000).size(), 3);
}

void TestServiceAlbum::needsAValidToken_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("code");
    QTest::newRow("list without a token") << "/api/v1/album/list" << 11;
    QTest::newRow("list with an unknown token") << "/api/v1/album/list?token=0123456789abcdef" << 12;
    QTest::newRow("delete without a token") << "/api/v1/album/delete" << 11;
    QTest::newRow("delete with an unknown token") << "/api/v1/album/delete?token=0123456789abcdef" << 12;
}

void TestServiceAlbum::needsAValidToken()
{
    QFETCH(QString, path);
    QFETCH(int, code);
    // The 32-character id is well formed but belongs to nothing. The token errors, 11 and 12, are
    // what come back.
    QCOMPARE(m_client->postJson(path, {{"id", QString(32, 'a')}}).code(), code);
}

void TestServiceAlbum::thumbnails_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    // 640x480 scaled to 256 wide keeps 4:3, which gives 192 high.
    QTest::newRow("landscape 640x480") << "DSCN0010.jpg" << QSize(256, 192);
    // Stored 1200x1800 with orientation 6: the thumbnail lies as it is seen.
    QTest::newRow("turned by its orientation") << "Landscape_6.jpg" << QSize(256, 171);
    // An invalid QSize marks a row whose thumb must answer 404.
    QTest::newRow("not a picture") << "notes.txt" << QSize();
}

void TestServiceAlbum::thumbnails()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QString thumb;
    for (const QJsonValue &row : list(m_alice))
        if (row.toObject().value("name").toString() == name)
            thumb = row.toObject().value("thumb").toString();
    QVERIFY(!thumb.isEmpty());
    const auto reply = m_client->getUrl(thumb);
    if (!size.isValid()) {
        QCOMPARE(reply.status, 404);
        return;
    }
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.headers.value("content-type"), QByteArray("image/jpeg"));
    const QImage image = QImage::fromData(reply.body, "JPEG");
    // The ±1 allowance covers rounding. For example, 1800x1200 as seen, scaled to 256 wide, gives
    // 256×1200/1800 = 170.67, which may come out as 170 or 171.
    QVERIFY2(qAbs(image.width() - size.width()) <= 1 && qAbs(image.height() - size.height()) <= 1,
             qPrintable(QString("%1x%2").arg(image.width()).arg(image.height())));
}

void TestServiceAlbum::deletedOnlyByItsOwner()
{
    // Takes the oldest of alice's uploads, DSCN0010.jpg; its id is a string.
    const QJsonObject row = list(m_alice).at(2).toObject();
    const QString id = row.value("id").toString();
    const QString url = row.value("url").toString();
    // bob gets 13 for alice's file, and the file stays: it is still downloadable and still listed.
    QCOMPARE(m_client->postJson("/api/v1/album/delete?token=" + m_bob, {{"id", id}}).code(), 13);
    QCOMPARE(m_client->getUrl(url).body, m_photo);
    QCOMPARE(list(m_alice).size(), 3);
    // An id with "../" in front gives 1, a different code from the 13 for someone else's file.
    QCOMPARE(m_client->postJson("/api/v1/album/delete?token=" + m_alice, {{"id", "../" + id}}).code(), 1);

    // After alice's own delete, the list drops to two, the file and its thumbnail both answer 404,
    // and a second delete of the same id gets 13.
    QCOMPARE(m_client->postJson("/api/v1/album/delete?token=" + m_alice, {{"id", id}}).code(), 0);
    QCOMPARE(list(m_alice).size(), 2);
    QCOMPARE(m_client->getUrl(url).status, 404);
    QCOMPARE(m_client->getUrl(row.value("thumb").toString()).status, 404);
    QCOMPARE(m_client->postJson("/api/v1/album/delete?token=" + m_alice, {{"id", id}}).code(), 13);
    // The file was kept in the data folder's uploads folder under its id, and it is gone from
    // there.
    QVERIFY(!QFile::exists(m_service->dataDir() + "/uploads/" + id));
    QCOMPARE(list(m_bob).size(), 1);
}

QTEST_GUILESS_MAIN(TestServiceAlbum)

#include "test_service_album.moc"
