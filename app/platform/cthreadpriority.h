#pragma once

// Background work (thumbnails, cache writes) runs below the user interface's
// priority, so a runnable user-interface thread gets a core at once instead of
// waiting for a decoder's time slice. The toolkit's own thread priorities do
// nothing for ordinary threads on Linux; a thread's nice value does.
class CThreadPriority
{
public:
    // Lowers the calling thread for the rest of its life.
    static void lowerCurrentThread();
    // The calling thread's nice value (higher is lower priority).
    static int currentNice();
};
