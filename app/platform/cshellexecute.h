#pragma once

#include <QString>
#include <QStringList>

// Starts a program or opens a document the way the desktop shell does.
class CShellExecute
{
public:
    enum ShowState { Hidden, Normal, Maximized };

    // verb "open": an executable file is started detached with `parameters`;
    // anything else (a document, a folder, a web address) goes to the desktop's
    // default handler. verb "runas": the executable is started with
    // administrator rights through pkexec. The show state reaches programs of
    // ours through LUMIVUE_SHOW_STATE. Returns whether the start succeeded.
    static bool execute(const QString &file, const QString &verb, const QStringList &parameters = {},
                        const QString &workingDir = {}, ShowState showState = Normal);

    // The name a program of ours has on this platform ("zphelper", not "zphelper.exe").
    static QString executableName(const QString &baseName);
    static ShowState requestedShowState();
};
