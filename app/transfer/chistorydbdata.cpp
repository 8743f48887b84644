/*
 * Keeps one account's transfer history in a SQLite file under a named connection, and batches
 * writes in memory. insert() queues a heap copy of the row. updateState() and updateResult()
 * change a queued row in place, or update the file directly when the row is not queued and the
 * database is open. flush() writes every queued row in one transaction, frees the queue whether or
 * not it was written, and runs from the timer, before the queue would pass kMaxPending, and from
 * close(). Each row is written by first trying an update by guid and inserting only when nothing
 * matched.
 */
#include "chistorydbdata.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Every instance uses this one connection name, so Qt holds a single such connection at a time.
const char kConnection[] = "history";
// Every column but historyid and guid, in table order; both generated statements and bindRow must
// agree with this list.
const char kColumns[] = "userfrom,fromplatform,userto,toplatform,file,filesize,filedesc,url,result,status,sendtype,"
                        "createdate,modifieddate";

qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

// Gives "update histories set userfrom=:userfrom,…,modifieddate=:modifieddate where guid=:guid";
// historyid is never written.
QString updateRowSql()
{
    QStringList pairs;
    for (const QString &column : QString::fromLatin1(kColumns).split(','))
        pairs << column + "=:" + column;
    return "update " + CHistoryDBData::tableName() + " set " + pairs.join(',') + " where guid=:guid";
}

// guid comes first and the names are bracketed: "insert into histories ([guid], [userfrom], …)
// values(:guid,:userfrom,…)"; historyid is left to autoincrement.
QString insertRowSql()
{
    const QStringList columns = ("guid," + QString::fromLatin1(kColumns)).split(',');
    QStringList brackets, values;
    for (const QString &column : columns) {
        brackets << '[' + column + ']';
        values << ':' + column;
    }
    return "insert into " + CHistoryDBData::tableName() + " (" + brackets.join(", ") + ") values(" + values.join(',')
        + ')';
}

// Binds all fourteen placeholders; in the update, guid appears only in the where clause.
void bindRow(QSqlQuery &q, const CHistoryRow &row)
{
    q.bindValue(":guid", row.guid);
    q.bindValue(":userfrom", row.userfrom);
    q.bindValue(":fromplatform", row.fromplatform);
    q.bindValue(":userto", row.userto);
    q.bindValue(":toplatform", row.toplatform);
    q.bindValue(":file", row.file);
    q.bindValue(":filesize", row.filesize);
    q.bindValue(":filedesc", row.filedesc);
    q.bindValue(":url", row.url);
    q.bindValue(":result", row.result);
    q.bindValue(":status", row.status);
    q.bindValue(":sendtype", row.sendtype);
    q.bindValue(":createdate", row.createdate);
    q.bindValue(":modifieddate", row.modifieddate);
}

// Reads by position, so it relies on select * returning the columns in createStatement's order: 0
// is historyid, and 13 and 14 are the dates.
CHistoryRow readRow(const QSqlQuery &q)
{
    CHistoryRow row;
    row.historyid = q.value(0).toInt();
    row.guid = q.value(1).toString();
    row.userfrom = q.value(2).toString();
    row.fromplatform = q.value(3).toInt();
    row.userto = q.value(4).toString();
    row.toplatform = q.value(5).toInt();
    row.file = q.value(6).toString();
    row.filesize = q.value(7).toInt();
    row.filedesc = q.value(8).toString();
    row.url = q.value(9).toString();
    row.result = q.value(10).toInt();
    row.status = q.value(11).toInt();
    row.sendtype = q.value(12).toInt();
    row.createdate = q.value(13).toLongLong();
    row.modifieddate = q.value(14).toLongLong();
    return row;
}

} // namespace

CHistoryDBData::CHistoryDBData(QObject *parent)
    : CDBRoot(true, parent)
{
    // The timer runs from construction, before any open(), so rows queued while no database is
    // open are dropped at the next tick.
    m_flushTimer.setInterval(kFlushIntervalMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &CHistoryDBData::onAutoSaveTimeout);
    m_flushTimer.start();
}

CHistoryDBData::~CHistoryDBData()
{
    // close() flushes only while open; rows still queued after it are freed here.
    close();
    qDeleteAll(m_pending);
}

QString CHistoryDBData::createStatement()
{
    // Older installations made their table with this text; it stays as it was.
    return QStringLiteral("CREATE TABLE %1 ("
                          "                             historyid       INTEGER PRIMARY KEY autoincrement,"
                          "                             guid            VARCHAR(255),"
                          "                             userfrom        VARCHAR(255),"
                          "                             fromplatform    int,"
                          "                             userto          VARCHAR(255),"
                          "                             toplatform      int,"
                          "                             file            VARCHAR(255),"
                          "                             filesize\t\tint,"
                          "                             filedesc \t\tVARCHAR(1024),"
                          "                             url          \tVARCHAR(255),"
                          "                             result          int,"
                          "                             status          int,"
                          "                             sendtype        int,"
                          "                             createdate      int,"
                          "                              modifieddate    int"
                          "                          )");
}

