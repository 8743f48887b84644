#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include "ctransferfields.h"

// The value copy of one transfer, handed from the controller to the list
// model in signals.
struct CSendFileItem : CTransferFields
{
    bool transfering = false;
    qint64 bytesDone = 0;
    qint64 bytesTotal = 0;
};

Q_DECLARE_METATYPE(CSendFileItem)
Q_DECLARE_METATYPE(QList<CSendFileItem>)
