#pragma once

#include <QImage>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QString>

// A private virtual X display for running the real program and looking at it.
class XServer
{
public:
    XServer();
    ~XServer();

    bool start(const QSize &screen);
    QString display() const { return m_display; }
    QSize size() const { return m_size; }
    QImage screenshot(const QString &keepAs = QString()) const;
    // Runs an xdotool command on this display; true when it succeeded.
    bool xdotool(const QStringList &arguments) const;
    // The visible top-level windows of a process, in screen coordinates.
    QList<QRect> windowsOf(qint64 pid) const;
    // A left click at a screen position, the pointer staying there.
    bool click(const QPoint &at) const;

private:
    bool runXdotool(const QStringList &arguments, QByteArray *output, bool quietFailure) const;

    QProcess m_server;
    QString m_display;
    QSize m_size;
};
