#pragma once

#include <atomic>

// A cache entry: its key and whether its decode has finished. ready is set
// last by the decoding thread; the user-interface thread waits for it before
// it reuses or deletes the entry.
class Cache
{
public:
    int key = 0;
    std::atomic<bool> ready{false};

    void waitUntilReady() const;
};
