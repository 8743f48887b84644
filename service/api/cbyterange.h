#pragma once

#include <QByteArray>

// A request's "Range" header against a file of a known size (one range of
// bytes; a list of ranges or a header that does not read is ignored, which
// the standard allows). The service reads ranges itself because the HTTP
// library's own answer to a range past the end carries a wrapped-around
// length.
class CByteRange
{
public:
    enum class Result { Whole, Partial, Unsatisfiable };

    static Result parse(const QByteArray &header, qint64 size, qint64 *first, qint64 *last);
};
