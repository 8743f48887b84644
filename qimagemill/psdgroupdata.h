#pragma once

#include <QString>

// One layer group of a layered document, as the document's image-format
// plug-in reports it. The library only stores and copies these records.
struct PsdGroupData
{
    QString name;
    quint8 visible = 0;
    QString blendMode;
    qint32 firstLayer = 0;
    qint32 lastLayer = 0;
    qint32 opacity = 0;
    quint8 expanded = 0;
    quint8 clipped = 0;
    quint8 locked = 0;
    quint8 passThrough = 0;
    qint64 id = 0;
};
