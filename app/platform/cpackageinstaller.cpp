/*
 * Accepts only an existing file with an allowed package name, then starts the configured installer
 * detached with the file's absolute path as its only argument.
 */
#include "cpackageinstaller.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

CPackageInstaller::CPackageInstaller(const QString &program)
    : m_program(program)
{ }

QString CPackageInstaller::defaultProgram()
{
    return QStringLiteral("xdg-open");
}

bool CPackageInstaller::isPackageName(const QString &name)
{
    // The name must begin with a letter or digit and have at most 128 characters before the
    // extension; "a.tar.gz" matches, while ".x.deb" and "pkg.zip" do not.
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,127}\\.(deb|tar\\.gz|tar\\.xz)$"));
    return pattern.match(name).hasMatch();
}

bool CPackageInstaller::start(const QString &packagePath) const
{
    const QFileInfo package(packagePath);
    if (!package.isFile() || !isPackageName(package.fileName()))
        return false;
    // An absolute path cannot be taken for an option of the installer.
    return QProcess::startDetached(m_program, {package.absoluteFilePath()});
}
