// The transfer list: the controller's tasks and the model the user interface
// shows, each row an independent copy.

#include <QSignalSpy>
#include <QtTest>

#include "csendfilemodel.h"
#include "csendfiletask.h"

namespace {

// Checks the transfer list without any network: CSendFileModel, whose rows are keyed by guid and
// read through numbered roles, and CSendFileTask, which keeps one task per guid. One helper builds
// an item from a guid and byte counts, naming its file after the guid. The other reads the model's
// guids back in row order, so a whole ordering is compared at once. The model checks cover where a
// row lands, replacement, unknown guids, the percent text and reads outside the table; the task
// checks cover replacement, retry counts, pending offers and rows loaded from history.
CSendFileItem item(const QString &guid, qint64 done = 0, qint64 total = 0)
{
    CSendFileItem it;
    it.guid = guid;
    it.fileName = guid + ".jpg";
    it.bytesDone = done;
    it.bytesTotal = total;
    return it;
}

QStringList guids(const CSendFileModel &model)
{
    QStringList list;
    for (int row = 0; row < model.rowCount(); ++row)
        list << model.data(model.index(row), CSendFileModel::GuidRole).toString();
    return list;
}

} // namespace

class TestSendFileModel : public QObject
{
    Q_OBJECT
private slots:
    void rolesAreNumberedFrom257();
    void addInsertsOrReplaces();
    void updateOfUnknownGuidChangesNothing();
    void removeAndClear();
    void percent_data();
    void percent();
    void outsideRowsAreInvalid();
    void taskReplacesSameGuid();
    void pendingOffersAreUploadedOutgoingOnes();
    void historyRowsTellDirectionByPlatform();
};

void TestSendFileModel::rolesAreNumberedFrom257()
{
    // 257 is Qt::UserRole + 1; each name must sit at its own number in this order, and the size
    // check rules out any extra role, 14 in all.
    const QHash<int, QByteArray> roles = CSendFileModel().roleNames();
    const QList<QByteArray> names{"guid",       "peername",     "asreceiver",  "filename", "filedesc",
                                  "filesize",   "fileurl",      "status",      "result",   "sendtype",
                                  "createdate", "modifieddate", "transfering", "percent"};
    QCOMPARE(roles.size(), names.size());
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(roles.value(257 + i), names.at(i));
}

void TestSendFileModel::addInsertsOrReplaces()
{
    CSendFileModel model;
    // The spy starts before the inserts, so the count below also shows that inserting fires no
    // dataChanged.
    QSignalSpy changed(&model, &CSendFileModel::dataChanged);
    // The flag picks the end: false puts a new guid in front, true behind, so a, then b, then c at
    // the back give b, a, c.
    model.addSendFile(item("a"), false);
    model.addSendFile(item("b"), false);
    model.addSendFile(item("c"), true);
    QCOMPARE(guids(model), (QStringList{"b", "a", "c"}));
    CSendFileItem again = item("a");
    again.status = 3;
    // A known guid is replaced where it stands: the order is kept, exactly one dataChanged fires,
    // and row 1 then reads status 3.
    model.addSendFile(again, false);
    QCOMPARE(guids(model), (QStringList{"b", "a", "c"}));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(model.data(model.index(1), CSendFileModel::StatusRole).toInt(), 3);
    // item() leaves the creation date at its default, yet the replaced row reports one.
    QVERIFY(!model.data(model.index(1), CSendFileModel::CreateDateRole).toString().isEmpty());
}

void TestSendFileModel::updateOfUnknownGuidChangesNothing()
{
    CSendFileModel model;
    model.addSendFile(item("a"), false);
    QSignalSpy changed(&model, &CSendFileModel::dataChanged);
    CSendFileItem other = item("zzz");
    other.result = 502;
    // An update for a guid not listed changes nothing and does not add the row.
    model.updateSendFile(other);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(guids(model), QStringList{"a"});
    CSendFileItem known = item("a");
    known.result = 502;
    model.updateSendFile(known);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(model.data(model.index(0), CSendFileModel::ResultRole).toInt(), 502);
}

void TestSendFileModel::removeAndClear()
{
    CSendFileModel model;
    model.addSendFiles({item("a"), item("b"), item("c")});
    QCOMPARE(guids(model), (QStringList{"a", "b", "c"}));
    model.removeSendFile("b");
    model.removeSendFile("nope");
    QCOMPARE(guids(model), (QStringList{"a", "c"}));
    model.clearSendFiles();
    QCOMPARE(model.rowCount(), 0);
}

