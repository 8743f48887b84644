/*
 * Helpers shared by the listing tests: counting items whose checked flag is true, and running one
 * CLocalFolderManage listing to its end. listOnce keeps the items of the last update and can stop
 * the run early when onUpdate returns false.
 */
#include "listingrun.h"

#include <QJsonObject>

#include "browsing/clocalfoldermanage.h"
#include "browsing/cthumbnailworkerpool.h"

namespace ListingRun {

int checkedCount(const QJsonArray &items)
{
    int checked = 0;
    for (const QJsonValue &item : items)
        checked += item.toObject().value("checked").toBool() ? 1 : 0;
    return checked;
}

QJsonArray listOnce(const QString &folder, const QString &appDataPath,
                    const QSharedPointer<CThumbnailWorkerPool> &workers, const std::function<bool(int)> &onUpdate)
{
    CLocalFolderManage listing(folder, "all_supported", QString(), appDataPath);
    listing.setDecodeWidth(2);
    listing.setWorkers(workers);
    QJsonArray last;
    QObject::connect(
        &listing, &CLocalFolderManage::notifyUpgradePhotoListModel, &listing,
        [&](const QString &, const QJsonArray &items, int index, int checked) {
            last = items;
            // A negative index is not a thumbnail update, so onUpdate is not asked then.
            // DirectConnection runs this lambda on the listing's own thread.
            if (onUpdate && index >= 0 && !onUpdate(checked))
                listing.requestStop();
        },
        Qt::DirectConnection);
    listing.start();
    listing.wait();
    return last;
}

} // namespace ListingRun
