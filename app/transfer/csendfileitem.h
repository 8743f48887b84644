#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// The value copy of one transfer, handed from the controller to the list
// model in signals.
struct CSendFileItem
{
    QString guid;
    QString peer;
    bool isReceive = false;
    QString fileName;
    QString fileDesc;
    int fileSize = 0;
    QString url;
    QString filePath;
    int status = -1;
    int result = 0;
    int sendType = 1;
    qint64 created = 0;
    qint64 modified = 0;
    bool transfering = false;
    qint64 bytesDone = 0;
    qint64 bytesTotal = 0;
};

Q_DECLARE_METATYPE(CSendFileItem)
Q_DECLARE_METATYPE(QList<CSendFileItem>)
