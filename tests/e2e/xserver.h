#pragma once

#include <QImage>
#include <QProcess>
#include <QString>

// A private virtual X display for running the real program and looking at it.
class XServer
{
public:
    XServer();
    ~XServer();

    bool start(const QSize &screen);
    QString display() const { return m_display; }
    QImage screenshot(const QString &keepAs = QString()) const;
    // Runs an xdotool command on this display; true when it succeeded.
    bool xdotool(const QStringList &arguments) const;

private:
    QProcess m_server;
    QString m_display;
};
