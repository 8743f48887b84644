/*
 * Helpers for the transfer benchmarks that read Linux /proc to tell whether a port listens and how
 * much memory and processor time a process has used, plus a file's MD5, a median and numbers from
 * the environment. Every /proc reader gives 0 or false when its file cannot be opened, so a
 * process that has exited reads as zero.
 */
#include "benchprocess.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QThread>
#include <algorithm>
#include <unistd.h>

namespace LvBenchTransfer {

// The probe closes when it goes out of scope, so the port is left unbound for the caller to take;
// 0 when listening fails.
quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

bool isListening(quint16 port)
{
    QFile tcp(QStringLiteral("/proc/net/tcp"));
    if (!tcp.open(QIODevice::ReadOnly))
        return false;
    // local_address "0100007F:PORT" in hex, state 0A is LISTEN.
    const QByteArray local = "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray &line : tcp.readAll().split('\n')) {
        // simplified() drops the leading and repeated spaces, so field 1 is local_address and
        // field 3 is the state.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 3 && fields.at(1) == local && fields.at(3) == "0A")
            return true;
    }
    return false;
}

bool waitListening(quint16 port, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!isListening(port)) {
        // The timeout is checked before each 5 ms sleep, so the wait may run one sleep past it.
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(5);
    }
    return true;
}

qint64 statusKiB(qint64 pid, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // The fields after the command's closing parenthesis; utime and stime are
    // the 14th and 15th of the whole line.
    const QByteArray line = stat.readAll();
    // Splitting after the last ")" and its space keeps a command name with spaces or parentheses
    // from shifting the fields. Index 0 is then the state (field 3), so indexes 11 and 12 are
    // fields 14 and 15, in clock ticks divided by ticks per second.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

QByteArray md5Of(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Md5);
    // An empty array when the file cannot be opened or read; the hex digest otherwise.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QByteArray();
    return hash.result().toHex();
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const int n = values.size();
    // An even count averages the two middle values, for example {1, 2, 3, 4} gives 2.5.
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

int envInt(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    // Unset, non-numeric, zero or negative values all give the fallback.
    return ok && value > 0 ? value : fallback;
}

} // namespace LvBenchTransfer
