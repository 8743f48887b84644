#include "startuptrace.h"

#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QSet>
#include <ctime>
#include <unistd.h>

namespace {
Q_LOGGING_CATEGORY(lcStartup, "lumivue.startup", QtWarningMsg)

// The process's start as the kernel recorded it, in boot-clock milliseconds.
double processStartMs()
{
    QFile stat("/proc/self/stat");
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // Field 22 (start time in clock ticks) counts from after the command name.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 19 ? fields.at(19).toDouble() * 1000.0 / double(::sysconf(_SC_CLK_TCK)) : 0;
}

double clockMs(clockid_t clock)
{
    timespec now{};
    ::clock_gettime(clock, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}
} // namespace

void StartupTrace::mark(const char *milestone)
{
    if (!lcStartup().isInfoEnabled())
        return;
    static QMutex mutex;
    static QSet<QByteArray> seen;
    static const double start = processStartMs();
    QMutexLocker lock(&mutex);
    if (seen.contains(milestone))
        return;
    seen.insert(milestone);
    // Processor time too: on a busy machine it tells work from waiting.
    qCInfo(lcStartup, "%6.0f ms  (processor %4.0f ms, this thread %4.0f ms)  %s", clockMs(CLOCK_BOOTTIME) - start,
           clockMs(CLOCK_PROCESS_CPUTIME_ID), clockMs(CLOCK_THREAD_CPUTIME_ID), milestone);
}
