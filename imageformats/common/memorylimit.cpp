#include <climits>
#include <unistd.h>

#include "formattarget.h"

qint64 physicalMemoryBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && pageSize > 0 ? qint64(pages) * pageSize : LLONG_MAX;
}

bool fitsInMemory(qint64 bytes)
{
    // A quarter of the memory stays for everything else the process and system hold.
    return bytes >= 0 && bytes <= physicalMemoryBytes() / 4 * 3;
}