bool CHistoryDBData::open(const QString &folder)
{
    // Closing first flushes and releases any database already open, so reopening for another
    // folder starts clean.
    close();
    m_folder = folder;
    const QString path = folder + "/history.db";
    const bool existed = QFile::exists(path);
    // An existing file counts as a history only if it opens and the probe query on the table
    // succeeds.
    if (existed && openFile(path) && hasTable()) {
        m_open = true;
        return true;
    }
    if (existed) {
        // Not a history of ours: start the account's history anew.
        m_db.close();
        QFile::remove(path);
    }
    // Opens or creates the file unless a connection is already open, then makes the table; any
    // failure closes everything, so m_open true means the table exists.
    m_open = (m_db.isOpen() || openFile(path)) && createTable();
    if (!m_open)
        close();
    return m_open;
}

bool CHistoryDBData::openFile(const QString &path)
{
    // The connection is registered once and reused while it is valid; close() removes it again.
    if (!m_db.isValid())
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kConnection));
    m_db.setDatabaseName(path);
    return m_db.open();
}

bool CHistoryDBData::hasTable()
{
    QSqlQuery q(m_db);
    // Any row count, zero included, succeeds; the query fails when the table or its historyid
    // column is missing or the file cannot be read as a database.
    return q.exec(QStringLiteral("select historyid from %1 where historyid=1").arg(tableName()));
}

bool CHistoryDBData::createTable()
{
    QSqlQuery q(m_db);
    if (q.exec(createStatement().arg(tableName())))
        return true;
    qDebug() << "history table not made:" << q.lastError().text();
    return false;
}

bool CHistoryDBData::openAndLoad(const QString &folder, QList<CHistoryRow> *rows)
{
    if (!open(folder))
        return false;
    *rows = load();
    return true;
}

QList<CHistoryRow> CHistoryDBData::load()
{
    QList<CHistoryRow> rows;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    // Newest first by createdate; a failed query yields an empty list. Rows still queued are not
    // part of what is read.
    if (!q.exec(QStringLiteral("select * from %1 order by createdate desc").arg(tableName())))
        return rows;
    while (q.next())
        rows << readRow(q);
    return rows;
}

void CHistoryDBData::close()
{
    if (m_open) {
        flush();
        m_open = false;
    }
    if (m_db.isValid()) {
        m_db.close();
        // The handle is dropped before removeDatabase, because Qt warns when a connection is
        // removed while a QSqlDatabase still refers to it.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QLatin1String(kConnection));
    }
}

void CHistoryDBData::insert(const CHistoryRow &row)
{
    // The flush comes before adding, so the queue never holds more than kMaxPending rows: the
    // 501st insert first writes the 500 already queued.
    if (m_pending.size() >= kMaxPending)
        flush();
    lock();
    // Each queued row is a heap copy owned by the list until flush() frees it.
    m_pending << new CHistoryRow(row);
    unlock();
}

CHistoryRow *CHistoryDBData::findPending(const QString &guid)
{
    // Linear search; when a guid was inserted twice, the first queued row wins.
    for (CHistoryRow *row : qAsConst(m_pending))
        if (row->guid == guid)
            return row;
    return nullptr;
}

void CHistoryDBData::updateState(const QString &guid, int status, int result, int toplatform)
{
    lock();
    // A queued row changes in place with a new modifieddate and reaches the file at the next
    // flush.
    if (CHistoryRow *row = findPending(guid)) {
        row->status = status;
        row->result = result;
        row->toplatform = toplatform;
        row->modifieddate = now();
    } else if (m_open) {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("update %1 set toplatform=:toplatform,result=:result,status=:status where guid=:guid")
                      .arg(tableName()));
        q.bindValue(":toplatform", toplatform);
        q.bindValue(":result", result);
        q.bindValue(":status", status);
        q.bindValue(":guid", guid);
        q.exec();
    }
    unlock();
}

void CHistoryDBData::updateResult(const QString &guid, int result)
{
    lock();
    if (CHistoryRow *row = findPending(guid)) {
        row->result = result;
        row->modifieddate = now();
    } else if (m_open) {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("update %1 set result=:result where guid=:guid").arg(tableName()));
        q.bindValue(":result", result);
        q.bindValue(":guid", guid);
        q.exec();
    }
    unlock();
}

void CHistoryDBData::onAutoSaveTimeout()
{
    flush();
}

void CHistoryDBData::flush()
{
    lock();
    if (m_open) {
        // One transaction for the whole batch; the rows are freed afterwards whatever the outcome.
        m_db.transaction();
        for (CHistoryRow *row : qAsConst(m_pending))
            writeRow(row);
        m_db.commit();
    }
    // Without a database the rows have nowhere to go; they are not kept.
    qDeleteAll(m_pending);
    m_pending.clear();
    unlock();
}

// Update first, so a row flushed earlier is rewritten rather than duplicated; an update that
// matches no row falls through to the insert.
bool CHistoryDBData::writeRow(CHistoryRow *row)
{
    QSqlQuery update(m_db);
    update.prepare(updateRowSql());
    bindRow(update, *row);
    if (update.exec() && update.numRowsAffected() > 0)
        return true;
    QSqlQuery insert(m_db);
    insert.prepare(insertRowSql());
    bindRow(insert, *row);
    if (!insert.exec()) {
        qDebug() << "history row lost:" << insert.lastError().text();
        return false;
    }
    // historyid is set only on the queued copy, which flush() frees right after.
    row->historyid = insert.lastInsertId().toInt();
    return true;
}
