/*
 * Renders one page by writing its PostScript into a temporary folder, running gs there in a forked
 * child and reading back the binary PPM it writes. setup builds every string the child needs
 * before the fork, and runChild only restricts the process and starts gs. waitFor polls with a
 * growing pause and kills the child's process group at the time limit. On failure the reason is
 * extended with a line from gs.log. Small pictures of large boxes are rendered larger and scaled
 * down so gs never runs below a minimum resolution.
 */
#include "lvghostscript.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "formattarget.h"

namespace {

// Shared by all threads and read at every poll, so a change reaches runs that are already waiting.
std::atomic<int> g_timeLimitMs{20000};
// Both limits are upper bounds: limit() lowers them to a smaller hard limit already in force.
const rlim_t MemoryLimit = rlim_t(1536) * 1024 * 1024;
const rlim_t CpuSeconds = 60;

// Everything the child needs, made before fork: after it only system calls are safe.
struct ChildSetup
{
    std::string program;
    std::string folder;
    std::vector<std::string> args;
    std::vector<std::string> env;
    // The cap on file size for the child, computed from the picture size in setup.
    rlim_t fileSize = 0;
};

// The pointers point into the strings, so texts must stay alive and unchanged while the list is in
// use; the closing null ends argv or envp.
std::vector<char *> pointers(std::vector<std::string> &texts)
{
    std::vector<char *> list;
    for (std::string &t : texts)
        list.push_back(&t[0]);
    list.push_back(nullptr);
    return list;
}

// Never above a limit the process already has (a sandboxed thumbnail worker's, say).
void limit(int resource, rlim_t value)
{
    rlimit r = {value, value};
    rlimit current = {0, 0};
    // A finite hard limit below the wanted value becomes both the soft and the hard limit, since
    // raising a hard limit needs privilege.
    if (getrlimit(resource, &current) == 0 && current.rlim_max != RLIM_INFINITY && current.rlim_max < value)
        r.rlim_cur = r.rlim_max = current.rlim_max;
    // Exit code 126 marks a setup failure, which exitReason reports as such.
    if (setrlimit(resource, &r) != 0)
        _exit(126);
}

[[noreturn]] void runChild(const ChildSetup &s, char *const *argv, char *const *envp)
{
    // A process group of its own lets waitFor signal gs and every process it starts at once.
    setpgid(0, 0);
    // No network for the page: a namespace of its own where the system allows one.
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        unshare(CLONE_NEWNET);
    limit(RLIMIT_AS, MemoryLimit);
    limit(RLIMIT_CPU, CpuSeconds);
    limit(RLIMIT_FSIZE, s.fileSize);
    limit(RLIMIT_CORE, 0);
    // The relative names gs.log, page.ps and page.ppm all resolve in this folder.
    if (chdir(s.folder.c_str()) != 0)
        _exit(126);
    // Standard input reads from /dev/null, and standard output and error both go to gs.log, where
    // logReason looks for the error.
    const int null = open("/dev/null", O_RDWR);
    const int log = open("gs.log", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (null < 0 || log < 0 || dup2(null, 0) < 0 || dup2(log, 1) < 0 || dup2(log, 2) < 0)
        _exit(126);
    // Closes every descriptor above 2 so none of the parent's reach gs; without close_range a loop
    // up to 4095 does it.
    if (syscall(SYS_close_range, 3U, ~0U, 0U) != 0) {
        for (int fd = 3; fd < 4096; ++fd)
            close(fd);
    }
    // execve returns only on failure, which is reported as exit code 127.
    execve(s.program.c_str(), argv, envp);
    _exit(127);
}

QByteArray number(double value)
{
    // Fixed notation with four decimals, so no exponent form reaches the command line.
    return QByteArray::number(value, 'f', 4);
}

ChildSetup setup(const LvGhostscript::Page &page, const QString &program, const QString &folder)
{
    ChildSetup s;
    s.program = program.toStdString();
    s.folder = folder.toStdString();
    // Separate x and y resolutions map the box exactly onto the pixels: a 612-point-wide box in
    // 1275 pixels gives 150 dpi.
    const double xres = page.pixels.width() * 72.0 / page.box.width();
    const double yres = page.pixels.height() * 72.0 / page.box.height();
    const QByteArray bits = QByteArray::number(page.alphaBits);
    // -g with -dFIXEDMEDIA keeps the document from changing the output size, and the translate
    // moves the box's lower-left corner to the origin before page.ps runs.
    const QList<QByteArray> args = {
        "gs", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dNOPROMPT", "-dQUIET", "-dFIXEDMEDIA", "-dFIXEDRESOLUTION",
        "-sDEVICE=ppmraw", "-sOutputFile=page.ppm", "-r" + number(xres) + 'x' + number(yres),
        "-g" + QByteArray::number(page.pixels.width()) + 'x' + QByteArray::number(page.pixels.height()),
        "-dTextAlphaBits=" + bits, "-dGraphicsAlphaBits=" + bits, "-c",
        number(-page.box.x()) + ' ' + number(-page.box.y()) + " translate", "-f", "page.ps",
        // An EPS need not show its page itself.
        "-c", "showpage"};
    for (const QByteArray &a : args)
        s.args.push_back(a.toStdString());
    // A minimal environment, with home and temporary files inside the private folder.
    s.env = {"PATH=/usr/bin:/bin", "LC_ALL=C", "HOME=" + s.folder, "TMPDIR=" + s.folder};
    // The picture and Ghostscript's band files stay near the picture's own size.
    s.fileSize = rlim_t(page.pixels.width()) * rlim_t(page.pixels.height()) * 3 * 2 + 64 * 1024 * 1024;
    return s;
}

QString exitReason(int status)
{
    if (WIFSIGNALED(status))
        return QStringLiteral("Ghostscript ended by signal %1").arg(WTERMSIG(status));
    // 126 and 127 are the codes runChild exits with when it fails itself.
    switch (WEXITSTATUS(status)) {
    case 126:
        return QStringLiteral("Ghostscript's process could not be set up");
    case 127:
        return QStringLiteral("Ghostscript could not be started");
    default:
        return QStringLiteral("Ghostscript failed (exit %1)").arg(WEXITSTATUS(status));
    }
}

// Waits for the run within the time limit; false with the reason when it failed or was stopped.
bool waitFor(pid_t pid, QString *reason)
{
    QElapsedTimer timer;
    timer.start();
    // Polls start at 1 ms and double up to 20 ms, so short runs return quickly and long ones do
    // not keep the parent busy.
    useconds_t pause = 1000;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            // Only exit status 0 counts as success; readPpm still checks the output.
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                return true;
            *reason = exitReason(status);
            return false;
        }
        // EINTR just polls again; any errno other than ECHILD fails without setting a reason.
        if (done < 0 && errno != EINTR) {
            // Children reaped elsewhere: the output decides.
            return errno == ECHILD;
        }
        if (timer.elapsed() > g_timeLimitMs.load()) {
            // kill(pid) also reaches the child if it is not in its own group, and the blocking
            // waitpid then reaps it so it does not stay a zombie.
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            *reason = QStringLiteral("Ghostscript stopped after %1 ms").arg(g_timeLimitMs.load());
            return false;
        }
        usleep(pause);
        pause = qMin<useconds_t>(pause * 2, 20000);
    }
}

