#include "cnamedscope.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <unistd.h>

QString CNamedScope::name(const QString &baseName)
{
    QString scoped = baseName + "-" + QString::number(getuid());
    const QString scope = qEnvironmentVariable("LUMIVUE_SCOPE");
    if (!scope.isEmpty())
        scoped += "-" + scope;
    return scoped;
}

QString CNamedScope::runtimeDir(const QString &subFolder)
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QDir::tempPath() + "/lumivue-" + QString::number(getuid());
    const QString dir = base + "/" + subFolder;
    if (QDir().mkpath(dir))
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return dir;
}
