/*
 * Starts and stops one server child on 127.0.0.1. startRelay lets the relay choose its port and
 * reads the port from its "listening on" line. startRedis picks a free port itself and polls with
 * PING until the server answers. stop sends SIGTERM, kills the process after 5 s, and checks all
 * collected output for sanitizer reports. The destructor stops a process that is still running.
 */
#include "lvrelayprocess.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "lvsanitizerreport.h"
#include "lvtestfixture.h"

LvRelayProcess::~LvRelayProcess()
{
    if (m_process.state() != QProcess::NotRunning)
        stop();
}

bool LvRelayProcess::startRelay(const QStringList &arguments)
{
    // Not forwarded: a relay left behind by a crashed test must not hold the
    // test runner's output open.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // Port 0 lets the relay bind any free port. Extra arguments come after the fixed ones.
    m_process.start(QStringLiteral(LV_RELAY_BIN), QStringList{"--host", "127.0.0.1", "--port", "0"} + arguments);
    const QRegularExpression listening(QStringLiteral("listening on 127.0.0.1:(\\d+)"));
    QRegularExpressionMatch match;
    const bool started = QTest::qWaitFor(
        [&] {
            m_output += m_process.readAllStandardOutput();
            match = listening.match(QString::fromUtf8(m_output));
            // Also stops when the relay exits, so a relay that fails at start does not cost the
            // full 10 s.
            return match.hasMatch() || m_process.state() == QProcess::NotRunning;
        },
        10000);
    // captured(1) is empty without a match, so m_port becomes 0 and start reports failure.
    m_port = quint16(match.captured(1).toUInt());
    return started && m_port != 0;
}

bool LvRelayProcess::startRedis()
{
    // A free port, taken back from a listener of the test just before.
    QTcpServer probe;
    // Without a valid temporary folder, redis-server has no private directory to use.
    if (!m_dir.isValid() || !probe.listen(QHostAddress::LocalHost, 0))
        return false;
    m_port = probe.serverPort();
    // Released so redis-server can bind the port. Nothing holds it in between.
    probe.close();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // An empty --save and no append-only file keep nothing on disk. Without daemonizing, the
    // server stays this child, so stop ends it.
    m_process.start(QStringLiteral("redis-server"),
                    {"--bind", "127.0.0.1", "--port", QString::number(m_port), "--dir", m_dir.path(), "--save", "",
                     "--appendonly", "no", "--daemonize", "no", "--protected-mode", "yes"});
    return QTest::qWaitFor(
        [this] {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            // Each poll spends at most 200 ms connecting and 500 ms waiting for the reply.
            if (!socket.waitForConnected(200))
                return false;
            socket.write("PING\r\n");
            // +PONG is the Redis reply to PING.
            return socket.waitForReadyRead(500) && socket.readAll().startsWith("+PONG");
        },
        10000);
}

bool LvRelayProcess::stop()
{
    m_process.terminate();
    const bool ended = QTest::qWaitFor([this] { return m_process.state() == QProcess::NotRunning; }, 5000);
    if (!ended) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    m_output += m_process.readAll();
    const bool reported = LvTest::failOnSanitizerReport(m_output, "relay or redis-server");
    // Clean means the server ended on SIGTERM within 5 s, printed no report, exited normally and
    // returned 0. A killed server never counts as clean.
    return ended && !reported && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}
