/*
 * Starts programs detached, or hands documents to the desktop handler. The requested show state
 * travels in an environment variable that requestedShowState reads back in the started program.
 * "runas" needs an executable file and pkexec on the path. "open" starts an executable directly,
 * and otherwise opens a local file or an absolute address; any other verb fails.
 */
#include "cshellexecute.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {
const char kShowStateVariable[] = "LUMIVUE_SHOW_STATE";

QString showStateText(CShellExecute::ShowState state)
{
    switch (state) {
    case CShellExecute::Hidden:
        return "hidden";
    case CShellExecute::Maximized:
        return "maximized";
    case CShellExecute::Normal:
        break;
    }
    return "normal";
}

bool startDetached(const QString &program, const QStringList &arguments, const QString &workingDir,
                   CShellExecute::ShowState state)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingDir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kShowStateVariable, showStateText(state));
    process.setProcessEnvironment(env);
    // Output of the detached program is discarded rather than mixed into this program's streams.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}
} // namespace

bool CShellExecute::execute(const QString &file, const QString &verb, const QStringList &parameters,
                            const QString &workingDir, ShowState showState)
{
    const QFileInfo info(file);
    const bool executable = info.isFile() && info.isExecutable();
    if (verb == "runas") {
        const QString pkexec = QStandardPaths::findExecutable("pkexec");
        if (!executable || pkexec.isEmpty())
            return false;
        return startDetached(pkexec, QStringList{info.absoluteFilePath()} + parameters, workingDir, showState);
    }
    if (verb != "open")
        return false;
    if (executable)
        return startDetached(info.absoluteFilePath(), parameters, workingDir, showState);
    const QUrl url = info.exists() ? QUrl::fromLocalFile(info.absoluteFilePath()) : QUrl(file);
    return url.isValid() && !url.isRelative() && QDesktopServices::openUrl(url);
}

QString CShellExecute::executableName(const QString &baseName)
{
    return baseName;
}

CShellExecute::ShowState CShellExecute::requestedShowState()
{
    const QString state = qEnvironmentVariable(kShowStateVariable);
    if (state == "hidden")
        return Hidden;
    if (state == "maximized")
        return Maximized;
    return Normal;
}
