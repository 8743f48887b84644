#pragma once

#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QSemaphore>
#include <QSharedPointer>
#include <QThread>
#include <QVector>

#include "cthumbcache.h"

class CCheckpointWriter;
class CLookAheadDecoder;
class CThumbCacheStream;
class CThumbnailWorkerPool;

// Lists one folder on its own thread: the names at once, then the thumbnails
// one item after the other, reusing the on-disk cache for unchanged files.
// Decoding runs ahead on a pool as wide as the decode width, but the updates
// and the cache come out exactly as the one-item-at-a-time loop would give them.
// The decodes run in worker processes when the listing is given a pool (as
// CFolderListings does for the program); without one, as in tools that link
// the library alone, on the pool's threads themselves.
class CLocalFolderManage : public QThread
{
    Q_OBJECT

public:
    CLocalFolderManage(const QString &folder, const QString &filterWord, const QString &dropName,
                       const QString &appDataPath, QObject *parent = nullptr);
    ~CLocalFolderManage() override;

    QString folder() const { return m_folder; }
    // How many pictures are decoded at once (1 gives the plain loop).
    void setDecodeWidth(int width) { m_decodeWidth = qMax(1, width); }
    // The worker processes that decode the thumbnails; before start().
    void setWorkers(QSharedPointer<CThumbnailWorkerPool> workers) { m_workers = std::move(workers); }
    // Sets the stop flag and waits until the run has ended.
    void stopAndWait();
    // Asks the listing to end soon, without waiting for it.
    void requestStop();

    // The first page of a PDF or AI file listed in this run, fitted to the
    // thumbnail size; only from the listing thread while it runs (the pages
    // are dropped when the run ends).
    QImage pageImage(const QString &path) const { return m_pageImages.value(path); }

    // The folder's files as items without thumbnails; dropIndex gets the
    // position of dropName (-1 when absent).
    static QJsonArray listItems(const QString &folder, const QString &filterWord, const QString &dropName,
                                int *dropIndex);

signals:
    void notifyUpgradePhotoListModel(QString strFolder, QJsonArray listArr, int index, int checkedCnt);
    void notifyFolderThreadEnd(QString strFolder);
    void notifyDorpImageIndex(int index);

protected:
    void run() override;

private:
    void runListing();
    void loadCached();
    void listThumbnails(QJsonArray &items, CCheckpointWriter &writer);
    int lookAhead(CLookAheadDecoder &decoder, const QJsonArray &items, const QVector<bool> &attempted, int from) const;
    QJsonObject withThumbnail(QJsonObject item, int position, CLookAheadDecoder &decoder, CCheckpointWriter &writer);
    const QJsonObject *cachedEntry(const QJsonObject &item) const;
    int uncachedCount(const QJsonArray &items) const;
    void saveCache(const CThumbCacheStream &stream, const QJsonArray &items) const;
    bool isStopped();
    int currentPosition(int count);
    void resetPosition();
    void advancePosition();

    QString m_folder;
    QString m_filterWord;
    QString m_dropName;
    QString m_appDataPath;
    CThumbCache m_cache;
    int m_decodeWidth;
    QSharedPointer<CThumbnailWorkerPool> m_workers;
    double m_positionFraction = 0;
    int m_positionCounter = 0;
    bool m_refresh = false;
    bool m_stop = false;
    QMutex m_stopMutex;
    QMutex m_positionMutex;
    QSemaphore m_finished{0};
    // Only while a run lasts: the cached entries by path, the pages made.
    QHash<QString, QJsonObject> m_cached;
    QHash<QString, QImage> m_pageImages;
};
