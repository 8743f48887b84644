/*
 * Checks a relative path named in a request, segment by segment and character by character, then
 * resolves it against a root folder with links followed. It gives a path only for a regular file
 * that still lies below that root. An empty string means refusal.
 */
#include "csafepath.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

bool CSafePath::isSafeRelative(const QString &relative)
{
    constexpr int kMaxLength = 1024;
    constexpr int kMaxSegment = 255;
    if (relative.isEmpty() || relative.size() > kMaxLength)
        return false;
    const QStringList segments = relative.split(QLatin1Char('/'));
    for (const QString &segment : segments) {
        // An empty segment refuses leading, trailing or doubled slashes, such as "/etc" or "a//b".
        // A leading dot refuses ".", ".." and hidden names.
        if (segment.isEmpty() || segment.size() > kMaxSegment || segment.startsWith(QLatin1Char('.')))
            return false;
        for (const QChar c : segment) {
            const ushort u = c.unicode();
            const bool allowed = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.'
                || u == '_' || u == '-';
            if (!allowed)
                return false;
        }
    }
    return true;
}

QString CSafePath::resolve(const QString &root, const QString &relative)
{
    if (!isSafeRelative(relative))
        return {};
    const QString base = QFileInfo(root).canonicalFilePath();
    if (base.isEmpty())
        return {};
    const QFileInfo file(base + QLatin1Char('/') + relative);
    const QString real = file.canonicalFilePath();
    // Comparing against base plus "/" keeps a sibling such as "/data/up2" from passing for root
    // "/data/up". A missing file has an empty canonical path, so it is refused here too.
    if (real.isEmpty() || !real.startsWith(base + QLatin1Char('/')) || !QFileInfo(real).isFile())
        return {};
    return real;
}
