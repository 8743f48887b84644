/*
 * Reads a single "bytes=first-last" or "bytes=-suffix" range against a known file size, writing
 * inclusive first and last offsets only when the answer is Partial; anything it cannot read falls
 * back to the whole file.
 */
#include "cbyterange.h"

namespace {

// A decimal number of at most 18 digits, or -1 (empty or not a number).
qint64 number(const QByteArray &text)
{
    // The 18-digit cap keeps value * 10 within qint64.
    if (text.isEmpty() || text.size() > 18)
        return -1;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

CByteRange::Result CByteRange::parse(const QByteArray &header, qint64 size, qint64 *first, qint64 *last)
{
    const QByteArray value = header.trimmed();
    if (!value.startsWith("bytes=") || size < 0)
        return Result::Whole;
    const QByteArray set = value.mid(6).trimmed();
    const int dash = set.indexOf('-');
    if (dash < 0 || set.contains(','))
        return Result::Whole;
    const QByteArray from = set.left(dash).trimmed();
    const QByteArray to = set.mid(dash + 1).trimmed();
    if (from.isEmpty()) {
        const qint64 suffix = number(to);
        if (suffix < 0)
            return Result::Whole;
        // A zero suffix or an empty file leaves nothing to send. E.g. size 1000: "bytes=-300"
        // gives 700..999 and "bytes=-5000" gives 0..999.
        if (suffix == 0 || size == 0)
            return Result::Unsatisfiable;
        *first = size > suffix ? size - suffix : 0;
        *last = size - 1;
        return Result::Partial;
    }
    const qint64 start = number(from);
    const qint64 end = to.isEmpty() ? size - 1 : number(to);
    if (start < 0 || end < 0 || (!to.isEmpty() && end < start))
        return Result::Whole;
    // An open end runs to the last byte and an end past the file is clamped, so size 1000 with
    // "bytes=900-2000" gives 900..999.
    if (start >= size)
        return Result::Unsatisfiable;
    *first = start;
    *last = end < size ? end : size - 1;
    return Result::Partial;
}
