/*
 * Opens a picture in an external editor whose folder comes from a registry value. If one of the
 * current user's editor processes is active and was not started by this launcher, the path goes to
 * its window as a copy-data message; otherwise a new process is launched with the picture. The
 * launcher remembers the process it started and one process it found inactive, so later calls skip
 * both.
 */
#include "ceditorlauncher.h"

#include <QFileInfo>
#include <unistd.h>

#include "ccopydatawindow.h"
#include "cprocesstable.h"
#include "cregistry.h"
#include "cshellexecute.h"
#include "shell/kslog.h"

const char *const CEditorLauncher::kEditorWindowTitle = "Zephrola";
const char *const CEditorLauncher::kInstallKey = "HKEY_LOCAL_MACHINE/SOFTWARE/WOW6432Node/Velquore/Kestrune";

namespace {
constexpr quint64 kCopyDataPicture = 2000;

QList<qint64> editorProcesses(const QString &exeName)
{
    QList<qint64> ids;
    // Another user's editor cannot take our pictures.
    for (const CProcessTable::Entry &entry : CProcessTable::list()) {
        if (entry.exeName == exeName && entry.uid == ::geteuid())
            ids.append(entry.pid);
    }
    return ids;
}
} // namespace

QString CEditorLauncher::editorPath()
{
    const QString installDir = CRegistry::value(kInstallKey, "InstallDir").toString();
    // No install folder means no editor, and open reports NotInstalled.
    if (installDir.isEmpty())
        return {};
    return installDir + CShellExecute::executableName("zephrola");
}

bool CEditorLauncher::start(const QString &editor, const QString &picturePath)
{
    const bool ok = CShellExecute::execute(editor, "open", {picturePath});
    m_started = true;
    // The first process with the editor's name is taken as the one just started, so a later open
    // launches again rather than sending that process a message.
    const QList<qint64> ids = editorProcesses(QFileInfo(editor).fileName());
    if (!ids.isEmpty())
        m_startedPid = ids.first();
    return ok;
}

CEditorLauncher::Result CEditorLauncher::open(const QString &picturePath)
{
    const QString editor = editorPath();
    if (editor.isEmpty())
        return NotInstalled;
    qint64 active = 0;
    for (qint64 pid : editorProcesses(QFileInfo(editor).fileName())) {
        if (pid == m_deadPid)
            continue;
        if (CProcessTable::isStillActive(pid)) {
            active = pid;
            break;
        }
        m_deadPid = pid;
    }
    if (active != 0 && !(m_started && active == m_startedPid)) {
        KSLog::write("SendMessage: " + picturePath);
        if (CCopyDataWindow::send(kEditorWindowTitle, kCopyDataPicture, picturePath.toUtf8()))
            return HandedOver;
    }
    return start(editor, picturePath) ? Started : Failed;
}
