#pragma once

#include <QByteArray>
#include <QtGlobal>

// The value of a server's "Content-Range" header ("bytes FIRST-LAST/TOTAL",
// TOTAL may be "*"). The header comes from the network, so anything that is
// not exactly that form is refused.
struct CContentRange
{
    qint64 first = 0;
    qint64 last = 0;
    qint64 total = -1; // -1 when the server does not say

    // True and the fields set when value is a well-formed byte range with
    // first <= last < total.
    static bool parse(const QByteArray &value, CContentRange *range);
};
