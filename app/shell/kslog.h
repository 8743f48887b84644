#pragma once

#include <QString>

// The process-wide diagnostic log. One line per message:
//   yy-MM-dd hh:mm:ss>>DELTA,pid=PID>>MESSAGE
// where DELTA is the milliseconds since the previous line in %.3g form.
// Safe to call from any thread.
namespace KSLog {

// Opens the log at path (appending). A file larger than 100000 bytes is
// started afresh. Does nothing when a log is already open. Returns whether
// a log is open afterwards.
bool open(const QString &path);
// Appends one line and flushes it; does nothing when no log is open.
void write(const QString &message);
void close();
bool isOpen();

// The log's folder in tempDir: "kstmp" when it is ours (made now, or made by
// us before), else a private "kstmp-UID" beside it; empty when neither can be had.
QString folderIn(const QString &tempDir);

// The delta field as it appears in a line: 15 -> "15", 1000 -> "1e+03".
QString formatDelta(qint64 milliseconds);

}
