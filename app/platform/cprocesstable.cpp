/*
 * Reads the process table from /proc. list walks the numeric folders and takes each owner from the
 * folder's stat. It takes each name from the exe link, else the command line, else the comm file.
 * Liveness pairs a signal-0 probe with the state letter of /proc/<pid>/stat, and termination sends
 * SIGKILL; each pid-taking call first rejects values that are not positive or exceed pid_t.
 */
#include "cprocesstable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <limits>
#include <sys/stat.h>
#include <sys/types.h>

namespace {
QByteArray readProcFile(qint64 pid, const char *name)
{
    QFile file(QString("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The state letter of /proc/<pid>/stat; the command name before it may hold
// blanks and parentheses, so the last ')' is the anchor.
char processState(qint64 pid)
{
    const QByteArray stat = readProcFile(pid, "stat");
    // For "42 (x) R ...", the last ')' is at index 5 and the state 'R' is at index 7.
    const int close = stat.lastIndexOf(')');
    return close >= 0 && close + 2 < stat.size() ? stat.at(close + 2) : '\0';
}

QString executableName(qint64 pid)
{
    const QString target = QFileInfo(QString("/proc/%1/exe").arg(pid)).symLinkTarget();
    if (!target.isEmpty())
        return QFileInfo(target).fileName();
    const QByteArray cmdline = readProcFile(pid, "cmdline");
    if (!cmdline.isEmpty())
        return QFileInfo(QString::fromLocal8Bit(cmdline.constData())).fileName();
    return QString::fromLocal8Bit(readProcFile(pid, "comm").trimmed());
}
// Only a positive pid names one process: 0 and negative values address groups.
bool isSingleProcess(qint64 pid)
{
    return pid > 0 && pid <= std::numeric_limits<pid_t>::max();
}
} // namespace

QList<CProcessTable::Entry> CProcessTable::list()
{
    QList<Entry> entries;
    const QStringList names = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        bool isPid = false;
        const qint64 pid = name.toLongLong(&isPid);
        // A folder that vanished between listing and stat gives −1 and is skipped.
        const qint64 owner = isPid ? ownerOf(pid) : -1;
        if (owner >= 0)
            entries.append({pid, executableName(pid), uint(owner)});
    }
    return entries;
}

QString CProcessTable::executablePath(qint64 pid)
{
    if (!isSingleProcess(pid))
        return {};
    return QFileInfo(QString("/proc/%1/exe").arg(pid)).symLinkTarget();
}

qint64 CProcessTable::ownerOf(qint64 pid)
{
    struct stat info {};
    if (!isSingleProcess(pid) || ::stat(QString("/proc/%1").arg(pid).toLatin1().constData(), &info) != 0)
        return -1;
    return info.st_uid;
}

bool CProcessTable::isStillActive(qint64 pid)
{
    if (!isSingleProcess(pid))
        return false;
    // EPERM means the process exists under another user, so it still counts as present.
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return false;
    const char state = processState(pid);
    // An unreadable stat file gives '\0', which is also treated as gone.
    return state != '\0' && state != 'Z' && state != 'X';
}

bool CProcessTable::terminate(qint64 pid)
{
    return isSingleProcess(pid) && ::kill(pid_t(pid), SIGKILL) == 0;
}
