/*
 * Exercises the transfer-history store against a real SQLite file in a temporary folder. Rows are
 * inserted, updated by state or by result, flushed on an auto-save tick, on close or before an
 * insert that would exceed kMaxPending, and read back with openAndLoad. The tests expect writes to
 * wait in a pending list until one of those flushes, and after a flush to go straight to the file.
 * Each check reads the file through a separate connection, so a write that never left the store's
 * own connection is caught.
 */
#include <QDateTime>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "chistorydbdata.h"

namespace {

// Only guid, the dates and the file name vary. The fixed status 1 and sendtype 1 are the baselines
// the update tests compare against, and createdate is also used as modifieddate so that a later
// change shows up as modifieddate>100.
CHistoryRow makeRow(const QString &guid, qint64 created, const QString &file = QStringLiteral("a.jpg"))
{
    CHistoryRow row;
    row.guid = guid;
    row.userfrom = QStringLiteral("alice");
    row.fromplatform = 1;
    row.userto = QStringLiteral("alice");
    row.toplatform = 2;
    row.file = file;
    row.filesize = 1234;
    row.filedesc = QStringLiteral("Image file");
    row.url = QStringLiteral("http://127.0.0.1/f/1.jpg");
    row.status = 1;
    row.sendtype = 1;
    row.createdate = created;
    row.modifieddate = created;
    return row;
}

// Rows in the file, read through a connection of the test's own.
int rowsOnDisk(const QString &folder, const QString &where = QStringLiteral("1=1"))
{
    // Stays -1 when the file cannot be opened or the query fails, so a comparison with 0 tells an
    // unreadable file or table apart from an empty one.
    int count = -1;
    {
        // A named connection keeps this reader apart from the store's own. The inner scope
        // destroys the QSqlDatabase handle before removeDatabase runs, which Qt needs in order to
        // drop a connection without a still-in-use warning.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "test-reader");
        db.setDatabaseName(folder + "/history.db");
        if (db.open()) {
            QSqlQuery q(db);
            // where is pasted into the statement, so callers pass plain SQL conditions such as
            // status=3 and result=200.
            if (q.exec("select count(*) from histories where " + where) && q.next())
                count = q.value(0).toInt();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("test-reader");
    return count;
}

} // namespace

class TestTransferHistory : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test. The folder itself is created once, with the test object, and lives
    // for the whole run.
    void init() { QVERIFY(m_dir.isValid()); }
    // Deleting the file after each test keeps the cases independent: a row left by one test would
    // otherwise change the next test's counts.
    void cleanup() { QFile::remove(m_dir.filePath("history.db")); }

    void createStatementIsTheOldText();
    void newDatabaseHasTheTable();
    void foreignFileIsReplaced_data();
    void foreignFileIsReplaced();
    void textValuesRoundTrip_data();
    void textValuesRoundTrip();
    void rowsLoadNewestFirst();
    void pendingChangeSendsNoSql_data();
    void pendingChangeSendsNoSql();
    void flushedRowIsUpdatedInFile();
    void flushesBeforeThe501stRow();
    void reopenedRowIsUpdatedNotDoubled();

private:
    QTemporaryDir m_dir;
};

void TestTransferHistory::createStatementIsTheOldText()
{
    const QString text = CHistoryDBData::createStatement();
    // The text is pinned by its length, its tab count and its two ends, which fixes its exact
    // spacing. newDatabaseHasTheTable depends on that spacing, because SQLite keeps the CREATE
    // text verbatim in sqlite_master.
    QCOMPARE(text.size(), 851);
    QCOMPARE(text.count('\t'), 5);
    QVERIFY(text.startsWith("CREATE TABLE %1 (                             historyid       INTEGER PRIMARY KEY"));
    QVERIFY(text.endsWith("modifieddate    int                          )"));
}

void TestTransferHistory::newDatabaseHasTheTable()
{
    CHistoryDBData db;
    QVERIFY(db.open(m_dir.path()));
    db.close();
    QSqlDatabase reader = QSqlDatabase::addDatabase("QSQLITE", "schema");
    reader.setDatabaseName(m_dir.filePath("history.db"));
    QVERIFY(reader.open());
    QSqlQuery q(reader);
    QVERIFY(q.exec("select sql from sqlite_master where name='histories'"));
    QVERIFY(q.next());
    // sqlite_master stores the CREATE text exactly as it was given. This equality therefore holds
    // only when the table was created from createStatement with %1 filled by histories.
    QCOMPARE(q.value(0).toString(), CHistoryDBData::createStatement().arg("histories"));
    q.finish();
    reader.close();
    // Assigning an empty handle releases the last reference to the connection, so removeDatabase
    // can drop it without a warning.
    reader = QSqlDatabase();
    QSqlDatabase::removeDatabase("schema");
}

void TestTransferHistory::foreignFileIsReplaced_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("text") << QByteArray("not a database at all\n");
    QTest::newRow("empty") << QByteArray();
    // The 16-byte format signature followed by 84 filler bytes makes a 100-byte header that starts
    // like a database but whose other fields are not valid.
    QTest::newRow("sqlite-header-only") << QByteArray("SQLite format 3\0", 16) + QByteArray(84, '\xff');
}

