#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

#include "chistoryrow.h"
#include "csendfileitem.h"
#include "ctaskitem.h"

// The controller's list of transfers, in order. Every change stamps the
// item's modified time; the caller emits the item's copy. Main thread only.
class CSendFileTask : public QObject
{
    Q_OBJECT
public:
    // Most transfers kept; the oldest finished ones go first.
    static constexpr int kMaxItems = 1000;

    explicit CSendFileTask(QObject *parent = nullptr);

    // Takes item; one with the same guid is replaced (and freed).
    CTaskItem *add(CTaskItem *item, bool append);
    void remove(const QString &guid);
    void clear();
    int count() const { return m_items.size(); }

    CTaskItem *findByGuid(const QString &guid) const;
    CTaskItem *findByExchangeId(const QString &exchangeId) const;
    // Outgoing transfers uploaded while the relay was away, to offer again.
    QStringList pendingOffers() const;

    int countRetry(const QString &guid);
    CSendFileItem setTransferring(const QString &guid, bool flag);
    CSendFileItem setResult(const QString &guid, int result);
    CSendFileItem setStatus(const QString &guid, int status, int result);
    CSendFileItem markOffered(const QString &guid, const QString &url, int status);
    CSendFileItem setProgress(const QString &guid, qint64 done);
    CSendFileItem setPeerConnected(const QString &guid, bool flag);

    // Replaces the list by the account's earlier transfers.
    QList<CSendFileItem> loadHistory(const QString &account, const QList<CHistoryRow> &rows);

private:
    CSendFileItem touched(CTaskItem *item) const;
    void dropOldest();

    QList<CTaskItem *> m_items;
};
