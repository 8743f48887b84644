#include "cache.h"

void Cache::markReady()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ready.store(true, std::memory_order_release);
    m_readyChanged.notify_all();
}

// Asleep, not spinning: the decode it waits for needs the core.
void Cache::waitUntilReady() const
{
    if (ready.load(std::memory_order_acquire))
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_readyChanged.wait(lock, [this] { return ready.load(std::memory_order_acquire); });
}
