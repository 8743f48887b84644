/*
 * Shared benchmark helpers: timing child processes, making a test photo once, reading JPEGs with
 * the toolkit's plug-in and sampling this process's memory counters. runProcess forks and execs a
 * command, gathers its standard output through a pipe, and takes wall time from a timer and
 * processor time and peak memory from wait4's resource usage. photo24 relies on runProcess to run
 * vips once and keeps the result. toolkitJpeg loads the plug-in that readWithToolkit then turns
 * into a fresh handler for each device.
 */
#include "lvbench.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImageIOPlugin>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace LvBench {

ProcessRun runProcess(const QStringList &command)
{
    ProcessRun run;
    int pipeFds[2];
    // Without a pipe nothing is run and the default result, with ok false, is returned.
    if (pipe(pipeFds) != 0)
        return run;
    QElapsedTimer timer;
    // Started before fork, so the wall time includes process creation and exec.
    timer.start();
    const pid_t pid = fork();
    if (pid == 0) {
        // The child's standard output goes into the pipe; both original ends are closed so the
        // parent's read ends when the child exits.
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        // The byte arrays are kept in a vector so the char pointers in argv stay valid until
        // execvp.
        std::vector<QByteArray> args;
        for (const QString &a : command)
            args.push_back(a.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when exec fails; exit code 127 makes ok false in the parent.
        _exit(127);
    }
    close(pipeFds[1]);
    char buffer[4096];
    ssize_t n;
    // Reads until end of file, which comes once every writer of the pipe has closed it.
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        run.output.append(buffer, int(n));
    close(pipeFds[0]);
    int status = 0;
    rusage usage = {};
    wait4(pid, &status, 0, &usage);
    run.seconds = timer.nsecsElapsed() / 1e9;
    // On Linux ru_maxrss is in kilobytes, hence the factor 1024.
    run.peakBytes = double(usage.ru_maxrss) * 1024.0;
    // User and system time are summed, the seconds and microseconds parts separately.
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.ok = pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

QString photo24(const QString &folder, const QString &source)
{
    const QString path = folder + "/photo24.jpg";
    // An existing file is reused as it is, without checking it.
    if (QFile::exists(path))
        return path;
    fprintf(stderr, "making %s ...\n", qPrintable(path));
    if (!runProcess({"vips", "resize", source, path + "[Q=90,strip]", "3", "--vscale", "3.7314"}).ok) {
        // Any partial output is removed so a later call does not take it as made.
        QFile::remove(path);
        return QString();
    }
    return path;
}

QImageIOPlugin *toolkitJpeg()
{
    // Static, so the plug-in is loaded on the first call only, from the toolkit's own plugins
    // directory.
    static QPluginLoader loader(QLibraryInfo::location(QLibraryInfo::PluginsPath) + "/imageformats/libqjpeg.so");
    return qobject_cast<QImageIOPlugin *>(loader.instance());
}

bool readWithToolkit(QImageIOPlugin *plugin, QIODevice *device, QImage *image)
{
    // The handler is deleted on return; a null handler counts as a failed read.
    const std::unique_ptr<QImageIOHandler> handler(plugin->create(device, "jpeg"));
    return handler && handler->read(image);
}

qint64 residentKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

} // namespace LvBench