bool runGhostscript(const LvGhostscript::Page &page, const QString &folder, QString *reason)
{
    // Looked up on the parent's PATH, while the child's PATH is fixed in setup.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("gs"));
    if (program.isEmpty()) {
        *reason = QStringLiteral("Ghostscript (gs) is not installed");
        return false;
    }
    ChildSetup s = setup(page, program, folder);
    // argv and envp point into s, which stays alive until waitFor returns; the child works on its
    // own copy after the fork.
    std::vector<char *> argv = pointers(s.args);
    std::vector<char *> envp = pointers(s.env);
    const pid_t pid = fork();
    if (pid < 0) {
        *reason = QStringLiteral("cannot start Ghostscript: %1").arg(qt_error_string(errno));
        return false;
    }
    if (pid == 0)
        runChild(s, argv.data(), envp.data());
    return waitFor(pid, reason);
}

// What Ghostscript said of the failure: its PostScript error (which comes on
// standard output) or else its last line.
QString logReason(const QString &folder)
{
    QFile log(folder + QStringLiteral("/gs.log"));
    if (!log.open(QIODevice::ReadOnly))
        return QString();
    QByteArray last;
    // Reads at most 1000 lines of up to 512 bytes; the first "Error:" line wins, and otherwise the
    // last non-empty line is kept.
    for (int lines = 0; !log.atEnd() && lines < 1000; ++lines) {
        const QByteArray line = log.readLine(512).trimmed();
        if (line.startsWith("Error:"))
            return QString::fromLocal8Bit(line);
        if (!line.isEmpty())
            last = line;
    }
    return QString::fromLocal8Bit(last);
}

// The next number of a binary PPM header, after blanks and comments.
qint64 headerNumber(QFile &file)
{
    char c = 0;
    do {
        if (!file.getChar(&c))
            return -1;
        if (c == '#') {
            // A comment runs to the end of its line, and the outer loop then goes on skipping
            // blanks.
            while (c != '\n' && file.getChar(&c)) { }
        }
    } while (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '#');
    qint64 value = 0;
    // The character after the digits is consumed, so after maxValue the single blank before the
    // pixels is gone and the data starts next. Growth stops past 2^30, and such a value then fails
    // the size check.
    while (c >= '0' && c <= '9' && value < (1 << 30)) {
        value = value * 10 + (c - '0');
        if (!file.getChar(&c))
            return -1;
    }
    return value;
}

