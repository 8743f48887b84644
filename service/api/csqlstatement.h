#pragma once

#include <QByteArray>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

// One prepared statement with bound parameters: the only way the service
// puts values into SQL. Parameters are bound by position, from 1.
class CSqlStatement
{
public:
    CSqlStatement(sqlite3 *db, const char *sql);
    ~CSqlStatement();
    CSqlStatement(const CSqlStatement &) = delete;
    CSqlStatement &operator=(const CSqlStatement &) = delete;

    bool isValid() const { return m_statement != nullptr; }
    CSqlStatement &bind(int index, const QString &value);
    CSqlStatement &bind(int index, const QByteArray &blob);
    CSqlStatement &bind(int index, qint64 value);
    CSqlStatement &bindNull(int index);
    // Steps once: true while a row is there.
    bool next();
    // Runs a statement that returns no rows; false on any error.
    bool exec();

    QString text(int column) const;
    qint64 integer(int column) const;
    bool isNull(int column) const;

private:
    sqlite3_stmt *m_statement = nullptr;
    bool m_failed = false;
};
