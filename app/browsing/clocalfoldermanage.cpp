/*
 * A thread that lists one folder's picture files as JSON items. It takes thumbnails from the
 * folder's cache for unchanged files, decodes the rest, and emits the whole item array after each
 * one. Decoding follows a movable position, with a look-ahead decoder that uses worker processes
 * when a pool is set and decodes in process otherwise. A CCheckpointWriter streams settled items
 * to a CThumbCacheStream and writes the cache during and after the pass. Stop requests are polled
 * between items, and a semaphore released at the end of run lets stopAndWait learn that the
 * listing has returned.
 */
#include "clocalfoldermanage.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <cmath>

#include "browsinglog.h"
#include "ccheckpointwriter.h"
#include "clookaheaddecoder.h"
#include "cthreadpriority.h"
#include "cthumbcachestream.h"
#include "cthumbnailmaker.h"
#include "cthumbnailworkerpool.h"
#include "loading/cfilekinds.h"

namespace {
qint64 creationTime(const QFileInfo &info)
{
    const QDateTime birth = info.birthTime();
    // Falls back to the metadata change time when the file system gives no birth time.
    return (birth.isValid() ? birth : info.metadataChangeTime()).toMSecsSinceEpoch();
}

bool sameFile(const QJsonObject &cached, const QJsonObject &item)
{
    // A cached entry counts only if it was thumbnailed and its size and both times equal the fresh
    // listing's values.
    return cached.value("checked").toBool() && cached.value("filesize") == item.value("filesize")
        && cached.value("createtime") == item.value("createtime")
        && cached.value("modifytime") == item.value("modifytime");
}
} // namespace

CLocalFolderManage::CLocalFolderManage(const QString &folder, const QString &filterWord, const QString &dropName,
                                       const QString &appDataPath, QObject *parent)
    : QThread(parent)
    , m_folder(folder)
    , m_filterWord(filterWord)
    , m_dropName(dropName)
    , m_appDataPath(appDataPath)
    , m_cache(appDataPath)
    , m_decodeWidth(qMax(1, QThread::idealThreadCount()))
{ }

CLocalFolderManage::~CLocalFolderManage()
{
    if (isRunning())
        stopAndWait();
}

void CLocalFolderManage::stopAndWait()
{
    {
        QMutexLocker locker(&m_stopMutex);
        m_stop = true;
    }
    // The permit from run is taken only if the thread has started, and acquiring it waits until
    // runListing has returned.
    if (isRunning() || isFinished())
        m_finished.acquire();
    requestInterruption();
    quit();
    wait();
}

void CLocalFolderManage::requestStop()
{
    {
        QMutexLocker locker(&m_stopMutex);
        m_stop = true;
    }
    requestInterruption();
}

bool CLocalFolderManage::isStopped()
{
    QMutexLocker locker(&m_stopMutex);
    return m_stop;
}

int CLocalFolderManage::currentPosition(int count)
{
    QMutexLocker locker(&m_positionMutex);
    // The position is a fraction of the list plus the steps taken since; fraction 0.5 and counter
    // 3 over 100 items give position 53.
    return int(std::floor(count * m_positionFraction)) + m_positionCounter;
}

void CLocalFolderManage::resetPosition()
{
    QMutexLocker locker(&m_positionMutex);
    m_positionCounter = 0;
    m_positionFraction = 0;
}

void CLocalFolderManage::advancePosition()
{
    QMutexLocker locker(&m_positionMutex);
    ++m_positionCounter;
}

