#include "xserver.h"

#include <QDebug>
#include <QDir>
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
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", m_display);
    tool.setProcessEnvironment(env);
    tool.start("xdotool", arguments);
    const bool done = tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    if (!done)
        qWarning().noquote() << "xdotool" << arguments.join(' ') << "failed:" << tool.readAllStandardError();
    return done;
}
