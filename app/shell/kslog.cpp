/*
 * Keeps one process-wide log file and its stream behind a mutex in a function-local static, so
 * open, write, close and isOpen may be called from any thread. write does nothing until open has
 * succeeded. Each line is stamped with the date, the milliseconds since the previous line and the
 * process id, then flushed and echoed to the debug output. folderIn picks a folder the current
 * user owns for the file.
 */
#include "kslog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QTextStream>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "cownfolder.h"

namespace {

// In bytes, checked only when the log is opened.
const qint64 kMaxSizeAtOpen = 100000;

struct LogState
{
    QMutex mutex;
    std::unique_ptr<QFile> file;
    std::unique_ptr<QTextStream> stream;
    QString pid;
    QElapsedTimer clock;
    // Clock reading at the previous line; open resets it to 0, so the first delta counts from the
    // open.
    qint64 lastMark = 0;
};

LogState &state()
{
    static LogState s;
    return s;
}

// The log folder may be shared with other users: never follow a link placed
// there and never append to somebody else's file. A new file is for its owner
// only, since lines can carry account replies.
// Opened without waiting, so that a pipe placed at the path cannot stall the start.
int openOwnFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0)
        return -1;
    struct stat info {};
    // The checks run on the descriptor, not the path, so they judge the file actually opened; the
    // fcntl then clears O_NONBLOCK so later writes block normally.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()
        || ::fcntl(fd, F_SETFL, O_WRONLY | O_APPEND) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

namespace KSLog {

bool open(const QString &path)
{
    LogState &s = state();
    QMutexLocker lock(&s.mutex);
    if (s.file)
        return true;

    const QFileInfo info(path);
    // If the remove fails, the old file is simply appended to.
    if (info.exists() && info.size() > kMaxSizeAtOpen)
        QFile::remove(path);

    const int fd = openOwnFile(path);
    if (fd < 0)
        return false;
    auto file = std::make_unique<QFile>();
    // QFile has not taken the handle when its open fails, so it is closed here.
    if (!file->open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }

    s.file = std::move(file);
    s.stream = std::make_unique<QTextStream>(s.file.get());
    s.pid = QString::number(QCoreApplication::applicationPid());
    s.clock.start();
    s.lastMark = 0;
    return true;
}

void write(const QString &message)
{
    LogState &s = state();
    QMutexLocker lock(&s.mutex);
    if (!s.file)
        return;

    const qint64 reading = s.clock.elapsed();
    // Example: lines at 1200 ms and 1215 ms give the second line a delta of 15.
    const qint64 delta = reading - s.lastMark;
    s.lastMark = reading;

    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yy-MM-dd hh:mm:ss>>"))
        + formatDelta(delta) + QStringLiteral(",pid=") + s.pid + QStringLiteral(">>") + message;
    *s.stream << line << '\n';
    s.stream->flush();
    qDebug().noquote() << line;
}

void close()
{
    LogState &s = state();
    QMutexLocker lock(&s.mutex);
    s.stream.reset();
    s.file.reset();
}

bool isOpen()
{
    LogState &s = state();
    QMutexLocker lock(&s.mutex);
    return s.file != nullptr;
}

QString folderIn(const QString &tempDir)
{
    const QString shared = tempDir + QStringLiteral("/kstmp");
    // mkdir failing because the folder exists is fine; ownership decides either way.
    QDir().mkdir(shared);
    if (COwnFolder::isOwned(shared))
        return shared;
    const QString own = shared + QLatin1Char('-') + QString::number(::geteuid());
    return COwnFolder::makePrivate(own) ? own : QString();
}

QString formatDelta(qint64 milliseconds)
{
    // Three significant digits: 1234 becomes "1.23e+03".
    return QString::asprintf("%.3g", double(milliseconds));
}

} // namespace KSLog
