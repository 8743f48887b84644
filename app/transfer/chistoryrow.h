#pragma once

#include <QString>

// One transfer as the account's history database keeps it; the columns of
// the table "histories" in their order.
struct CHistoryRow
{
    int historyid = 0;
    QString guid;
    QString userfrom;
    int fromplatform = 0;
    QString userto;
    int toplatform = 0;
    QString file;
    int filesize = 0;
    QString filedesc;
    QString url;
    int result = 0;
    int status = 0;
    int sendtype = 0;
    qint64 createdate = 0;
    qint64 modifieddate = 0;
};
