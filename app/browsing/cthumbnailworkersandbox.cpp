#include "cthumbnailworkersandbox.h"

#include <cerrno>
#include <seccomp.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include "cthreadpriority.h"

#if defined(__SANITIZE_ADDRESS__)
#define LV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LV_ADDRESS_SANITIZER 1
#endif
#endif

void CThumbnailWorkerSandbox::lowerPriority()
{
    // Called before any other thread exists: the threads started later inherit it.
    CThreadPriority::lowerCurrentThread();
    const struct rlimit noCore
    {
        0, 0
    };
    setrlimit(RLIMIT_CORE, &noCore);
}

bool CThumbnailWorkerSandbox::limitMemory(qint64 bytes)
{
#ifdef LV_ADDRESS_SANITIZER
    Q_UNUSED(bytes)
    return true;
#else
    const struct rlimit limit
    {
        rlim_t(bytes), rlim_t(bytes)
    };
    return bytes > 0 && setrlimit(RLIMIT_AS, &limit) == 0;
#endif
}

bool CThumbnailWorkerSandbox::allowCpuForOneJob()
{
    struct rusage usage
    {
    };
    struct rlimit limit
    {
    };
    if (getrusage(RUSAGE_SELF, &usage) != 0 || getrlimit(RLIMIT_CPU, &limit) != 0)
        return false;
    // Whole seconds used, rounded up: the limit counts in seconds.
    const rlim_t used = rlim_t(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1);
    limit.rlim_cur = used + kJobCpuSeconds;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_cur > limit.rlim_max)
        return false;
    return setrlimit(RLIMIT_CPU, &limit) == 0;
}

bool CThumbnailWorkerSandbox::denyNetwork()
{
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (!filter)
        return false;
    // Local sockets stay: the toolkit may speak to the session over one.
    // io_uring could open sockets past the socket() rule.
    const bool denied =
        seccomp_rule_add(filter, SCMP_ACT_ERRNO(EACCES), SCMP_SYS(socket), 1, SCMP_A0(SCMP_CMP_NE, AF_UNIX)) == 0
        && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EACCES), SCMP_SYS(io_uring_setup), 0) == 0
        && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return denied;
}
