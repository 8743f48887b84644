// The relay under 1000 simulated phones spread over 100 accounts, each with its
// PC: every phone keeps one "send" offer on its way, the PC answers it, and
// the answer comes back the same way. Once through one relay instance, once
// through two sharing their clients by Redis (the phones on one, the PCs on the
// other, so every offer and answer crosses Redis). Reports answered offers per
// second, p50/p99 from offer to answer, and the relay's resident memory per
// connection and at its peak; beside redis-benchmark with as many clients on
// the same redis-server in the same run (PING: one round trip to a server;
// PUBLISH: the hop the two instances take for each offer and each answer).
//   LV_BENCH_PHONES (1000)  LV_BENCH_ACCOUNTS (100)  LV_BENCH_SECONDS (5)
//   LUMIVUE_RELAY (this build's lumivue-relay): another build's relay to measure
//   LV_BENCH_BASELINE: a relay to compare with, measured in turns with the
//   other one (LV_BENCH_ROUNDS turns each, 1); medians and their ratios

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

#include "benchprocess.h"
#include "relayload.h"

using namespace LvBenchTransfer;

namespace {

struct Figures
{
    double perSecond = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    double kibPerConnection = 0;
    double peakMiB = 0;
    double cpuMicroseconds = 0; // the servers' processor time per offer or request
    // Of it, two instances: the phones' relay, the PCs' relay, redis-server.
    double phoneSideUs = 0, pcSideUs = 0, redisUs = 0;
};

// A relay instance on 127.0.0.1 with room for every simulated client.
class RelayRun
{
public:
    bool start(const QString &program, const QStringList &extra)
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(program,
                        QStringList{"--host", "127.0.0.1", "--port", "0", "--max-connections", "100000",
                                    "--max-per-address", "100000", "--idle-seconds", "3600"}
                            + extra);
        const QRegularExpression listening(QStringLiteral("listening on 127.0.0.1:(\\d+)"));
        QByteArray output;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 10000) {
            m_process.waitForReadyRead(200);
            output += m_process.readAll();
            const QRegularExpressionMatch match = listening.match(QString::fromUtf8(output));
            if (match.hasMatch()) {
                m_port = quint16(match.captured(1).toUInt());
                return true;
            }
            if (m_process.state() == QProcess::NotRunning)
                break;
        }
        std::fprintf(stderr, "the relay did not start: %s\n", output.constData());
        return false;
    }
    ~RelayRun()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    quint16 port() const { return m_port; }
    double cpu() const { return cpuSeconds(m_process.processId()); }
    qint64 rssKiB() const { return statusKiB(m_process.processId(), "VmRSS:"); }
    qint64 peakKiB() const { return statusKiB(m_process.processId(), "VmHWM:"); }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

double percentile(QVector<double> values, double share)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(qMin(values.size() - 1, int(share * values.size())));
}

