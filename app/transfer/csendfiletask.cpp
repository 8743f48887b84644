/*
 * Owns the controller's CTaskItem objects as its children and keeps them in list order. Lookups by
 * guid or exchange id are linear. Each setter finds the item, changes its fields and stamps
 * modified through touched. It then returns a CSendFileItem copy, or a default-constructed one for
 * an unknown guid. add replaces any item with the same guid and trims finished items beyond
 * kMaxItems; loadHistory rebuilds the whole list from stored rows.
 */
#include "csendfiletask.h"

#include <QDateTime>

#include "immessage.h"

namespace {

qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

} // namespace

CSendFileTask::CSendFileTask(QObject *parent)
    : QObject(parent)
{ }

CTaskItem *CSendFileTask::add(CTaskItem *item, bool append)
{
    item->setParent(this);
    item->created = item->modified = now();
    for (int i = 0; i < m_items.size(); ++i) {
        // An empty guid never matches, so such items are always added as new entries.
        if (!item->guid.isEmpty() && m_items.at(i)->guid == item->guid) {
            // The old item is freed, so any pointer kept to it is left dangling. The count is
            // unchanged, so no trimming follows.
            delete m_items.at(i);
            m_items[i] = item;
            return item;
        }
    }
    if (append)
        m_items.append(item);
    else
        m_items.prepend(item);
    dropOldest();
    return item;
}

void CSendFileTask::dropOldest()
{
    // The loop walks from the end, which holds the oldest items when new ones are prepended. It
    // deletes only Done or AnsweredByPeer items until the count fits. With too few finished items
    // the list stays above kMaxItems.
    for (int i = m_items.size() - 1; i >= 0 && m_items.size() > kMaxItems; --i) {
        if (m_items.at(i)->status == CTaskItem::Done || m_items.at(i)->status == CTaskItem::AnsweredByPeer)
            delete m_items.takeAt(i);
    }
}

void CSendFileTask::remove(const QString &guid)
{
    CTaskItem *item = findByGuid(guid);
    // For an unknown guid item is null, so removeOne finds nothing and delete does nothing.
    m_items.removeOne(item);
    delete item;
}

void CSendFileTask::clear()
{
    qDeleteAll(m_items);
    m_items.clear();
}

CTaskItem *CSendFileTask::findByGuid(const QString &guid) const
{
    for (CTaskItem *item : m_items)
        if (item->guid == guid)
            return item;
    return nullptr;
}

CTaskItem *CSendFileTask::findByExchangeId(const QString &exchangeId) const
{
    for (CTaskItem *item : m_items)
        if (!item->exchangeId.isEmpty() && item->exchangeId == exchangeId)
            return item;
    return nullptr;
}

QStringList CSendFileTask::pendingOffers() const
{
    QStringList guids;
    for (const CTaskItem *item : m_items)
        if (item->status == CTaskItem::NotOffered && item->described && !item->isReceive && !item->url.isEmpty()
            && item->sendType == CTaskItem::ThroughService)
            guids << item->guid;
    return guids;
}

int CSendFileTask::countRetry(const QString &guid)
{
    CTaskItem *item = findByGuid(guid);
    if (!item)
        return 0;
    // An unknown guid gives 0; otherwise the first retry returns 1.
    item->modified = now();
    return ++item->retries;
}

CSendFileItem CSendFileTask::touched(CTaskItem *item) const
{
    item->modified = now();
    return item->copy();
}

CSendFileItem CSendFileTask::setTransferring(const QString &guid, bool flag)
{
    CTaskItem *item = findByGuid(guid);
    if (!item)
        return CSendFileItem();
    // The flag is stored in the item's receiving field.
    item->receiving = flag;
    return touched(item);
}

CSendFileItem CSendFileTask::setResult(const QString &guid, int result)
{
    CTaskItem *item = findByGuid(guid);
    if (!item)
        return CSendFileItem();
    item->result = result;
    return touched(item);
}

CSendFileItem CSendFileTask::setStatus(const QString &guid, int status, int result)
{
    CTaskItem *item = findByGuid(guid);
    if (!item)
        return CSendFileItem();
    item->status = status;
    item->result = result;
    return touched(item);
}

CSendFileItem CSendFileTask::markOffered(const QString &guid, const QString &url, int status)
{
    CTaskItem *item = findByGuid(guid);
    if (!item)
        return CSendFileItem();
    // Marking an item offered also forces it to outgoing and to the service send type.
    item->described = true;
    item->isReceive = false;
    item->status = status;
    item->url = url;
    item->sendType = CTaskItem::ThroughService;
    return touched(item);
}

CSendFileItem CSendFileTask::setProgress(const QString &guid, qint64 done)
{
    CTaskItem *item = findByGuid(guid);
    if (!item)
        return CSendFileItem();
    item->received = done;
    return touched(item);
}

CSendFileItem CSendFileTask::setPeerConnected(const QString &guid, bool flag)
{
    CTaskItem *item = findByGuid(guid);
    if (!item)
        return CSendFileItem();
    item->peerConnected = flag;
    return touched(item);
}

QList<CSendFileItem> CSendFileTask::loadHistory(const QString &account, const QList<CHistoryRow> &rows)
{
    // clear deletes the existing items, so pointers from findByGuid stop being valid.
    clear();
    QList<CSendFileItem> copies;
    for (const CHistoryRow &row : rows) {
        auto *item = new CTaskItem(this);
        item->guid = row.guid;
        // Phone and PC share the account, so the sending platform tells the
        // direction; a row of another account is incoming as well.
        item->isReceive = row.fromplatform != IMMessage::kPlatformPC || row.userfrom != account;
        // The peer is the other side: the sender for incoming rows, the recipient for outgoing
        // ones.
        item->peer = item->isReceive ? row.userfrom : row.userto;
        item->fileName = row.file;
        item->fileDesc = row.filedesc;
        item->fileSize = row.filesize;
        item->url = row.url;
        item->result = row.result;
        item->status = row.status;
        item->sendType = row.sendtype;
        item->created = row.createdate;
        // Timestamps come from the row rather than from now, and loading does not trim to
        // kMaxItems.
        item->modified = row.modifieddate;
        item->described = true;
        m_items.append(item);
        copies << item->copy();
    }
    return copies;
}