bool readPpm(const QString &path, QSize expected, FormatTarget &target, QString *reason)
{
    QFile file(path);
    char magic[2];
    if (!file.open(QIODevice::ReadOnly) || file.read(magic, 2) != 2 || magic[0] != 'P' || magic[1] != '6') {
        *reason = QStringLiteral("Ghostscript made no page");
        return false;
    }
    const qint64 width = headerNumber(file), height = headerNumber(file), maxValue = headerNumber(file);
    // The size must match exactly and only 8-bit samples are accepted, so a page that gs sized
    // differently is refused and not fitted.
    if (width != expected.width() || height != expected.height() || maxValue != 255) {
        *reason = QStringLiteral("Ghostscript made a %1 x %2 page, not the asked one").arg(width).arg(height);
        return false;
    }
    if (!target.prepare(expected.width(), expected.height(), QImage::Format_RGB888)) {
        *reason = QStringLiteral("no memory for %1 x %2 pixels").arg(width).arg(height);
        return false;
    }
    // PPM rows have 3 bytes a pixel with no padding and are read straight into the target's rows.
    const qint64 rowBytes = width * 3;
    for (int y = 0; y < height; ++y) {
        uchar *row = target.row(y);
        // A null row from the target is taken as cancellation.
        if (!row || file.read(reinterpret_cast<char *>(row), rowBytes) != rowBytes) {
            *reason = row ? QStringLiteral("Ghostscript's page is cut short") : QStringLiteral("cancelled");
            return false;
        }
    }
    return true;
}

bool renderOnce(const LvGhostscript::Page &page, FormatTarget &target, QString *reason)
{
    // QTemporaryDir removes the folder and its files when it goes out of scope, whichever way this
    // returns.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/lumivue-eps-XXXXXX"));
    QFile source(folder.filePath(QStringLiteral("page.ps")));
    if (!folder.isValid() || !source.open(QIODevice::WriteOnly)
        || source.write(page.postScript) != page.postScript.size() || !source.flush()) {
        *reason = QStringLiteral("cannot write the page for Ghostscript");
        return false;
    }
    // Closed before gs runs, so the whole page is on disk.
    source.close();
    if (!runGhostscript(page, folder.path(), reason)) {
        // The log is read while the folder still exists.
        const QString said = logReason(folder.path());
        if (!said.isEmpty())
            *reason += QStringLiteral(": ") + said;
        return false;
    }
    return readPpm(folder.filePath(QStringLiteral("page.ppm")), page.pixels, target, reason);
}

// Ghostscript fails on the halftone screens of some pages (Illustrator's) at a few dots
// per inch ("rangecheck in setscreen"): small pictures of large pages are rendered this
// many times larger, within the pixel limit, and reduced here.
int oversampling(const LvGhostscript::Page &page)
{
    // Example: a 612 x 792 box in 100 x 100 pixels gives about 9.09 dpi, so the factor is ceil(36
    // / 9.09) = 4 and gs renders 400 x 400.
    const double minResolution = 36;
    const double resolution =
        qMin(page.pixels.width() * 72.0 / page.box.width(), page.pixels.height() * 72.0 / page.box.height());
    if (resolution >= minResolution)
        return 1;
    // room keeps the enlarged picture within MaxPixels; the factor is never below 1.
    const double room = std::sqrt(double(LvGhostscript::MaxPixels) / page.pixels.width() / page.pixels.height());
    return qMax(1, int(qMin(std::ceil(minResolution / resolution), std::floor(room))));
}

} // namespace

bool LvGhostscript::render(const Page &page, FormatTarget &target, QString *reason)
{
    // Checked before oversampling, which divides by the pixel counts and by the box's width and
    // height.
    if (page.pixels.isEmpty() || qint64(page.pixels.width()) * page.pixels.height() > MaxPixels || page.box.isEmpty()) {
        *reason = QStringLiteral("a page of %1 x %2 pixels is not rendered")
                      .arg(page.pixels.width())
                      .arg(page.pixels.height());
        return false;
    }
    const int factor = oversampling(page);
    if (factor == 1)
        return renderOnce(page, target, reason);
    Page large = page;
    large.pixels = page.pixels * factor;
    QImage image;
    // The large render goes into a plain image, and only the reduced picture reaches the caller's
    // target.
    FormatTarget plain(&image);
    if (!renderOnce(large, plain, reason))
        return false;
    // Smooth scaling averages the oversampled pixels back to exactly page.pixels.
    target.assign(image.scaled(page.pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return true;
}

void LvGhostscript::setTimeLimit(int milliseconds)
{
    g_timeLimitMs.store(milliseconds);
}

int LvGhostscript::timeLimit()
{
    return g_timeLimitMs.load();
}