// Phones on phoneRelay, PCs on pcRelay (the same one for a single instance).
bool measure(RelayRun &pcRelay, RelayRun &phoneRelay, qint64 redisPid, int accounts, int phones, int seconds,
             Figures *figures)
{
    const bool single = &pcRelay == &phoneRelay;
    const qint64 before = pcRelay.rssKiB() + (single ? 0 : phoneRelay.rssKiB());
    LvRelayLoad load(accounts, phones);
    QString error;
    if (!load.connectAll(pcRelay.port(), phoneRelay.port(), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    const qint64 registered = pcRelay.rssKiB() + (single ? 0 : phoneRelay.rssKiB());
    const double pcBefore = pcRelay.cpu();
    const double phoneBefore = single ? 0 : phoneRelay.cpu();
    const double redisBefore = single ? 0 : cpuSeconds(redisPid);
    const LvRelayLoad::Result result = load.run(1.0, seconds);
    const double perOffer = 1e6 / double(qMax<qint64>(1, result.answeredAll));
    figures->pcSideUs = (pcRelay.cpu() - pcBefore) * perOffer;
    if (!single) {
        figures->phoneSideUs = (phoneRelay.cpu() - phoneBefore) * perOffer;
        figures->redisUs = (cpuSeconds(redisPid) - redisBefore) * perOffer;
    }
    figures->cpuMicroseconds = figures->pcSideUs + figures->phoneSideUs + figures->redisUs;
    if (!result.error.isEmpty() || result.answered == 0) {
        std::fprintf(stderr, "%s\n", qPrintable(result.error.isEmpty() ? "nothing answered" : result.error));
        return false;
    }
    figures->perSecond = result.answered / result.seconds;
    figures->p50Ms = percentile(result.latencyMs, 0.50);
    figures->p99Ms = percentile(result.latencyMs, 0.99);
    figures->kibPerConnection = double(registered - before) / load.clientCount();
    figures->peakMiB = (pcRelay.peakKiB() + (single ? 0 : phoneRelay.peakKiB())) / 1024.0;
    return true;
}

// redis-benchmark's CSV row for a command: requests per second, p50, p99;
// and redis-server's processor time per request meanwhile.
bool redisBenchmark(quint16 port, qint64 redisPid, int clients, const QStringList &command, Figures *figures)
{
    const int requests = 200000;
    const double cpuBefore = cpuSeconds(redisPid);
    QProcess run;
    run.start("redis-benchmark",
              QStringList{"-h", "127.0.0.1", "-p", QString::number(port), "-c", QString::number(clients), "-n",
                          QString::number(requests), "--csv"}
                  + command);
    if (!run.waitForFinished(300000) || run.exitCode() != 0)
        return false;
    figures->cpuMicroseconds = (cpuSeconds(redisPid) - cpuBefore) * 1e6 / requests;
    const QList<QByteArray> lines = run.readAllStandardOutput().trimmed().split('\n');
    const QList<QByteArray> row = lines.value(1).split(',');
    if (row.size() < 8)
        return false;
    const auto number = [&](int i) { return QString::fromLatin1(row.at(i)).remove('"').toDouble(); };
    figures->perSecond = number(1);
    figures->p50Ms = number(4);
    figures->p99Ms = number(6);
    return figures->perSecond > 0;
}

bool startRedis(QProcess &redis, const QString &folder, quint16 *port)
{
    *port = freePort();
    redis.setProcessChannelMode(QProcess::MergedChannels);
    redis.start("redis-server",
                {"--bind", "127.0.0.1", "--port", QString::number(*port), "--dir", folder, "--save", "", "--appendonly",
                 "no", "--daemonize", "no", "--maxclients", "10000"});
    return waitListening(*port, 10000);
}

// Each simulated client and relay connection is a descriptor.
void raiseDescriptorLimit()
{
    rlimit limit = {};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

void print(const char *name, const Figures &f, bool relay)
{
    std::printf("%-34s %10.0f %8.2f %8.2f %10.1f", name, f.perSecond, f.p50Ms, f.p99Ms, f.cpuMicroseconds);
    if (relay)
        std::printf(" %12.1f %10.1f", f.kibPerConnection, f.peakMiB);
    std::printf("\n");
}

// One turn of a relay program: alone, then two instances through Redis.
bool measureProgram(const QString &program, quint16 redisPort, qint64 redisPid, int accounts, int phones, int seconds,
                    Figures *one, Figures *two)
{
    {
        RelayRun relay;
        if (!relay.start(program, {}) || !measure(relay, relay, redisPid, accounts, phones, seconds, one))
            return false;
    }
    const QString redisAddress = QStringLiteral("127.0.0.1:%1").arg(redisPort);
    RelayRun phoneSide, pcSide;
    return phoneSide.start(program, {"--redis", redisAddress, "--instance-id", "A"})
        && pcSide.start(program, {"--redis", redisAddress, "--instance-id", "B"})
        && measure(pcSide, phoneSide, redisPid, accounts, phones, seconds, two);
}

// The median turn of each figure.
Figures medianOf(const QList<Figures> &turns)
{
    const auto pick = [&turns](double Figures::*field) {
        QList<double> values;
        for (const Figures &f : turns)
            values.append(f.*field);
        return median(values);
    };
    Figures m;
    for (double Figures::*field :
         {&Figures::perSecond, &Figures::p50Ms, &Figures::p99Ms, &Figures::kibPerConnection, &Figures::peakMiB,
          &Figures::cpuMicroseconds, &Figures::phoneSideUs, &Figures::pcSideUs, &Figures::redisUs})
        m.*field = pick(field);
    return m;
}

void printRelay(const char *label, const Figures &one, const Figures &two)
{
    std::printf("%s\n", label);
    print("relay, one instance", one, true);
    print("relay, two instances via Redis", two, true);
    std::printf("  of its server µs: phones' relay %.1f, PCs' relay %.1f, redis-server %.1f; %.2f x one instance's\n",
                two.phoneSideUs, two.pcSideUs, two.redisUs, two.cpuMicroseconds / one.cpuMicroseconds);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int phones = envInt("LV_BENCH_PHONES", 1000);
    const int accounts = envInt("LV_BENCH_ACCOUNTS", 100);
    const int seconds = envInt("LV_BENCH_SECONDS", 5);
    const int rounds = qMax(1, envInt("LV_BENCH_ROUNDS", 1));
    const QString program = qEnvironmentVariable("LUMIVUE_RELAY", QStringLiteral(LV_RELAY_BIN));
    const QString baseline = qEnvironmentVariable("LV_BENCH_BASELINE");
    for (const char *tool : {"redis-server", "redis-benchmark"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            std::fprintf(stderr, "%s is missing (scripts/deps.sh test)\n", tool);
            return 2;
        }
    }
    raiseDescriptorLimit();
    QTemporaryDir folder;
    QProcess redis;
    quint16 redisPort = 0;
    if (!folder.isValid() || !startRedis(redis, folder.path(), &redisPort)) {
        std::fprintf(stderr, "redis-server did not start\n");
        return 2;
    }
    // Turns alternate, the baseline first, so both see the same load.
    QList<Figures> ones, twos, baseOnes, baseTwos;
    for (int round = 0; round < rounds; ++round) {
        Figures one, two;
        if (!baseline.isEmpty()) {
            if (!measureProgram(baseline, redisPort, redis.processId(), accounts, phones, seconds, &one, &two))
                return 1;
            baseOnes.append(one);
            baseTwos.append(two);
        }
        if (!measureProgram(program, redisPort, redis.processId(), accounts, phones, seconds, &one, &two))
            return 1;
        ones.append(one);
        twos.append(two);
    }
    Figures ping, publish;
    if (!redisBenchmark(redisPort, redis.processId(), phones + accounts, {"-t", "ping_mbulk"}, &ping)
        || !redisBenchmark(redisPort, redis.processId(), phones + accounts, {"PUBLISH", "lumivue-bench", "hello"},
                           &publish)) {
        std::fprintf(stderr, "redis-benchmark failed\n");
        return 1;
    }
    redis.terminate();
    redis.waitForFinished(5000);
    const Figures one = medianOf(ones), two = medianOf(twos);
    std::printf("%d phones and %d PCs, each phone one offer on its way; %d s after 1 s warm-up; median of %d\n", phones,
                accounts, seconds, rounds);
    std::printf("%-34s %10s %8s %8s %10s %12s %10s\n", "", "per second", "p50 ms", "p99 ms", "server µs", "KiB/client",
                "peak MiB");
    if (!baseline.isEmpty()) {
        const Figures baseOne = medianOf(baseOnes), baseTwo = medianOf(baseTwos);
        printRelay(qPrintable("baseline " + baseline), baseOne, baseTwo);
        printRelay(qPrintable("measured " + program), one, two);
        std::printf("measured / baseline: one instance %.2f x the rate, %.2f x the server time; two instances %.2f x "
                    "the rate, %.2f x the server time\n",
                    one.perSecond / baseOne.perSecond, one.cpuMicroseconds / baseOne.cpuMicroseconds,
                    two.perSecond / baseTwo.perSecond, two.cpuMicroseconds / baseTwo.cpuMicroseconds);
    } else {
        printRelay(qPrintable("measured " + program), one, two);
    }
    print("redis-benchmark PING", ping, false);
    print("redis-benchmark PUBLISH", publish, false);
    std::printf("one instance: %.2f x PING's rate, p99 %.2f x, %.2f x its server time; two instances: %.2f x "
                "PUBLISH's rate, p99 %.2f x, %.2f x its server time\n",
                one.perSecond / ping.perSecond, one.p99Ms / ping.p99Ms, one.cpuMicroseconds / ping.cpuMicroseconds,
                two.perSecond / publish.perSecond, two.p99Ms / publish.p99Ms,
                two.cpuMicroseconds / publish.cpuMicroseconds);
    return 0;
}
