/*
 * Keeps one registered listing thread per folder, plus the replaced ones still finishing, and
 * forwards only the registered listing's queued signals. It turns listed items into rows of the
 * shared model. Row 0 is the placeholder tile, so listing position p maps to row p+1 minus the
 * number of deleted positions below p. A single-shot timer, started whenever a listing ends, ends
 * idle thumbnail workers once no listing is running or stopping.
 */
#include "cfolderlistings.h"

#include <algorithm>

#include "browsinglog.h"
#include "clocalfoldermanage.h"
#include "cphotolistrow.h"
#include "cthumbnailworkerpool.h"
#include "mainwindow/cobjectlistmodel.h"

CFolderListings::CFolderListings(CObjectListModel *model, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_workers(QSharedPointer<CThumbnailWorkerPool>::create())
{
    m_workersIdle.setSingleShot(true);
    m_workersIdle.setInterval(kWorkersIdleMs);
    connect(&m_workersIdle, &QTimer::timeout, this, &CFolderListings::onWorkersIdle);
}

CFolderListings::~CFolderListings()
{
    stopAll();
}

void CFolderListings::start(const QString &folder, const QString &filterWord, const QString &dropName,
                            const QString &appDataPath)
{
    // A running listing of the same folder is retired first, so at most one listing per folder is
    // registered.
    stop(folder);
    auto *listing = new CLocalFolderManage(folder, filterWord, dropName, appDataPath);
    listing->setWorkers(m_workers);
    {
        QMutexLocker locker(&m_listingMutex);
        m_listings.insert(folder, listing);
    }
    connect(listing, &CLocalFolderManage::notifyUpgradePhotoListModel, this, &CFolderListings::onListed,
            Qt::QueuedConnection);
    connect(listing, &CLocalFolderManage::notifyFolderThreadEnd, this, &CFolderListings::onEnded,
            Qt::QueuedConnection);
    connect(listing, &CLocalFolderManage::notifyDorpImageIndex, this, &CFolderListings::dropIndexListed,
            Qt::QueuedConnection);
    // Once run returns, the listing deletes itself through the event loop; m_stopping holds
    // QPointers so that this deletion is noticed.
    connect(listing, &QThread::finished, listing, &QObject::deleteLater);
    qCDebug(lcBrowsing) << "listing" << folder;
    listing->start();
}

void CFolderListings::stop(const QString &folder)
{
    QMutexLocker locker(&m_listingMutex);
    CLocalFolderManage *listing = m_listings.take(folder);
    if (!listing)
        return;
    // The old listing finishes its decodes in flight and its cache write on its
    // own and then deletes itself; nobody waits for it, and it is heard no more.
    disconnect(listing, nullptr, this, nullptr);
    listing->requestStop();
    // Null pointers left by listings that already deleted themselves are dropped before the new
    // one is added.
    m_stopping.removeAll(QPointer<CLocalFolderManage>());
    m_stopping.append(listing);
    qCDebug(lcBrowsing) << "replacing the listing of" << folder;
}

void CFolderListings::stopAll()
{
    QMutexLocker locker(&m_listingMutex);
    QList<CLocalFolderManage *> listings = m_listings.values();
    m_listings.clear();
    for (const QPointer<CLocalFolderManage> &stopping : qAsConst(m_stopping)) {
        if (stopping)
            listings.append(stopping.data());
    }
    m_stopping.clear();
    // Every listing is asked to stop before the first wait, so they wind down together rather than
    // one after another.
    for (CLocalFolderManage *listing : qAsConst(listings))
        listing->requestStop();
    m_workers->endDecodes();
    for (CLocalFolderManage *listing : qAsConst(listings)) {
        disconnect(listing, nullptr, this, nullptr);
        // stopAndWait blocks until the listing's thread has returned, and only then is the listing
        // deleted.
        listing->stopAndWait();
        delete listing;
    }
}

bool CFolderListings::isRunning(const QString &folder)
{
    QMutexLocker locker(&m_listingMutex);
    return m_listings.contains(folder);
}

// Signals a stopped listing queued before it was disconnected still arrive;
// only the folder's registered listing is heard.
bool CFolderListings::isStale(const QString &folder, const QObject *sender)
{
    if (!sender)
        return false;
    QMutexLocker locker(&m_listingMutex);
    // A replaced listing's folder maps to its successor or to nothing, so either way it differs
    // from sender.
    return m_listings.value(folder) != sender;
}

void CFolderListings::onListed(const QString &folder, const QJsonArray &items, int index, int checked)
{
    if (!isStale(folder, sender()))
        emit listed(folder, items, index, checked);
}

void CFolderListings::onEnded(const QString &folder)
{
    if (isStale(folder, sender())) {
        qCDebug(lcBrowsing) << "a replaced listing of" << folder << "ended";
        return;
    }
    {
        QMutexLocker locker(&m_listingMutex);
        // The listing is unregistered here, so isRunning reports false once its end has been
        // handled.
        m_listings.remove(folder);
    }
    qCDebug(lcBrowsing) << "listed" << folder;
    // Each end restarts the idle countdown; with the default 30 s, the workers outlive the last
    // listing by at least that long.
    m_workersIdle.start();
    emit ended(folder);
}

// Listings still running or finishing may yet send requests: the workers
// are looked at again later.
void CFolderListings::onWorkersIdle()
{
    bool listing = false;
    {
        QMutexLocker locker(&m_listingMutex);
        m_stopping.removeAll(QPointer<CLocalFolderManage>());
        listing = !m_listings.isEmpty() || !m_stopping.isEmpty();
    }
    // If endIdleWorkers returns false, the countdown is restarted, so the check repeats until it
    // succeeds.
    if (listing || !m_workers->endIdleWorkers())
        m_workersIdle.start();
}

void CFolderListings::clearRows()
{
    {
        QMutexLocker locker(&m_modelMutex);
        m_model->clear();
    }
    // The positions belong to the listing being cleared and would misplace a new listing's rows.
    m_deletedPositions.clear();
}

void CFolderListings::showPlaceholderOnly()
{
    QMutexLocker locker(&m_modelMutex);
    m_model->clear();
    m_model->append(CPhotoListRow::placeholder());
}

void CFolderListings::fill(const QJsonArray &items)
{
    const int count = items.size();
    QVariantList rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        // removeRow keeps m_deletedPositions sorted, which binary_search needs.
        if (!std::binary_search(m_deletedPositions.cbegin(), m_deletedPositions.cend(), i))
            rows.append(CPhotoListRow::fromItem(items.at(i).toObject(), i));
    }
    QMutexLocker locker(&m_modelMutex);
    m_model->clear();
    m_model->append(CPhotoListRow::placeholder());
    // One insertion for all rows: the grid is not rebuilt once per file.
    m_model->append(rows);
}

