#pragma once

#include <QString>

// What a transfer is, as the controller keeps it and as the list shows it:
// shared by the controller's item and the copy it hands the list.
struct CTransferFields
{
    QString guid;
    QString peer;
    bool isReceive = false;
    QString fileName;
    QString fileDesc;
    int fileSize = 0;
    QString url;
    QString filePath;
    // CTaskItem::Status, not offered yet.
    int status = -1;
    int result = 0;
    // CTaskItem::SendType, direct.
    int sendType = 1;
    qint64 created = 0;
    qint64 modified = 0;
};
