// The inbox model's order, repeats, bound and marking read; the message
// timer's values; the user's picture kept only when it is a sane picture.
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include "lvtestfixture.h"
#include "online/cavatarfetch.h"
#include "online/cksappinstance.h"
#include "online/cusermessagemodel.h"

namespace {

// A message object with the fields the model reads, the description under the key "describtion".
QJsonObject message(int id, int status, const QString &title = "t")
{
    return QJsonObject{{"id", id}, {"status", status}, {"title", title}, {"describtion", "d"}};
}

// Encodes the image in memory; if saving fails, the result is empty.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

class TestInbox : public QObject
{
    Q_OBJECT

private slots:
    void newestFirstEachOnce();
    void boundedAndEmptied();
    void markReadUpTo();
    void plainBoundedText();
    void pollInterval_data();
    void pollInterval();
    void avatarStored_data();
    void avatarStored();
    void avatarOnlyFromTheWeb_data();
    void avatarOnlyFromTheWeb();
};

void TestInbox::newestFirstEachOnce()
{
    CUserMessageModel model;
    // Ids 3 and 1 first; the next poll adds 5 and 2 and repeats 3, giving four rows ordered 5, 3,
    // 2, 1.
    model.applyMessages({message(3, 0), message(1, 1)});
    // A later poll brings a newer one and repeats an old one.
    model.applyMessages({message(5, 0), message(3, 0), message(2, 1)});
    QCOMPARE(model.length(), 4);
    QList<int> ids;
    for (int row = 0; row < model.length(); ++row)
        ids << model.get(row, "id").toInt();
    QCOMPARE(ids, QList<int>({5, 3, 2, 1}));
    QCOMPARE(model.newestId(), 5);
    // Messages without a usable id are no messages.
    model.applyMessages({message(0, 0), QJsonObject{{"title", "no id"}}, QJsonValue("text")});
    QCOMPARE(model.length(), 4);
}

void TestInbox::boundedAndEmptied()
{
    CUserMessageModel model;
    QJsonArray many;
    // kMaxMessages + 30 messages: the model keeps only kMaxMessages rows, but newestId is still
    // the highest id.
    for (int id = 1; id <= CUserMessageModel::kMaxMessages + 30; ++id)
        many.append(message(id, 0));
    model.applyMessages(many);
    QCOMPARE(model.length(), CUserMessageModel::kMaxMessages);
    QCOMPARE(model.newestId(), CUserMessageModel::kMaxMessages + 30);
    // An empty poll clears the rows and resets newestId to 0.
    model.applyMessages(QJsonArray());
    QCOMPARE(model.length(), 0);
    QCOMPARE(model.newestId(), 0);
}

void TestInbox::markReadUpTo()
{
    CUserMessageModel model;
    model.applyMessages({message(9, 0), message(7, 0), message(4, 0)});
    QVERIFY(model.hasUnread());
    // Marks 7 and the older 4 as read (status 1) and leaves the newer 9 unread.
    model.markReadUpTo(7);
    QCOMPARE(model.get(0, "status").toInt(), 0);
    QCOMPARE(model.get(1, "status").toInt(), 1);
    QCOMPARE(model.get(2, "status").toInt(), 1);
    model.markReadUpTo(9);
    QVERIFY(!model.hasUnread());
}

void TestInbox::plainBoundedText()
{
    CUserMessageModel model;
    QJsonObject hostile = message(1, 0, "<a href='x'>link</a>\r\nsecond line");
    hostile.insert("describtion", QString(5000, 'x'));
    hostile.insert("url", 42);
    model.applyMessages({hostile});
    // Each of CR and LF becomes a space and the markup stays as text; the description is cut to at
    // most 500 characters, and a missing icon reads as an empty string.
    QCOMPARE(model.get(0, "title").toString(), QString("<a href='x'>link</a>  second line"));
    QVERIFY(model.get(0, "describtion").toString().size() <= 500);
    QCOMPARE(model.get(0, "url").toInt(), 42);
    QCOMPARE(model.get(0, "icon").toString(), QString());
}

void TestInbox::pollInterval_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<int>("interval");
    // The value is a text count of seconds and the result is in milliseconds, clamped to
    // 5000..86400000; "1" gives 5000 and "31536000" gives 86400000.
    QTest::newRow("ten minutes") << QJsonValue("600") << 600000;
    QTest::newRow("five seconds") << QJsonValue("5") << 5000;
    QTest::newRow("one second is raised") << QJsonValue("1") << 5000;
    QTest::newRow("a day") << QJsonValue("86400") << 86400000;
    QTest::newRow("a year is lowered") << QJsonValue("31536000") << 86400000;
    // This many seconds is about 9.22e18 ms, close to the qint64 limit, and must still clamp to
    // the day.
    QTest::newRow("past 64 bits of milliseconds") << QJsonValue("9223372036854775") << 86400000;
    // -1 means the interval is not changed.
    QTest::newRow("zero keeps it") << QJsonValue("0") << -1;
    QTest::newRow("negative keeps it") << QJsonValue("-30") << -1;
    QTest::newRow("not a number keeps it") << QJsonValue("ten") << -1;
    QTest::newRow("a number, not a text, keeps it") << QJsonValue(60) << -1;
    QTest::newRow("missing keeps it") << QJsonValue() << -1;
}

