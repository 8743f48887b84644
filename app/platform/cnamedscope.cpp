#include "cnamedscope.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <unistd.h>

#include "cownfolder.h"

QString CNamedScope::name(const QString &baseName)
{
    QString scoped = baseName + "-" + QString::number(getuid());
    const QString scope = qEnvironmentVariable("LUMIVUE_SCOPE");
    if (!scope.isEmpty())
        scoped += "-" + scope;
    return scoped;
}

// The session's runtime folder; without one, a folder of ours in the shared
// temporary folder, or one in our cache when somebody else holds that name.
QString CNamedScope::runtimeBase()
{
    const QString session = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!session.isEmpty())
        return session;
    const QString user = QString::number(getuid());
    return COwnFolder::privateFolder(QDir::tempPath() + "/lumivue-" + user,
                                     QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                                         + "/lumivue-runtime-" + user);
}

QString CNamedScope::runtimeDir(const QString &subFolder)
{
    const QString base = runtimeBase();
    if (base.isEmpty())
        return {};
    const QString dir = base + "/" + subFolder;
    if (QDir().mkpath(dir))
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return dir;
}
