#pragma once

#include <QImage>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A private virtual X display for running the real program and looking at it.
class XServer
{
public:
    XServer();
    ~XServer();

    bool start(const QSize &screen);
    // Starts the openbox window manager on this display, as a user's desktop has one.
    bool startWindowManager();
    bool hasWindowManager() const { return m_windowManager.state() == QProcess::Running; }
    // Runs wmctrl (window-manager requests: maximise, full screen) on this display.
    bool wmctrl(const QStringList &arguments) const;
    QString display() const { return m_display; }
    QSize size() const { return m_size; }
    QImage screenshot(const QString &keepAs = QString()) const;
    // Runs an xdotool command on this display; true when it succeeded.
    bool xdotool(const QStringList &arguments) const;
    // The visible top-level windows of a process, in screen coordinates.
    QList<QRect> windowsOf(qint64 pid) const;
    QStringList windowIdsOf(qint64 pid) const;
    // Whether the window manager shows a window full screen.
    bool isFullScreen(const QString &window) const;
    // A left click at a screen position, the pointer staying there.
    bool click(const QPoint &at) const;

private:
    bool runXdotool(const QStringList &arguments, QByteArray *output, bool quietFailure) const;

    // Runs a tool on this display, killing it when it takes longer than timeoutMs.
    bool runTool(const QString &tool, const QStringList &arguments, QByteArray *output, bool quietFailure,
                 int timeoutMs = 10000) const;

    QProcess m_server;
    QProcess m_windowManager;
    QTemporaryDir m_home;
    QString m_display;
    QSize m_size;
};
