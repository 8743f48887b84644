#include "cthreadpriority.h"

#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
constexpr int kBackgroundNice = 10;

id_t currentThreadId()
{
    return id_t(syscall(SYS_gettid));
}
} // namespace

void CThreadPriority::lowerCurrentThread()
{
    // On Linux the nice value of PRIO_PROCESS with a thread id is that thread's own.
    if (currentNice() < kBackgroundNice)
        setpriority(PRIO_PROCESS, currentThreadId(), kBackgroundNice);
}

int CThreadPriority::currentNice()
{
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, currentThreadId());
    return errno == 0 ? nice : 0;
}
