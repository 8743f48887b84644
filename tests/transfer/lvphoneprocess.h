#pragma once

#include <QProcess>
#include <QStringList>

// A lumivue-phonesim run: started at once, waited for with the test's event
// loop going, its output read as lines. A sanitizer's report in its output
// fails the test.
class LvPhoneProcess
{
public:
    explicit LvPhoneProcess(const QStringList &arguments);
    ~LvPhoneProcess();

    bool waitLine(const QString &line, int timeoutMs = 10000);
    // The first line that starts with prefix, waited for.
    QString waitLineStarting(const QString &prefix, int timeoutMs = 10000);
    bool finish(int timeoutMs = 20000);
    int exitCode() const { return m_process.exitCode(); }
    QStringList lines();

private:
    QProcess m_process;
    QByteArray m_output;
    bool m_reported = false;
};