void TestTransferHistory::foreignFileIsReplaced()
{
    QFETCH(QByteArray, content);
    QFile file(m_dir.filePath("history.db"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    CHistoryDBData db;
    QList<CHistoryRow> rows;
    // For each content the open is expected to succeed with no rows and then accept an insert that
    // reaches the file on close. An unusable file is replaced instead of failing the open.
    QVERIFY(db.openAndLoad(m_dir.path(), &rows));
    QVERIFY(rows.isEmpty());
    db.insert(makeRow("g1", 100));
    db.close();
    QCOMPARE(rowsOnDisk(m_dir.path()), 1);
}

void TestTransferHistory::textValuesRoundTrip_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("quote") << QStringLiteral("it's.jpg");
    // Quotes, SQL text, placeholders such as %1 and ?, and non-Latin text must come back
    // unchanged. The guid g'1 puts a quote into a key column as well.
    QTest::newRow("statement") << QStringLiteral("x'); drop table histories; --.jpg");
    QTest::newRow("brackets") << QStringLiteral("[guid] \"q\" %1 ?.png");
    QTest::newRow("unicode") << QStringLiteral("фото 写真.jpg");
}

void TestTransferHistory::textValuesRoundTrip()
{
    QFETCH(QString, file);
    CHistoryDBData db;
    QVERIFY(db.open(m_dir.path()));
    CHistoryRow row = makeRow("g'1", 100, file);
    row.filedesc = file;
    db.insert(row);
    db.close();
    QList<CHistoryRow> rows;
    QVERIFY(db.openAndLoad(m_dir.path(), &rows));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].file, file);
    QCOMPARE(rows[0].filedesc, file);
    QCOMPARE(rows[0].guid, QStringLiteral("g'1"));
    QCOMPARE(rows[0].createdate, qint64(100));
    // historyid is the INTEGER PRIMARY KEY that the database assigns, so a positive value shows
    // the row came back from the file.
    QVERIFY(rows[0].historyid > 0);
}

void TestTransferHistory::rowsLoadNewestFirst()
{
    CHistoryDBData db;
    QVERIFY(db.open(m_dir.path()));
    // Inserted out of date order, so the loaded order 300, 200, 100 has to come from sorting by
    // createdate.
    db.insert(makeRow("old", 100));
    db.insert(makeRow("newest", 300));
    db.insert(makeRow("middle", 200));
    db.close();
    QList<CHistoryRow> rows;
    QVERIFY(db.openAndLoad(m_dir.path(), &rows));
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0].guid, QStringLiteral("newest"));
    QCOMPARE(rows[1].guid, QStringLiteral("middle"));
    QCOMPARE(rows[2].guid, QStringLiteral("old"));
}