QJsonArray CLocalFolderManage::listItems(const QString &folder, const QString &filterWord, const QString &dropName,
                                         int *dropIndex)
{
    *dropIndex = -1;
    QJsonArray items;
    const QDir dir(folder);
    // Files only, sorted by name and filtered by the patterns for filterWord; this order fixes
    // each item's position.
    const QStringList names = dir.entryList(CFileKinds::filterPatterns(filterWord), QDir::Files, QDir::Name);
    for (const QString &name : names) {
        const QString path = folder + '/' + name;
        const QFileInfo info(path);
        if (!info.exists())
            continue;
        // dropIndex is the position the drop file takes among the listed items, or -1 when it is
        // not listed.
        if (name == dropName)
            *dropIndex = items.size();
        // Sizes are stored as their low 32 bits, the same way on every listing, so sameFile
        // compares values produced alike.
        items.append(QJsonObject{{"filename", name},
                                 {"filesize", double(quint32(info.size()))},
                                 {"w", 0},
                                 {"h", 0},
                                 {"createtime", double(creationTime(info))},
                                 {"modifytime", double(info.lastModified().toMSecsSinceEpoch())},
                                 {"imgfile", path},
                                 {"imgdata", QString()},
                                 {"checked", false}});
    }
    return items;
}

void CLocalFolderManage::run()
{
    CThreadPriority::lowerCurrentThread();
    runListing();
    // Every way out gives the permit back, so a stop never waits forever.
    m_finished.release();
}

void CLocalFolderManage::runListing()
{
    if (!QFileInfo(m_folder).isDir()) {
        emit notifyFolderThreadEnd(m_folder);
        return;
    }
    int dropIndex = -1;
    QJsonArray items = listItems(m_folder, m_filterWord, m_dropName, &dropIndex);
    // The bare listing is shown first, with -1 asking for a whole refresh and no items handled.
    emit notifyUpgradePhotoListModel(m_folder, items, -1, 0);
    // The cache is loaded after the first emit, so the list appears before the cache file is read.
    loadCached();
    // The workers start while the listing sets up, not on the first request.
    if (m_workers)
        m_workers->prestart(uncachedCount(items));
    {
        // Only the writer's thread touches the stream, and the writer ends first.
        CThumbCacheStream stream(m_folder, items.size());
        // The save callback ignores the last flag, and every write goes through saveCache.
        CCheckpointWriter writer([this, &stream](const QJsonArray &list, bool) { saveCache(stream, list); },
                                 [&stream](const QJsonArray &next) {
                                     for (const QJsonValue &item : next)
                                         stream.add(item.toObject());
                                 });
        listThumbnails(items, writer);
        m_pageImages.clear();
        writer.finish(items);
    }
    m_cached.clear();
    emit notifyFolderThreadEnd(m_folder);
    // The drop index is sent only when a drop name was given, and after the end signal.
    if (!m_dropName.isEmpty())
        emit notifyDorpImageIndex(dropIndex);
}

void CLocalFolderManage::loadCached()
{
    for (const QJsonValue &value : m_cache.load(m_folder)) {
        // A stop ends loading early and leaves a partial map; the listing loop then stops as well.
        if (isStopped())
            break;
        const QJsonObject entry = value.toObject();
        const QString path = entry.value("imgfile").toString();
        // The first entry for a path wins, and later duplicates in the cache are ignored.
        if (!m_cached.contains(path))
            m_cached.insert(path, entry);
    }
}

