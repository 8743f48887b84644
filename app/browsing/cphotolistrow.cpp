/*
 * Builds the QVariantMap rows that the photo list model shows, turning a listed item's byte size
 * and pixel dimensions into display text.
 */
#include "cphotolistrow.h"

#include <QCoreApplication>
#include <cmath>

QVariantMap CPhotoListRow::placeholder()
{
    return {{"sortId", -1},           {"name", QString()},          {"thumb_url", QString()},
            {"image_url", QString()}, {"image_storage_size", 0},    {"image_pixel_size", 0},
            {"selected_flag", false}};
}

QVariantMap CPhotoListRow::fromItem(const QJsonObject &item, int sortId)
{
    const QString data = item.value("imgdata").toString();
    // The thumbnail travels inside the URL as the item's Base64 PNG; an item without imgdata gets
    // an empty URL.
    return {{"sortId", sortId},
            {"name", item.value("filename").toString()},
            {"thumb_url", data.isEmpty() ? QString() : QStringLiteral("image://CodeImg/base64?data=") + data},
            {"image_url", item.value("imgfile").toString()},
            {"image_storage_size", storageSizeText(item.value("filesize").toDouble())},
            {"image_pixel_size", pixelSizeText(item.value("h").toDouble(), item.value("w").toDouble())},
            {"selected_flag", false}};
}

QString CPhotoListRow::storageSizeText(double bytes)
{
    static const char *const units[] = {"B", "KB", "MB", "GB", "TB", "PB"};
    constexpr int lastUnit = 5;
    double value = bytes;
    int unit = 0;
    qint64 rest = 0;
    // The loop stops at PB, so larger sizes stay in PB; rest keeps only the remainder of the last
    // division.
    while (value >= 1024 && unit != lastUnit) {
        rest = qint64(value) % 1024;
        value /= 1024;
        ++unit;
    }
    QString text = QString::number(std::floor(value), 'g', 6);
    // The decimals are the remainder's own leading digits: 1536 leaves 512 and shows "1.51KB",
    // while 2048 leaves 0 and shows "2KB".
    if (rest != 0)
        text += '.' + QString::number(rest).left(2);
    return text + QLatin1String(units[unit]);
}

QString CPhotoListRow::pixelSizeText(double height, double width)
{
    return QCoreApplication::translate("CKSMainWindow", "%1*%2")
        .arg(QString::number(height, 'g', 6), QString::number(width, 'g', 6));
}
