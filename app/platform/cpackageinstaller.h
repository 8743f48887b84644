#pragma once

#include <QString>

// Hands a downloaded, verified upgrade package to the platform's installer.
// The package path is the installer's one argument, passed to it directly —
// never through a shell — so no text of the server is ever run. On Linux the
// default installer is "xdg-open", which gives a .deb to the desktop's
// software installer (which asks for authorisation itself) and shows an
// archive. Tests give a program of their own that records what it was given.
class CPackageInstaller
{
public:
    explicit CPackageInstaller(const QString &program = defaultProgram());

    static QString defaultProgram();
    // Whether a file name is a package this platform installs: letters,
    // digits, '.', '_' and '-' only, not starting with '.', ending in ".deb",
    // ".tar.gz" or ".tar.xz".
    static bool isPackageName(const QString &name);

    QString program() const { return m_program; }
    // Starts the installer detached with the package's absolute path; false
    // when the package is not a package file or the start failed.
    bool start(const QString &packagePath) const;

private:
    QString m_program;
};