void CFolderListings::applyItem(int position, const QJsonObject &item)
{
    const int row = rowOfListed(position);
    // Row 0 is the placeholder and -1 marks a deleted item; neither is overwritten.
    if (row <= 0)
        return;
    QMutexLocker locker(&m_modelMutex);
    m_model->modifyItem(row, CPhotoListRow::fromItem(item, position));
}

int CFolderListings::removeRow(int row)
{
    QMutexLocker locker(&m_modelMutex);
    const QVariant position = m_model->get(row, "sortId");
    // Only a row whose sortId is valid and non-negative records a position; inserting at
    // lower_bound keeps the vector sorted.
    if (position.isValid() && position.toInt() >= 0) {
        const auto at = std::lower_bound(m_deletedPositions.begin(), m_deletedPositions.end(), position.toInt());
        m_deletedPositions.insert(at, position.toInt());
    }
    m_model->remove(row, 1);
    return m_model->length();
}

// The model row of the listing's item at position, or -1 when it was deleted.
int CFolderListings::rowOfListed(int position) const
{
    const auto at = std::lower_bound(m_deletedPositions.cbegin(), m_deletedPositions.cend(), position);
    if (at != m_deletedPositions.cend() && *at == position)
        return -1;
    // With deleted positions {2, 5}, position 7 has two deletions below it, giving row 7 + 1 - 2 =
    // 6.
    return position + 1 - int(at - m_deletedPositions.cbegin());
}
