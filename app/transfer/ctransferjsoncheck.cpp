/*
 * Scans JSON text once with a stack of open brackets, skipping string bodies. It rejects
 * unterminated strings, closers with nothing open, nesting beyond kMaxDepth, and any object key
 * that repeats or contains an escape.
 */
#include "ctransferjsoncheck.h"

#include <QSet>
#include <QVector>

namespace {

// One open bracket; expectKey is true at an object's start and after each comma, so the next
// string there is taken as a key.
struct Level
{
    bool isObject = false;
    bool expectKey = false;
    QSet<QByteArray> keys;
};

// The index of the quote that ends the string opening at start, or -1.
int stringEnd(const QByteArray &json, int start, bool *escaped)
{
    // A backslash skips the following character, so an escaped quote does not end the string.
    for (int i = start + 1; i < json.size(); ++i) {
        if (json[i] == '\\') {
            *escaped = true;
            ++i;
        } else if (json[i] == '"') {
            return i;
        }
    }
    return -1;
}

} // namespace

bool CTransferJsonCheck::isPlain(const QByteArray &json)
{
    QVector<Level> stack;
    for (int i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '"') {
            bool escaped = false;
            const int end = stringEnd(json, i, &escaped);
            if (end < 0)
                return false;
            if (!stack.isEmpty() && stack.last().isObject && stack.last().expectKey) {
                Level &level = stack.last();
                const QByteArray key = json.mid(i + 1, end - i - 1);
                if (escaped || level.keys.contains(key))
                    return false;
                level.keys.insert(key);
                level.expectKey = false;
            }
            i = end;
        } else if (c == '{' || c == '[') {
            if (stack.size() >= kMaxDepth)
                return false;
            stack.append(Level{c == '{', c == '{', {}});
        } else if (c == '}' || c == ']') {
            if (stack.isEmpty())
                return false;
            stack.removeLast();
        } else if (c == ',' && !stack.isEmpty() && stack.last().isObject) {
            stack.last().expectKey = true;
        }
    }
    return true;
}