void TestSendFileModel::percent_data()
{
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("expected");
    // Worked cases: no total reads 0%; 300 of 100 is held at 100% and -3 at 0%; 3 GiB of 4 GiB
    // reads 75%, so sizes past the 32-bit range must still compute correctly.
    QTest::newRow("no total") << qint64(5) << qint64(0) << "0%";
    QTest::newRow("half") << qint64(50) << qint64(100) << "50%";
    QTest::newRow("more than all") << qint64(300) << qint64(100) << "100%";
    QTest::newRow("negative") << qint64(-3) << qint64(100) << "0%";
    QTest::newRow("big file") << qint64(3) * 1024 * 1024 * 1024 << qint64(4) * 1024 * 1024 * 1024 << "75%";
}

void TestSendFileModel::percent()
{
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(QString, expected);
    CSendFileModel model;
    model.addSendFile(item("a", done, total), false);
    QCOMPARE(model.data(model.index(0), CSendFileModel::PercentRole).toString(), expected);
}

void TestSendFileModel::outsideRowsAreInvalid()
{
    CSendFileModel model;
    model.addSendFile(item("a"), false);
    // Row 1 of a one-row model and a role past the table (UserRole + 99) both read as an invalid
    // QVariant.
    QVERIFY(!model.data(model.index(1), CSendFileModel::GuidRole).isValid());
    QVERIFY(!model.data(model.index(0), Qt::UserRole + 99).isValid());
}

void TestSendFileModel::taskReplacesSameGuid()
{
    CSendFileTask tasks;
    // QPointer clears itself when the task is deleted, which shows that the replacing add deletes
    // the task it displaces.
    QPointer<CTaskItem> first = new CTaskItem;
    first->guid = "g";
    tasks.add(first, false);
    auto *second = new CTaskItem;
    second->guid = "g";
    tasks.add(second, false);
    QCOMPARE(tasks.count(), 1);
    QVERIFY(first.isNull());
    QCOMPARE(tasks.findByGuid("g"), second);
    // Each countRetry call raises the guid's count and returns it: 1, then 2.
    QCOMPARE(tasks.countRetry("g"), 1);
    QCOMPARE(tasks.countRetry("g"), 2);
    // setStatus returns the task's data with the new result; for a guid not held it returns data
    // with an empty guid.
    QCOMPARE(tasks.setStatus("g", CTaskItem::Done, 200).result, 200);
    QVERIFY(tasks.setStatus("missing", 3, 200).guid.isEmpty());
}

void TestSendFileModel::pendingOffersAreUploadedOutgoingOnes()
{
    CSendFileTask tasks;
    // Adds a task and marks it offered with an address and an offer status, so each of the four
    // differs from the pending one in a single way.
    auto add = [&](const QString &guid, bool receive, const QString &url, int status) {
        auto *it = new CTaskItem;
        it->guid = guid;
        it->isReceive = receive;
        tasks.add(it, true);
        tasks.markOffered(guid, url, status);
        it->isReceive = receive;
    };
    add("waiting", false, "http://s/x", CTaskItem::NotOffered);
    add("no url", false, QString(), CTaskItem::NotOffered);
    add("sent", false, "http://s/x", CTaskItem::OfferSent);
    add("incoming", true, "http://s/x", CTaskItem::NotOffered);
    // Only the outgoing task that has an address and is still NotOffered is pending.
    QCOMPARE(tasks.pendingOffers(), QStringList{"waiting"});
}

void TestSendFileModel::historyRowsTellDirectionByPlatform()
{
    CSendFileTask tasks;
    CHistoryRow fromPhone;
    fromPhone.guid = "in";
    fromPhone.userfrom = fromPhone.userto = "alice";
    // Apart from the guid, only the sender's platform and the send type differ: platform 2 makes
    // the row incoming, platform 1 outgoing, between the same account.
    fromPhone.fromplatform = 2;
    fromPhone.sendtype = 1;
    CHistoryRow fromPc = fromPhone;
    fromPc.guid = "out";
    fromPc.fromplatform = 1;
    fromPc.sendtype = 0;
    const QList<CSendFileItem> items = tasks.loadHistory("alice", {fromPhone, fromPc});
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[0].isReceive, true);
    QCOMPARE(items[0].sendType, 1);
    QCOMPARE(items[1].isReceive, false);
    QCOMPARE(items[1].peer, QStringLiteral("alice"));
    QCOMPARE(tasks.count(), 2);
}

QTEST_GUILESS_MAIN(TestSendFileModel)
#include "test_sendfilemodel.moc"
