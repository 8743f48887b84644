#include "csafefilename.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

const int kMaxNumbered = 10000;

bool isDeviceName(const QString &name)
{
    static const QRegularExpression device(QStringLiteral("^(con|prn|aux|nul|com[0-9]|lpt[0-9])(\\..*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    return device.match(name).hasMatch();
}

// A surrogate half without its partner cannot be written as a file name.
QString withoutLoneSurrogates(const QString &name)
{
    QString kept;
    kept.reserve(name.size());
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            kept += c;
            kept += name.at(++i);
        } else if (!c.isSurrogate()) {
            kept += c;
        }
    }
    return kept;
}

// Leading dots hide a file; Windows drops trailing dots and spaces, which
// would join two names. Stripping one can uncover another, hence the loop.
QString stripped(QString name)
{
    for (QString before; before != name;) {
        before = name;
        name = name.trimmed();
        while (name.startsWith('.'))
            name.remove(0, 1);
        while (name.endsWith('.') || name.endsWith(' '))
            name.chop(1);
    }
    return name;
}

// The first count characters, one fewer rather than half a surrogate pair.
QString leftWhole(const QString &text, int count)
{
    if (count > 0 && count < text.size() && text.at(count - 1).isHighSurrogate())
        --count;
    return text.left(count);
}

// Cuts the stem so that stem + suffix fit; a very long suffix is cut too.
QString shorten(const QString &name)
{
    if (name.size() <= CSafeFileName::kMaxLength)
        return name;
    // An extension is kept only when it looks like one.
    const int dot = name.lastIndexOf('.');
    const QString suffix = dot > 0 && name.size() - dot <= 16 ? name.mid(dot) : QString();
    return stripped(leftWhole(name, CSafeFileName::kMaxLength - suffix.size()) + suffix);
}

QString numbered(const QString &name, int n)
{
    const int dot = name.lastIndexOf('.');
    if (dot <= 0)
        return QStringLiteral("%1 (%2)").arg(name).arg(n);
    return QStringLiteral("%1 (%2)%3").arg(name.left(dot)).arg(n).arg(name.mid(dot));
}

} // namespace

QString CSafeFileName::baseName(const QString &offered)
{
    // Regular expressions see nothing in a string that is not valid UTF-16,
    // so the lone surrogates go first.
    QString name = withoutLoneSurrogates(offered).section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
    name.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f:*?\"<>|]")));
    name = stripped(name);
    if (isDeviceName(name))
        name.prepend('_');
    name = shorten(name);
    return name.isEmpty() ? QStringLiteral("received") : name;
}

QString CSafeFileName::freePath(const QString &folder, const QString &name)
{
    QString path = folder + '/' + name;
    for (int n = 1; QFileInfo::exists(path) && n < kMaxNumbered; ++n)
        path = folder + '/' + numbered(name, n);
    return path;
}

QString CSafeFileName::renameToFree(const QString &from, const QString &folder, const QString &name)
{
    // QFile::rename never replaces an existing file, so a name taken since
    // freePath looked only costs another try.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString to = freePath(folder, name);
        if (QFile::rename(from, to))
            return to;
    }
    return QString();
}
