#include "cphonefiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The last part of a peer's name without anything a file system would read
// as a folder, a device or a control: what is left, or "received".
QString safeBaseName(const QString &offered)
{
    QString name = offered.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
    name.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f:*?\"<>|]")));
    name = name.trimmed().left(120);
    while (name.startsWith('.'))
        name.remove(0, 1);
    return name.isEmpty() ? QStringLiteral("received") : name;
}

} // namespace

QString CPhoneFiles::freePath(const QString &dir, const QString &offeredName)
{
    const QString name = safeBaseName(offeredName);
    const QDir folder(dir);
    QString path = folder.filePath(name);
    const QFileInfo info(name);
    for (int n = 1; QFileInfo::exists(path) || QFileInfo::exists(path + ".part"); ++n)
        path = folder.filePath(QStringLiteral("%1 (%2)%3")
                                   .arg(info.completeBaseName())
                                   .arg(n)
                                   .arg(info.suffix().isEmpty() ? QString() : "." + info.suffix()));
    return path;
}
