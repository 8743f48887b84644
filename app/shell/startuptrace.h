#pragma once

// Milestones of one start, for finding where launch time goes: each is logged
// once under "lumivue.startup" (off unless QT_LOGGING_RULES turns it on) with
// the milliseconds since the process was started and the processor time spent
// by the process and by the marking thread. Any thread may mark.
namespace StartupTrace {
void mark(const char *milestone);
}
