#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

// A cache entry: its key and whether its decode has finished. ready is set
// last by the decoding thread (markReady); the user-interface thread waits for
// it, asleep, before it reuses or deletes the entry. m_mutex pairs the wait
// with markReady, so the wake-up cannot be missed.
class Cache
{
public:
    int key = 0;
    std::atomic<bool> ready{false};

    void markReady();
    void waitUntilReady() const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_readyChanged;
};