void TestTransferHistory::pendingChangeSendsNoSql_data()
{
    QTest::addColumn<bool>("stateChange");
    QTest::newRow("state") << true;
    QTest::newRow("result") << false;
}

void TestTransferHistory::pendingChangeSendsNoSql()
{
    QFETCH(bool, stateChange);
    CHistoryDBData db;
    QVERIFY(db.open(m_dir.path()));
    db.insert(makeRow("g1", 100));
    if (stateChange)
        db.updateState("g1", 3, 200, 1);
    else
        db.updateResult("g1", 502);
    // Nothing is on disk yet. pendingCount staying at 1 shows the update merged into the pending
    // insert instead of queuing a second change.
    QCOMPARE(rowsOnDisk(m_dir.path()), 0);
    QCOMPARE(db.pendingCount(), 1);
    db.onAutoSaveTimeout();
    QCOMPARE(db.pendingCount(), 0);
    // updateState is expected to set status, result and toplatform from its numbers, e.g. (3, 200,
    // 1). updateResult keeps the row's status of 1 and sets result to 502.
    const QString expected = stateChange ? "status=3 and result=200 and toplatform=1" : "status=1 and result=502";
    QCOMPARE(rowsOnDisk(m_dir.path(), expected + " and modifieddate>100"), 1);
}

void TestTransferHistory::flushedRowIsUpdatedInFile()
{
    CHistoryDBData db;
    QVERIFY(db.open(m_dir.path()));
    db.insert(makeRow("g1", 100));
    db.insert(makeRow("g2", 100));
    db.onAutoSaveTimeout();
    // The rows were already flushed, so these updates are expected to go straight to the file and
    // leave nothing pending.
    db.updateState("g1", 2, 500, 5);
    db.updateResult("g2", 502);
    QCOMPARE(db.pendingCount(), 0);
    // modifieddate=100 shows that updating a flushed row leaves modifieddate as it was inserted,
    // unlike the pending case above, where it grows past 100.
    QCOMPARE(rowsOnDisk(m_dir.path(), "guid='g1' and status=2 and result=500 and toplatform=5 and modifieddate=100"),
             1);
    QCOMPARE(rowsOnDisk(m_dir.path(), "guid='g2' and status=1 and result=502"), 1);
}

void TestTransferHistory::flushesBeforeThe501stRow()
{
    CHistoryDBData db;
    QVERIFY(db.open(m_dir.path()));
    // Exactly kMaxPending inserts fill the pending list without any write.
    for (int i = 0; i < CHistoryDBData::kMaxPending; ++i)
        db.insert(makeRow(QString::number(i), i));
    QCOMPARE(rowsOnDisk(m_dir.path()), 0);
    // This insert would exceed the limit, so the full list is written first and only the new row
    // stays pending. Close then writes that row, for kMaxPending + 1 rows in all.
    db.insert(makeRow("last", 1000));
    QCOMPARE(rowsOnDisk(m_dir.path()), CHistoryDBData::kMaxPending);
    QCOMPARE(db.pendingCount(), 1);
    db.close();
    QCOMPARE(rowsOnDisk(m_dir.path()), CHistoryDBData::kMaxPending + 1);
}

void TestTransferHistory::reopenedRowIsUpdatedNotDoubled()
{
    CHistoryDBData db;
    QVERIFY(db.open(m_dir.path()));
    db.insert(makeRow("g1", 100));
    db.onAutoSaveTimeout();
    CHistoryRow again = makeRow("g1", 100);
    again.status = 3;
    // Inserting the same guid again after a flush must update the stored row, so status 3 replaces
    // 1 and the count stays at one.
    db.insert(again);
    db.close();
    QCOMPARE(rowsOnDisk(m_dir.path()), 1);
    QCOMPARE(rowsOnDisk(m_dir.path(), "status=3"), 1);
}

// Creates a QCoreApplication without a GUI, which is enough for the SQL driver and the event loop.
QTEST_GUILESS_MAIN(TestTransferHistory)
#include "test_transferhistory.moc"
