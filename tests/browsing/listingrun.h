#pragma once

#include <QJsonArray>
#include <QSharedPointer>
#include <functional>

class CThumbnailWorkerPool;

// What the listing tests share: one listing run to its end, and its count.
namespace ListingRun {

// The items whose thumbnails were made.
int checkedCount(const QJsonArray &items);

// Lists folder with workers, two decodes at a time, and waits for it; its last
// items. onUpdate(checked), if given, runs on the listing's thread after every
// thumbnail and returns false to stop the listing.
QJsonArray listOnce(const QString &folder, const QString &appDataPath,
                    const QSharedPointer<CThumbnailWorkerPool> &workers,
                    const std::function<bool(int)> &onUpdate = nullptr);

} // namespace ListingRun
