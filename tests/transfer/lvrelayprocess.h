#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// A server the test starts on 127.0.0.1 and stops with SIGTERM (killed when
// it does not end): the relay, which prints its port, or redis-server on a
// free port in a private folder without persistence.
class LvRelayProcess
{
public:
    ~LvRelayProcess();

    bool startRelay(const QStringList &arguments);
    bool startRedis();
    quint16 port() const { return m_port; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    // Ends the server the way an operator would; true when it ended cleanly
    // (exit code 0, no sanitizer's report, which also fails the test).
    bool stop();
    QByteArray output() const { return m_output; }

private:
    QProcess m_process;
    QTemporaryDir m_dir;
    quint16 m_port = 0;
    QByteArray m_output;
};
