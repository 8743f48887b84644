#pragma once

#include <QElapsedTimer>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QTimer>
#include <functional>

// Thumbnail updates of a running folder listing, handed to the grid in slices
// of a few milliseconds. A listing that finds its thumbnails in the cache
// sends them much faster than the grid takes them; applied as they come, a
// burst of a thousand would stop the user interface for as long.
class CPhotoRowUpdates : public QObject
{
    Q_OBJECT

public:
    // apply(position, item) puts one listed item into the grid;
    // progress(checked, count) reports how far the listing has come.
    using Apply = std::function<void(int, const QJsonObject &)>;
    using Progress = std::function<void(int, int)>;

    CPhotoRowUpdates(Apply apply, Progress progress, QObject *parent = nullptr);

    // A newer update of the same position replaces one still waiting.
    void add(int position, const QJsonObject &item, int checked, int count);
    void clear();
    bool isEmpty() const { return m_items.isEmpty(); }

private slots:
    void onSliceDue();

private:
    static constexpr qint64 kSliceMs = 8;

    Apply m_apply;
    Progress m_progress;
    QMap<int, QJsonObject> m_items;
    int m_checked = 0;
    int m_count = 0;
    QTimer m_timer;
};
