#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QTimer>

#include "cdbroot.h"
#include "chistoryrow.h"

// The transfer history of one account in "history.db". Changes wait in a
// pending list and reach the file in one transaction every minute, before the
// 501st pending row and at close; a change to a pending row never touches the
// file. Every value reaches SQL as a bound value.
// Main thread only; the lock guards the pending list and the flush.
class CHistoryDBData : public CDBRoot
{
    Q_OBJECT
public:
    static constexpr int kFlushIntervalMs = 60000;
    static constexpr int kMaxPending = 500;

    explicit CHistoryDBData(QObject *parent = nullptr);
    ~CHistoryDBData() override;

    // The statement that makes the table; %1 is the table name.
    static QString createStatement();
    static QString tableName() { return QStringLiteral("histories"); }

    bool open(const QString &folder);
    bool openAndLoad(const QString &folder, QList<CHistoryRow> *rows);
    void close();
    bool isOpen() const { return m_open; }
    int pendingCount() const { return m_pending.size(); }

    void insert(const CHistoryRow &row);
    void updateState(const QString &guid, int status, int result, int toplatform);
    void updateResult(const QString &guid, int result);

public slots:
    void onAutoSaveTimeout();

private:
    bool openFile(const QString &path);
    bool hasTable();
    bool createTable();
    QList<CHistoryRow> load();
    void flush();
    bool writeRow(CHistoryRow *row);
    CHistoryRow *findPending(const QString &guid);

    QSqlDatabase m_db;
    bool m_open = false;
    QString m_folder;
    QTimer m_flushTimer;
    QList<CHistoryRow *> m_pending;
};
