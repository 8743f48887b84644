#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// What the transfer benchmarks share: free ports, waiting for a listener
// without connecting to it, memory figures of processes, file digests.
namespace LvBenchTransfer {

// A port nobody listens on at this moment.
quint16 freePort();
// Whether something listens on 127.0.0.1:port, read from /proc/net/tcp (a
// probe connection would be taken by a peer that accepts only one).
bool isListening(quint16 port);
bool waitListening(quint16 port, int timeoutMs);
// A size field of /proc/PID/status ("VmRSS:", "VmHWM:") in KiB; 0 when unreadable.
qint64 statusKiB(qint64 pid, const char *field);
// Processor seconds a process has used (user and system); 0 when unreadable.
double cpuSeconds(qint64 pid);
QByteArray md5Of(const QString &path);
// Median of values; 0 for none.
double median(QList<double> values);
// Environment number with a default.
int envInt(const char *name, int fallback);

} // namespace LvBenchTransfer
