#include "clocalfoldermanage.h"

#include "cthumbnailmaker.h"

#include "cthreadpriority.h"

#include "loading/cfilekinds.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>

#include <cmath>
#include <future>
#include <map>

namespace {
constexpr int kSaveEvery = 32;
constexpr qint64 kSaveAfterMs = 9000;

qint64 creationTime(const QFileInfo &info)
{
    const QDateTime birth = info.birthTime();
    return (birth.isValid() ? birth : info.metadataChangeTime()).toMSecsSinceEpoch();
}

bool sameFile(const QJsonObject &cached, const QJsonObject &item)
{
    return cached.value("checked").toBool() && cached.value("filesize") == item.value("filesize")
           && cached.value("createtime") == item.value("createtime")
           && cached.value("modifytime") == item.value("modifytime");
}

struct Thumbnail
{
    QJsonObject item;
    QImage documentPage;
};

Thumbnail makeThumbnail(QJsonObject item)
{
    CThreadPriority::lowerCurrentThread();
    Thumbnail made{item, QImage()};
    CThumbnailMaker::make(made.item, &made.documentPage);
    return made;
}
} // namespace

CLocalFolderManage::CLocalFolderManage(const QString &folder, const QString &filterWord, const QString &dropName,
                                       const QString &appDataPath, QObject *parent)
    : QThread(parent)
    , m_folder(folder)
    , m_filterWord(filterWord)
    , m_dropName(dropName)
    , m_cache(appDataPath)
    , m_decodeWidth(qMax(1, QThread::idealThreadCount()))
{
}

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
    const QStringList names = dir.entryList(CFileKinds::filterPatterns(filterWord), QDir::Files, QDir::Name);
    for (const QString &name : names) {
        const QString path = folder + '/' + name;
        const QFileInfo info(path);
        if (!info.exists())
            continue;
        if (name == dropName)
            *dropIndex = items.size();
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
    const int count = items.size();
    emit notifyUpgradePhotoListModel(m_folder, items, -1, 0);

    QHash<QString, QJsonObject> cached;
    for (const QJsonValue &value : m_cache.load(m_folder)) {
        if (isStopped())
            break;
        const QJsonObject entry = value.toObject();
        const QString path = entry.value("imgfile").toString();
        if (!cached.contains(path))
            cached.insert(path, entry);
    }
    const auto reusable = [&](const QJsonObject &item) {
        const auto found = cached.constFind(item.value("imgfile").toString());
        return found != cached.constEnd() && sameFile(*found, item);
    };

    std::map<int, std::future<Thumbnail>> pending;
    // Twice as many in flight as decode at once, so a cache write never leaves a core idle.
    const int depth = m_decodeWidth == 1 ? 1 : 2 * m_decodeWidth;
    // Where the look-ahead continues: every position before it was looked at.
    int scanned = 0;
    QVector<bool> attempted(count, false);
    const auto needsDecode = [&](int position) {
        return position >= 0 && position < count && !attempted[position]
               && !items[position].toObject().value("checked").toBool() && !reusable(items[position].toObject());
    };

    // Cache writes run beside the loop, one at a time and in order. A
    // checkpoint that falls due while the previous one is still being written
    // is left to the next one: compressing the growing list must not take the
    // cores from decoding. The last write always happens.
    std::future<bool> saving;
    const auto writerBusy = [&] {
        return saving.valid() && saving.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
    };
    const auto saveInBackground = [&] {
        if (saving.valid())
            saving.wait();
        saving = std::async(std::launch::async, [this, items] {
            CThreadPriority::lowerCurrentThread();
            return m_cache.save(m_folder, items);
        });
    };

    int handled = 0;
    bool unsaved = false;
    bool refreshOnce = m_refresh;
    QElapsedTimer sinceSave;
    sinceSave.start();
    while (handled < count && !isStopped()) {
        int position;
        {
            QMutexLocker locker(&m_positionMutex);
            position = int(std::floor(count * m_positionFraction)) + m_positionCounter;
        }
        if (position >= 0 && position < count) {
            // Start the next pictures on worker threads while this one is handled.
            for (scanned = qMax(scanned, position); scanned < count && int(pending.size()) < depth; ++scanned) {
                if (needsDecode(scanned) && !pending.count(scanned))
                    pending.emplace(scanned, std::async(std::launch::async, makeThumbnail, items[scanned].toObject()));
            }
            QJsonObject item = items[position].toObject();
            if (!attempted[position] && !item.value("checked").toBool()) {
                attempted[position] = true;
                const auto found = cached.constFind(item.value("imgfile").toString());
                if (found != cached.constEnd() && sameFile(*found, item)) {
                    item["w"] = found->value("w");
                    item["h"] = found->value("h");
                    item["imgdata"] = found->value("imgdata");
                    item["checked"] = true;
                } else {
                    auto job = pending.find(position);
                    const Thumbnail made = job != pending.end() ? job->second.get() : makeThumbnail(item);
                    if (job != pending.end())
                        pending.erase(job);
                    item = made.item;
                    if (!made.documentPage.isNull())
                        m_pageImages.insert(item.value("imgfile").toString(), made.documentPage);
                    unsaved = unsaved || item.value("checked").toBool();
                }
                items[position] = item;
                ++handled;
                emit notifyUpgradePhotoListModel(m_folder, items, refreshOnce ? -1 : position, handled);
                refreshOnce = false;
            }
        } else {
            resetPosition();
            scanned = 0;
        }
        advancePosition();
        if (handled % kSaveEvery == 0 || sinceSave.elapsed() > kSaveAfterMs) {
            sinceSave.restart();
            if (unsaved && !writerBusy()) {
                saveInBackground();
                unsaved = false;
            }
        }
    }
    pending.clear();
    m_pageImages.clear();
    if (unsaved)
        saveInBackground();
    if (saving.valid())
        saving.wait();
    emit notifyFolderThreadEnd(m_folder);
    if (!m_dropName.isEmpty())
        emit notifyDorpImageIndex(dropIndex);
}
