#pragma once

#include <QtGlobal>

// The bounds a thumbnail worker decodes in, set by the worker on itself before
// it reads a request: lower priority, an address-space limit, a CPU limit per
// decode, no core files, and no sockets but local ones.
class CThumbnailWorkerSandbox
{
public:
    // CPU seconds one decode may use before the kernel ends the worker: far
    // beyond an honest decode, and a stop even when no program watches.
    static constexpr int kJobCpuSeconds = 60;

    // Background priority for the worker and every thread it starts, as the
    // decode had on the listing's threads; no core file of a crash.
    static void lowerPriority();
    // Malloc fails past bytes of address space (left off under
    // AddressSanitizer, which reserves terabytes for its shadow).
    static bool limitMemory(qint64 bytes);
    // Before each decode: the CPU limit moves to what was used plus kJobCpuSeconds.
    static bool allowCpuForOneJob();
    // No socket but local ones: a decoder under a file's control reaches no network.
    static bool denyNetwork();
};
