#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QTimer>
#include <QVector>

class CLocalFolderManage;
class CObjectListModel;
class CThumbnailWorkerPool;

// The folder listings behind the photo list: the running listing of each
// folder, the replaced ones still finishing, and the rows they fill. Updates
// a replaced listing queued before it was stopped are not passed on; rows of
// pictures deleted while their listing runs stay out. One pool of thumbnail
// worker processes serves every listing (see CThumbnailWorkerPool).
// Threading: every call on the user-interface thread (listings reach it by queued signals); m_listingMutex
// guards m_listings and m_stopping, m_modelMutex the model's rows for every reader and writer.
class CFolderListings : public QObject
{
    Q_OBJECT

public:
    // The model stays the caller's; its row 0 is the open-file tile.
    explicit CFolderListings(CObjectListModel *model, QObject *parent = nullptr);
    ~CFolderListings() override;

    // The worker processes for the listings started from now on (tests give
    // the build's program; the default is the program's own executable).
    void setWorkers(QSharedPointer<CThumbnailWorkerPool> workers) { m_workers = std::move(workers); }
    // How long the workers are kept after the last listing has ended: a
    // listing soon after finds them started, and idle ones give their memory
    // back after that.
    static constexpr int kWorkersIdleMs = 30 * 1000;
    void setWorkersIdleTime(int ms) { m_workersIdle.setInterval(ms); }

    // Lists folder on a thread of its own, in place of its running listing.
    void start(const QString &folder, const QString &filterWord, const QString &dropName, const QString &appDataPath);
    // Every listing ends before this returns, the stopping ones too.
    void stopAll();
    bool isRunning(const QString &folder);
    // Whether an update about folder from sender comes from a listing that
    // was replaced; a direct call (no sender) is always heard.
    bool isStale(const QString &folder, const QObject *sender);

    QMutex *modelMutex() { return &m_modelMutex; }
    // Empties the photo list and forgets the deleted pictures.
    void clearRows();
    // The open-file tile alone.
    void showPlaceholderOnly();
    // The open-file tile and every listed item not deleted since.
    void fill(const QJsonArray &items);
    // Puts the item at the listing's position into its row, if not deleted.
    void applyItem(int position, const QJsonObject &item);
    // Removes the row of a deleted picture; returns the rows left.
    int removeRow(int row);

signals:
    void listed(QString folder, QJsonArray items, int index, int checked);
    void ended(QString folder);
    void dropIndexListed(int index);

private slots:
    void onListed(const QString &folder, const QJsonArray &items, int index, int checked);
    void onEnded(const QString &folder);
    void onWorkersIdle();

private:
    void stop(const QString &folder);
    int rowOfListed(int position) const;

    CObjectListModel *m_model;
    QMutex m_modelMutex;
    // Listing positions of the pictures deleted while their folder's listing
    // still runs: its later updates carry them and count them in.
    QVector<int> m_deletedPositions;
    QMutex m_listingMutex;
    QMap<QString, CLocalFolderManage *> m_listings;
    // Listings asked to stop that are still finishing their current work.
    QList<QPointer<CLocalFolderManage>> m_stopping;
    QSharedPointer<CThumbnailWorkerPool> m_workers;
    QTimer m_workersIdle;
};
