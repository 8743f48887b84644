#include "xserver.h"

#include <QDebug>
#include <QDir>
#include <QHash>
#include <QTemporaryDir>

XServer::XServer() = default;

XServer::~XServer()
{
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
    m_server.start("Xvfb", {"-displayfd", "1", "-screen", "0", geometry, "-nolisten", "tcp", "-noreset"});
    if (!m_server.waitForStarted(5000))
        return false;
    while (!m_server.canReadLine()) {
        if (!m_server.waitForReadyRead(10000))
            return false;
    }
    m_display = ":" + QString::fromLatin1(m_server.readLine().trimmed());
    m_size = screen;
    return m_display.size() > 1;
}

QImage XServer::screenshot(const QString &keepAs) const
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/shot.png";
    if (QProcess::execute("import", {"-display", m_display, "-window", "root", path}) != 0)
        return {};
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
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", m_display);
    tool.setProcessEnvironment(env);
    tool.start("xdotool", arguments);
    const bool done = tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    if (output)
        *output = tool.readAllStandardOutput();
    if (!done && !quietFailure)
        qWarning().noquote() << "xdotool" << arguments.join(' ') << "failed:" << tool.readAllStandardError();
    return done;
}

QList<QRect> XServer::windowsOf(qint64 pid) const
{
    QList<QRect> windows;
    QByteArray ids;
    // No match is an answer here, not a failure.
    if (!runXdotool({"search", "--onlyvisible", "--pid", QString::number(pid)}, &ids, true))
        return windows;
    for (const QByteArray &id : ids.split('\n')) {
        const QString window = QString::fromLatin1(id.trimmed());
        QByteArray shell;
        if (window.isEmpty() || !runXdotool({"getwindowgeometry", "--shell", window}, &shell, true))
            continue;
        QHash<QByteArray, int> values;
        for (const QByteArray &line : shell.split('\n')) {
            const int equals = line.indexOf('=');
            if (equals > 0)
                values.insert(line.left(equals), line.mid(equals + 1).toInt());
        }
        const QRect rect(values.value("X"), values.value("Y"), values.value("WIDTH"), values.value("HEIGHT"));
        if (rect.isValid())
            windows << rect;
    }
    return windows;
}

bool XServer::click(const QPoint &at) const
{
    return xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}
