/*
 * Wraps one prepared SQLite statement. The constructor prepares it, the bind calls chain and
 * remember any failure, next and exec step it, the column readers read the current row, and the
 * destructor finalizes it. After a failed prepare or bind, both next and exec return false, so the
 * statement is not run.
 */
#include "csqlstatement.h"

#include <sqlite3.h>

CSqlStatement::CSqlStatement(sqlite3 *db, const char *sql)
{
    // A length of -1 makes SQLite read the SQL up to its terminating NUL.
    if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK) {
        qWarning("SQL prepare failed: %s", sqlite3_errmsg(db));
        m_statement = nullptr;
    }
}

CSqlStatement::~CSqlStatement()
{
    sqlite3_finalize(m_statement);
}

CSqlStatement &CSqlStatement::bind(int index, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is destroyed when
    // this method returns; parameter indexes start at 1.
    if (!m_statement || sqlite3_bind_text(m_statement, index, utf8.constData(), utf8.size(), SQLITE_TRANSIENT))
        m_failed = true;
    return *this;
}

CSqlStatement &CSqlStatement::bind(int index, const QByteArray &blob)
{
    if (!m_statement || sqlite3_bind_blob(m_statement, index, blob.constData(), blob.size(), SQLITE_TRANSIENT))
        m_failed = true;
    return *this;
}

CSqlStatement &CSqlStatement::bind(int index, qint64 value)
{
    if (!m_statement || sqlite3_bind_int64(m_statement, index, value))
        m_failed = true;
    return *this;
}

CSqlStatement &CSqlStatement::bindNull(int index)
{
    if (!m_statement || sqlite3_bind_null(m_statement, index))
        m_failed = true;
    return *this;
}

bool CSqlStatement::next()
{
    // A false result means either no more rows or an error; the two are not told apart here.
    return m_statement && !m_failed && sqlite3_step(m_statement) == SQLITE_ROW;
}

bool CSqlStatement::exec()
{
    if (!m_statement || m_failed)
        return false;
    const int result = sqlite3_step(m_statement);
    // SQLITE_ROW also counts as success, so a statement that returns rows still executes with one
    // step.
    if (result != SQLITE_DONE && result != SQLITE_ROW) {
        qWarning("SQL step failed: %s", sqlite3_errmsg(sqlite3_db_handle(m_statement)));
        return false;
    }
    return true;
}

QString CSqlStatement::text(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    // The byte count keeps embedded NUL characters; a NULL column gives a null QString.
    return data ? QString::fromUtf8(data, sqlite3_column_bytes(m_statement, column)) : QString();
}

qint64 CSqlStatement::integer(int column) const
{
    // A NULL column reads as 0 here; isNull tells the two apart.
    return sqlite3_column_int64(m_statement, column);
}

bool CSqlStatement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}
