// A file sent by the phone simulator into the program's direct transfer port
// (CDirectTransferServer in this process, writing its part file and renaming
// it as the program does) beside nc and socat moving the same bytes from a
// file over 127.0.0.1 into a file, in the same run, runs interleaved. Each
// received file is checked against the source's MD5 before its time counts.
// Also the time from the offer's arrival (leaving out the phone simulator's
// start), and how far this process's resident memory grew while receiving.
//   LV_BENCH_MB (100)  RUNS (3)  LUMIVUE_BENCH_DATA (/tmp/lumivue-bench-transfer): the file sent
//   LV_BENCH_OUT (/dev/shm): where the received files are written

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <unistd.h>

#include "benchprocess.h"
#include "cdirecttransferserver.h"

using namespace LvBenchTransfer;

namespace {

struct Run
{
    bool ok = false;
    double seconds = 0;
    double fromOfferSeconds = 0; // ours: the offer's arrival to the file complete
    qint64 growthKiB = 0; // this process's resident memory while receiving
};

QString dataDir()
{
    const QString dir = qEnvironmentVariable("LUMIVUE_BENCH_DATA", QStringLiteral("/tmp/lumivue-bench-transfer"));
    QDir().mkpath(dir);
    return dir;
}

// Random bytes (nothing compresses or repeats), made once.
QString sourceFile(qint64 bytes)
{
    const QString path = dataDir() + QStringLiteral("/send-%1.bin").arg(bytes);
    if (QFileInfo(path).size() == bytes)
        return path;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    QByteArray chunk(1024 * 1024, Qt::Uninitialized);
    for (qint64 left = bytes; left > 0; left -= chunk.size()) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
        file.write(chunk.constData(), qMin<qint64>(left, chunk.size()));
    }
    return path;
}

bool sameBytes(const QString &path, const QByteArray &md5)
{
    const bool same = md5Of(path) == md5;
    if (!same)
        std::fprintf(stderr, "%s does not hold the bytes sent\n", qPrintable(path));
    return same;
}

