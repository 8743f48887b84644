#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

// Turns the listing thread's folder items into rows of the photo list model.
class CPhotoListRow
{
public:
    // Row 0 of the model: the open-file tile.
    static QVariantMap placeholder();
    // The row of the item at position sortId of the listing.
    static QVariantMap fromItem(const QJsonObject &item, int sortId);
    // 1536 -> "1.51KB", 1024 -> "1KB", 1000 -> "1000B".
    static QString storageSizeText(double bytes);
    // Height first: a picture 3000 wide and 4000 high gives "4000*3000".
    static QString pixelSizeText(double height, double width);
};
