/*
 * Runs a private Xvfb display, optionally an openbox window manager on it, and drives X tools
 * (xdotool, wmctrl, xprop, import) against it. start must succeed first, because every tool call
 * and the window manager take DISPLAY from m_display, which is empty until then. Every tool run
 * goes through runTool, which bounds its time, kills overruns and counts only a normal exit with
 * code 0 as success. Window rectangles come from parsing xdotool's key=value output.
 */
#include "xserver.h"

#include <QDebug>
#include <QDir>
#include <QHash>
#include <QTemporaryDir>
#include <QThread>

namespace {
// ImageMagick's import has no time limit of its own and has stalled on a busy
// machine; a stalled one is killed and the screenshot taken once more.
constexpr int kScreenshotMs = 30000;
// With 2 tries of 30000 ms each, one screenshot can block for about a minute, plus kill waits,
// before it returns an empty image.
constexpr int kScreenshotTries = 2;
} // namespace

XServer::XServer() = default;

XServer::~XServer()
{
    // The window manager is stopped before the X server it talks to; the server gets 3 seconds to
    // end on terminate, is then killed, and is waited on without limit.
    if (m_windowManager.state() != QProcess::NotRunning) {
        m_windowManager.terminate();
        m_windowManager.waitForFinished(3000);
    }
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(3000))
            m_server.kill();
        m_server.waitForFinished();
    }
}

bool XServer::start(const QSize &screen)
{
    const QString geometry = QString("%1x%2x24").arg(screen.width()).arg(screen.height());
    // -displayfd 1 has Xvfb choose a free display number and print it on standard output, read
    // below; -noreset keeps the server from resetting when its last client disconnects.
    m_server.start("Xvfb", {"-displayfd", "1", "-screen", "0", geometry, "-nolisten", "tcp", "-noreset"});
    if (!m_server.waitForStarted(5000))
        return false;
    // Each wait allows 10 seconds for more output, so a server that prints nothing makes start
    // fail.
    while (!m_server.canReadLine()) {
        if (!m_server.waitForReadyRead(10000))
            return false;
    }
    m_display = ":" + QString::fromLatin1(m_server.readLine().trimmed());
    m_size = screen;
    // A printed line "99" gives ":99"; an empty line leaves ":" of size 1, which counts as
    // failure.
    return m_display.size() > 1;
}

bool XServer::startWindowManager()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", m_display);
    // Its caches and session files go to a home of its own.
    env.insert("HOME", m_home.path());
    env.remove("XDG_CONFIG_HOME");
    env.remove("XDG_CACHE_HOME");
    m_windowManager.setProcessEnvironment(env);
    m_windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_windowManager.start("openbox", {"--sm-disable"});
    if (!m_windowManager.waitForStarted(5000))
        return false;
    // Ready once it has announced itself on the root window.
    for (int i = 0; i < 100; ++i) {
        if (runTool("wmctrl", {"-m"}, nullptr, true))
            return true;
        QThread::msleep(50);
    }
    return false;
}

bool XServer::wmctrl(const QStringList &arguments) const
{
    return runTool("wmctrl", arguments, nullptr, false);
}

QImage XServer::screenshot(const QString &keepAs) const
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/shot.png";
    bool taken = false;
    for (int i = 0; i < kScreenshotTries && !taken; ++i)
        taken = runTool("import", {"-display", m_display, "-window", "root", path}, nullptr, false, kScreenshotMs);
    if (!taken)
        return {};
    // The file sits in a temporary directory removed on return, so it is loaded here before any
    // copy is saved.
    QImage image(path);
    if (!keepAs.isEmpty()) {
        const QString folder = qEnvironmentVariable("LUMIVUE_ARTIFACT_DIR", QDir::tempPath());
        QDir().mkpath(folder);
        image.save(folder + "/" + keepAs);
    }
    return image;
}

bool XServer::xdotool(const QStringList &arguments) const
{
    return runXdotool(arguments, nullptr, false);
}

bool XServer::runXdotool(const QStringList &arguments, QByteArray *output, bool quietFailure) const
{
    return runTool("xdotool", arguments, output, quietFailure);
}

bool XServer::runTool(const QString &name, const QStringList &arguments, QByteArray *output, bool quietFailure,
                      int timeoutMs) const
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", m_display);
    tool.setProcessEnvironment(env);
    tool.start(name, arguments);
    const bool finished = tool.waitForFinished(timeoutMs);
    // A tool that never started is not running, so it skips the kill and is reported through the
    // failure path below.
    if (!finished && tool.state() != QProcess::NotRunning) {
        qWarning().noquote() << name << arguments.join(' ') << "took longer than" << timeoutMs << "ms and was killed";
        tool.kill();
        tool.waitForFinished(5000);
        return false;
    }
    const bool done = finished && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    // Standard output is handed back even when the tool failed.
    if (output)
        *output = tool.readAllStandardOutput();
    if (!done && !quietFailure)
        qWarning().noquote() << name << arguments.join(' ') << "failed:" << tool.readAllStandardError();
    return done;
}

QStringList XServer::windowIdsOf(qint64 pid) const
{
    QStringList windows;
    QByteArray ids;
    // No match is an answer here, not a failure.
    if (!runXdotool({"search", "--onlyvisible", "--pid", QString::number(pid)}, &ids, true))
        return windows;
    for (const QByteArray &id : ids.split('\n')) {
        if (!id.trimmed().isEmpty())
            windows << QString::fromLatin1(id.trimmed());
    }
    return windows;
}

bool XServer::isFullScreen(const QString &window) const
{
    QByteArray state;
    return runTool("xprop", {"-id", window, "_NET_WM_STATE"}, &state, false)
        && state.contains("_NET_WM_STATE_FULLSCREEN");
}

QList<QRect> XServer::windowsOf(qint64 pid) const
{
    QList<QRect> windows;
    for (const QString &window : windowIdsOf(pid)) {
        QByteArray shell;
        if (!runXdotool({"getwindowgeometry", "--shell", window}, &shell, true))
            continue;
        QHash<QByteArray, int> values;
        for (const QByteArray &line : shell.split('\n')) {
            // A line such as "WIDTH=640" splits at its first '='; lines without one, or starting
            // with it, are skipped.
            const int equals = line.indexOf('=');
            if (equals > 0)
                values.insert(line.left(equals), line.mid(equals + 1).toInt());
        }
        // A missing key reads as 0, so a window lacking WIDTH or HEIGHT gives an invalid rectangle
        // and is dropped.
        const QRect rect(values.value("X"), values.value("Y"), values.value("WIDTH"), values.value("HEIGHT"));
        if (rect.isValid())
            windows << rect;
    }
    return windows;
}

bool XServer::click(const QPoint &at) const
{
    // --sync waits until the pointer has reached the position before the click is sent.
    return xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}
