#pragma once

#include <QMetaType>
#include <QString>

// The service's upgrade answer as the program reads it. code is -1 when no
// readable answer came (network error, redirection loop, oversized or not
// the service's JSON).
struct FileUpdateRequestRsp_S
{
    int code = -1;
    QString result;
    int httpStatus = 0;
    QString time;
    QString versionNum;
    QString versionMsg;
    int update = 0;
    QString url;
    QString eReadme;
};

Q_DECLARE_METATYPE(FileUpdateRequestRsp_S)
