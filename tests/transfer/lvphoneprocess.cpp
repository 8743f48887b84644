/*
 * Runs the phone simulator with stdout and stderr merged and keeps everything it printed in
 * m_output. lines() appends new output and splits the whole of it, so each call sees every line so
 * far. finish checks for a sanitizer report once the process has ended. The destructor checks
 * again unless finish already reported one.
 */
#include "lvphoneprocess.h"

#include <QtTest>

#include "lvsanitizerreport.h"

LvPhoneProcess::LvPhoneProcess(const QStringList &arguments)
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral(LV_PHONESIM_BIN), arguments);
}

LvPhoneProcess::~LvPhoneProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // Collects the last output before the check.
    lines();
    if (!m_reported)
        LvTest::failOnSanitizerReport(m_output, "phone simulator");
}

bool LvPhoneProcess::waitLine(const QString &line, int timeoutMs)
{
    // Matches a whole line exactly.
    return QTest::qWaitFor([&] { return lines().contains(line); }, timeoutMs);
}

QString LvPhoneProcess::waitLineStarting(const QString &prefix, int timeoutMs)
{
    QString found;
    (void)QTest::qWaitFor(
        [&] {
            // Scans from the start of the output, so the earliest matching line wins. The result
            // is empty on timeout.
            for (const QString &line : lines())
                if (line.startsWith(prefix)) {
                    found = line;
                    return true;
                }
            return false;
        },
        timeoutMs);
    return found;
}

bool LvPhoneProcess::finish(int timeoutMs)
{
    // On timeout the process is left running, and the destructor kills it.
    if (!QTest::qWaitFor([this] { return m_process.state() == QProcess::NotRunning; }, timeoutMs))
        return false;
    lines();
    m_reported = LvTest::failOnSanitizerReport(m_output, "phone simulator");
    return !m_reported;
}

QStringList LvPhoneProcess::lines()
{
    m_output += m_process.readAll();
    // A trailing line without a newline counts as a line too.
    return QString::fromUtf8(m_output).split('\n', Qt::SkipEmptyParts);
}