Run runOurs(const QString &source, const QByteArray &md5, const QString &folder)
{
    CDirectLimits limits;
    limits.maxFileBytes = std::numeric_limits<qint32>::max();
    CDirectTransferServer server(limits);
    server.setDownloadFolder(folder);
    Run run;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return run;
    QString received;
    bool failed = false;
    const qint64 before = statusKiB(getpid(), "VmRSS:");
    qint64 peak = before;
    int progressCalls = 0;
    QElapsedTimer timer, sinceOffer;
    QObject::connect(&server, &CDirectTransferServer::fileOffered, &server, [&](const QString &guid) {
        sinceOffer.start();
        server.answer(guid, true);
    });
    QObject::connect(&server, &CDirectTransferServer::fileReceived, &server, [&](const QString &, const QString &path) {
        run.fromOfferSeconds = sinceOffer.nsecsElapsed() / 1e9;
        received = path;
    });
    QObject::connect(&server, &CDirectTransferServer::fileFailed, &server, [&] { failed = true; });
    QObject::connect(&server, &CDirectTransferServer::progress, &server, [&] {
        if (++progressCalls % 16 == 0)
            peak = qMax(peak, statusKiB(getpid(), "VmRSS:"));
    });
    QProcess phone;
    phone.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    timer.start();
    phone.start(QStringLiteral(LV_PHONESIM_BIN),
                {"send", "--direct", QStringLiteral("127.0.0.1:%1").arg(server.port()), "--file", source});
    while ((received.isEmpty() || phone.state() != QProcess::NotRunning) && !failed && timer.elapsed() < 300000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.growthKiB = qMax(peak, statusKiB(getpid(), "VmRSS:")) - before;
    run.ok = !received.isEmpty() && phone.exitCode() == 0 && sameBytes(received, md5);
    phone.waitForFinished(5000);
    QFile::remove(received);
    return run;
}

// A peer receiving into target and a peer sending source, started once the
// receiver listens; timed from the sender's start to the receiver's end.
Run runPeer(const QString &program, const QStringList &receive, const QStringList &send, const QString &source,
            const QString &target, const QByteArray &md5, quint16 port)
{
    Run run;
    QProcess receiver, sender;
    receiver.setStandardOutputFile(program == QLatin1String("nc") ? target : QProcess::nullDevice());
    sender.setStandardInputFile(program == QLatin1String("nc") ? source : QProcess::nullDevice());
    receiver.start(program, receive);
    if (!waitListening(port, 5000))
        return run;
    QElapsedTimer timer;
    timer.start();
    sender.start(program, send);
    receiver.waitForFinished(300000);
    run.seconds = timer.nsecsElapsed() / 1e9;
    sender.waitForFinished(5000);
    run.ok = receiver.exitCode() == 0 && sender.exitCode() == 0 && sameBytes(target, md5);
    QFile::remove(target);
    return run;
}

Run runNc(const QString &source, const QString &target, const QByteArray &md5)
{
    const quint16 port = freePort();
    const QString p = QString::number(port);
    return runPeer("nc", {"-l", "127.0.0.1", p}, {"-N", "127.0.0.1", p}, source, target, md5, port);
}

Run runSocat(const QString &source, const QString &target, const QByteArray &md5)
{
    const quint16 port = freePort();
    const QString p = QString::number(port);
    return runPeer("socat", {"-u", "TCP-LISTEN:" + p + ",bind=127.0.0.1,reuseaddr", "CREATE:" + target},
                   {"-u", "OPEN:" + source, "TCP:127.0.0.1:" + p}, source, target, md5, port);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 bytes = qint64(envInt("LV_BENCH_MB", 100)) * 1000 * 1000;
    const int runs = envInt("RUNS", 3);
    for (const char *peer : {"nc", "socat"}) {
        if (QStandardPaths::findExecutable(peer).isEmpty()) {
            std::fprintf(stderr, "%s is missing (scripts/deps.sh test)\n", peer);
            return 2;
        }
    }
    const QString source = sourceFile(bytes);
    const QByteArray md5 = md5Of(source);
    // Received files go to memory by default, so the disk's write-back
    // (which one of the runs would meet) is not measured.
    const QString outRoot = qEnvironmentVariable("LV_BENCH_OUT", QDir("/dev/shm").exists() ? "/dev/shm" : dataDir());
    QTemporaryDir out(outRoot + "/lumivue-bench-transfer-XXXXXX");
    if (source.isEmpty() || md5.isEmpty() || !out.isValid())
        return 2;
    QMap<QString, QList<double>> seconds;
    qint64 growth = 0;
    for (int i = 0; i < runs; ++i) {
        const Run ours = runOurs(source, md5, out.path());
        const Run nc = runNc(source, out.filePath("nc.bin"), md5);
        const Run socat = runSocat(source, out.filePath("socat.bin"), md5);
        if (!ours.ok || !nc.ok || !socat.ok) {
            std::fprintf(stderr, "a transfer failed (ours %d, nc %d, socat %d)\n", ours.ok, nc.ok, socat.ok);
            return 1;
        }
        seconds["phonesim -> direct port"].append(ours.seconds);
        seconds["  from the offer on"].append(ours.fromOfferSeconds);
        seconds["nc -> nc"].append(nc.seconds);
        seconds["socat -> socat"].append(socat.seconds);
        growth = qMax(growth, ours.growthKiB);
    }
    const double ours = median(seconds.value("phonesim -> direct port"));
    const double fromOffer = median(seconds.value("  from the offer on"));
    std::printf("%lld bytes over 127.0.0.1, median of %d runs; our throughput as a multiple of each peer's\n", bytes,
                runs);
    std::printf("%-28s %9s %9s %10s %16s\n", "", "seconds", "MB/s", "ours x", "from offer x");
    for (const char *name : {"phonesim -> direct port", "  from the offer on", "nc -> nc", "socat -> socat"}) {
        const double s = median(seconds.value(name));
        std::printf("%-28s %9.3f %9.1f", name, s, bytes / 1e6 / s);
        if (QByteArray(name).startsWith("phonesim") || QByteArray(name).startsWith(" "))
            std::printf("\n");
        else
            std::printf(" %10.2f %16.2f\n", s / ours, s / fromOffer);
    }
    std::printf("receiving process resident memory grew by at most %.1f MiB\n", growth / 1024.0);
    return 0;
}
