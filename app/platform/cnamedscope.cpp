#include "cnamedscope.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <sys/un.h>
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

// Whether every socket name made under base fits a local socket's address.
// The longest is a copy-data socket: "/lumivue-windows/" and a 40-digit
// digest with our user id and scope.
bool CNamedScope::holdsSocketNames(const QString &base)
{
    const int longestName = 17 + 40 + name(QString()).size();
    return QFile::encodeName(base).size() + longestName < int(sizeof(sockaddr_un::sun_path));
}

// The session's runtime folder; without one (or when its path leaves no room
// for our socket names), a folder of ours in the shared temporary folder, or
// one in our cache when somebody else holds that name.
QString CNamedScope::runtimeBase()
{
    const QString session = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!session.isEmpty() && holdsSocketNames(session))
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