void CLocalFolderManage::listThumbnails(QJsonArray &items, CCheckpointWriter &writer)
{
    // Values for the decoders' threads, which read no settings of their own.
    const QString appDataPath = m_appDataPath;
    const QSharedPointer<CThumbnailWorkerPool> workers = m_workers;
    // A thread waiting on a worker uses no core: as many threads as requests
    // are queued on the workers, so each finds its next job waiting.
    const int threads = workers ? m_decodeWidth * CThumbnailWorkerPool::kQueuedPerWorker : m_decodeWidth;
    // The decode lambda captures copies of the path and the pool rather than this.
    CLookAheadDecoder decoder(threads, [appDataPath, workers](const QJsonObject &item) {
        CLookAheadDecoder::Thumbnail made{item, QImage()};
        if (workers)
            workers->make(made.item, appDataPath, &made.documentPage);
        else
            CThumbnailMaker::make(made.item, appDataPath, &made.documentPage);
        return made;
    });
    const int count = items.size();
    // attempted marks the positions already given their thumbnail in this pass, so the moving
    // position never handles one twice.
    QVector<bool> attempted(count, false);
    // Where the look-ahead continues: every position before it was looked at.
    int scanned = 0;
    int handled = 0;
    // Every position before it is final: the writer may compress those.
    int settled = 0;
    // Only the first handled item's update carries -1, asking for a whole refresh, and only when
    // m_refresh was set.
    bool refreshOnce = m_refresh;
    while (handled < count && !isStopped()) {
        const int position = currentPosition(count);
        // When the position runs past the end, it restarts from 0 along with the look-ahead scan,
        // so items skipped earlier are picked up.
        if (position >= 0 && position < count) {
            scanned = lookAhead(decoder, items, attempted, qMax(scanned, position));
            if (!attempted[position] && !items[position].toObject().value("checked").toBool()) {
                attempted[position] = true;
                items[position] = withThumbnail(items[position].toObject(), position, decoder, writer);
                ++handled;
                emit notifyUpgradePhotoListModel(m_folder, items, refreshOnce ? -1 : position, handled);
                refreshOnce = false;
            }
        } else {
            resetPosition();
            scanned = 0;
        }
        advancePosition();
        // settled is the length of the prefix in which every item has been attempted; attempted
        // [T,T,F,T] gives 2.
        while (settled < count && attempted[settled])
            ++settled;
        writer.settled(items, settled);
        writer.checkpoint(handled, items);
    }
}

// Requests the decodes the items from `from` on need while the decoder has
// room; returns the first position not looked at.
int CLocalFolderManage::lookAhead(CLookAheadDecoder &decoder, const QJsonArray &items, const QVector<bool> &attempted,
                                  int from) const
{
    int scanned = from;
    // Scanning stops once the decoder is full, and the caller resumes from the returned position.
    for (; scanned < items.size() && decoder.hasRoom(); ++scanned) {
        const QJsonObject item = items[scanned].toObject();
        // Skips items already attempted, already thumbnailed, served by the cache, or already
        // requested.
        if (!attempted[scanned] && !item.value("checked").toBool() && !cachedEntry(item)
            && !decoder.isRequested(scanned))
            decoder.request(scanned, item);
    }
    return scanned;
}

// The item with its thumbnail: the cached one for an unchanged file, a new one otherwise.
QJsonObject CLocalFolderManage::withThumbnail(QJsonObject item, int position, CLookAheadDecoder &decoder,
                                              CCheckpointWriter &writer)
{
    // For a cached file only w, h and imgdata are copied; the item keeps its fresh name, size and
    // times.
    if (const QJsonObject *cached = cachedEntry(item)) {
        item["w"] = cached->value("w");
        item["h"] = cached->value("h");
        item["imgdata"] = cached->value("imgdata");
        item["checked"] = true;
        return item;
    }
    const CLookAheadDecoder::Thumbnail made = decoder.take(position, item);
    // A decoded document page is kept by file path until the pass ends.
    if (!made.documentPage.isNull())
        m_pageImages.insert(made.item.value("imgfile").toString(), made.documentPage);
    // Only a decode that set checked makes the writer mark new data; one that did not writes
    // nothing.
    if (made.item.value("checked").toBool())
        writer.markUnsaved();
    return made.item;
}

int CLocalFolderManage::uncachedCount(const QJsonArray &items) const
{
    int count = 0;
    for (const QJsonValue &item : items)
        count += cachedEntry(item.toObject()) ? 0 : 1;
    return count;
}

// The cache entry of an unchanged file, or null.
const QJsonObject *CLocalFolderManage::cachedEntry(const QJsonObject &item) const
{
    const auto found = m_cached.constFind(item.value("imgfile").toString());
    return found != m_cached.constEnd() && sameFile(*found, item) ? &*found : nullptr;
}

void CLocalFolderManage::saveCache(const CThumbCacheStream &stream, const QJsonArray &items) const
{
    // A failed save is only logged, and the listing carries on.
    if (!m_cache.save(stream, items))
        qCWarning(lcBrowsing) << "thumbnail cache not written for" << m_folder;
}
