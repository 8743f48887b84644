#include "cache.h"

#include <QThread>

void Cache::waitUntilReady() const
{
    while (!ready.load(std::memory_order_acquire))
        QThread::yieldCurrentThread();
}
