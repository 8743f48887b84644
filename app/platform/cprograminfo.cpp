/*
 * Total memory is totalram scaled by mem_unit, because sysinfo counts in units; the architecture
 * name is matched against three 64-bit names.
 */
#include "cprograminfo.h"

#include <QSysInfo>
#include <sys/sysinfo.h>

quint64 CProgramInfo::installedMemory()
{
    struct sysinfo info
    {
    };
    if (sysinfo(&info) != 0)
        return 0;
    return quint64(info.totalram) * info.mem_unit;
}

bool CProgramInfo::is64BitProcessor()
{
    const QString arch = QSysInfo::currentCpuArchitecture();
    return arch == "x86_64" || arch == "arm64" || arch == "ia64";
}
