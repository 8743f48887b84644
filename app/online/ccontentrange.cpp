#include "ccontentrange.h"

#include <limits>

namespace {
// Reads decimal digits from text at *pos; false on none or on overflow.
bool readNumber(const QByteArray &text, int *pos, qint64 *number)
{
    const int start = *pos;
    qint64 value = 0;
    while (*pos < text.size() && text[*pos] >= '0' && text[*pos] <= '9') {
        const int digit = text[*pos] - '0';
        // Stops before value × 10 + digit would pass the qint64 maximum.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return false;
        value = value * 10 + digit;
        ++*pos;
    }
    *number = value;
    return *pos > start;
}

bool expect(const QByteArray &text, int *pos, char c)
{
    if (*pos >= text.size() || text[*pos] != c)
        return false;
    ++*pos;
    return true;
}
} // namespace

bool CContentRange::parse(const QByteArray &value, CContentRange *range)
{
    const QByteArray text = value.trimmed();
    if (!text.startsWith("bytes "))
        return false;
    int pos = 6;
    CContentRange parsed;
    if (!readNumber(text, &pos, &parsed.first) || !expect(text, &pos, '-') || !readNumber(text, &pos, &parsed.last)
        || !expect(text, &pos, '/'))
        return false;
    // A lone "*" means the total is unknown, and parsed.total keeps its default.
    if (pos == text.size() - 1 && text[pos] == '*')
        pos = text.size();
    else if (!readNumber(text, &pos, &parsed.total) || parsed.last >= parsed.total)
        return false;
    // For example, "bytes 0-499/1234" gives first 0, last 499, total 1234. "bytes 5-4/10" or any
    // trailing text fails.
    if (pos != text.size() || parsed.first > parsed.last)
        return false;
    *range = parsed;
    return true;
}