void TestInbox::pollInterval()
{
    QFETCH(QJsonValue, value);
    QFETCH(int, interval);
    QJsonObject param{{"name", "messagetimer"}, {"instruct", "seconds"}};
    // A null value leaves the "value" key out, which is the "missing" row.
    if (!value.isNull())
        param.insert("value", value);
    QCOMPARE(CKSAppInstance::pollIntervalMs(param), interval);
}

void TestInbox::avatarStored_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("stored");
    const QImage picture = LvTest::makeImage(300, 200);
    QTest::newRow("png") << encoded(picture, "PNG") << true;
    QTest::newRow("jpeg") << encoded(picture, "JPG") << true;
    QTest::newRow("tall") << encoded(LvTest::makeImage(40, 900), "PNG") << true;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("text") << QByteArray("<html>not a picture</html>") << false;
    QTest::newRow("cut png") << encoded(picture, "PNG").left(300) << false;
    // Only 10 pixels tall, but too wide to be accepted.
    QImage huge(5000, 10, QImage::Format_Mono);
    huge.fill(0);
    QTest::newRow("wider than allowed") << encoded(huge, "PNG") << false;
}

void TestInbox::avatarStored()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, stored);
    QTemporaryDir folder;
    // The "avatar" folder does not exist in the fresh temporary folder, so a successful store also
    // creates it.
    const QString file = folder.filePath("avatar/a.png");
    QCOMPARE(CAvatarFetch::store(bytes, file), stored);
    QCOMPARE(QFile::exists(file), stored);
    if (stored)
        QCOMPARE(QImage(file).size(), QSize(CAvatarFetch::kShownSide, CAvatarFetch::kShownSide));
}

void TestInbox::avatarOnlyFromTheWeb_data()
{
    QTest::addColumn<QString>("address");
    // None of these is a web address, so no fetch may happen.
    QTest::newRow("local file") << "file:///etc/hostname";
    QTest::newRow("resource") << "qrc:/images/logo.svg";
    QTest::newRow("data") << "data:image/png;base64,iVBORw0KGgo=";
    QTest::newRow("empty") << "";
    QTest::newRow("no scheme") << "/etc/hostname";
}

void TestInbox::avatarOnlyFromTheWeb()
{
    QFETCH(QString, address);
    QTemporaryDir folder;
    CAvatarFetch fetch(folder.path());
    QSignalSpy fetched(&fetch, &CAvatarFetch::fetched);
    fetch.fetch(address);
    // The count is checked right after fetch(), so the empty result is emitted before fetch()
    // returns, and nothing is written to the folder.
    QCOMPARE(fetched.count(), 1);
    QCOMPARE(fetched.first().first().toString(), QString());
    QVERIFY(QDir(folder.path()).isEmpty());
}

QTEST_GUILESS_MAIN(TestInbox)
#include "test_inbox.moc"
