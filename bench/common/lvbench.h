#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

class QIODevice;
class QImageIOPlugin;

// Helpers the benchmarks share.
namespace LvBench {

struct ProcessRun
{
    bool ok = false;
    double seconds = 0;
    double cpuSeconds = 0;
    double peakBytes = 0;
    QByteArray output;
};

// Runs a command to its end: its wall and processor time, peak resident memory
// and standard output; ok when it exited with 0.
ProcessRun runProcess(const QStringList &command);
// 6000 x 4000 made from source with vips into folder, once; empty when that is impossible.
QString photo24(const QString &folder, const QString &source);
// The toolkit's own JPEG plug-in (libqjpeg), loaded once; null when it is missing.
QImageIOPlugin *toolkitJpeg();
// Decodes the JPEG on device with that plug-in.
bool readWithToolkit(QImageIOPlugin *plugin, QIODevice *device, QImage *image);
// A size field of /proc/self/status ("VmRSS:", "VmHWM:") in KiB; 0 when unreadable.
qint64 residentKiB(const char *field);

} // namespace LvBench
