#pragma once

#include <QImage>
#include <QJsonObject>
#include <QString>

// Makes the 128-pixel thumbnail of one folder item, decoding at a reduced size
// where the format allows it. Safe to run on several threads at once.
class CThumbnailMaker
{
public:
    static constexpr int kThumbSide = 128;

    // Fills "w", "h", "imgdata" and "checked" of the item; an item whose
    // picture cannot be read stays unchecked.
    static void make(QJsonObject &item);

private:
    static QImage readPicture(const QString &path, QJsonObject &item);
    static QImage readDocumentPage(const QString &path);
};
