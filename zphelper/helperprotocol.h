#pragma once

#include <QtGlobal>

// What lumivue tells its start-up watchdog, by the broadcast message below:
// its process id once the main window object exists, then that the window is
// shown. Without the second report in time the watchdog ends lumivue.
namespace HelperProtocol {
constexpr char kMessage[] = "kestrune_kill_msg";
// wParam of the first report; lParam carries the process id.
constexpr quint64 kInitProcessId = 1000;
// wParam of the second report.
constexpr quint64 kShowFinished = 2000;
}
