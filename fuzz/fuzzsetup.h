#pragma once

// Once per fuzz process: an application object for what asks for one, and no
// message output (the codecs' warnings on broken input would drown the run).
void setUpFuzzProcess();

// Stops the run with a crash report when an invariant of the code under test fails.
inline void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}
