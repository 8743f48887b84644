/*
 * Runs a private cupsd from a temporary folder so the print tests never touch the machine's own
 * print system. start writes the configuration, a shell filter and a PPD into that folder, then
 * launches cupsd in the foreground and polls its local socket until it answers. It then points
 * this process's print clients at the socket through CUPS_SERVER and uses lpadmin to add the queue
 * and make it the default. Every job passes through the filter, which copies the PDF into the
 * outbox and then writes the copy count; waitForJob, jobCopies and finishedJobs read only that
 * outbox. stop, also called by the destructor, ends cupsd.
 */
#include "lvcupsscheduler.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTest>
#include <sys/stat.h>

// The one queue name, used by lpadmin both to create the queue and to make it the default.
const char *const LvCupsScheduler::kQueue = "lvtest";

namespace {

// Searches PATH first, then /usr/sbin and /sbin, because cupsd and lpadmin usually live there and
// may be missing from an ordinary user's PATH; returns an empty string when neither search finds
// the tool.
QString findTool(const QString &name)
{
    const QString onPath = QStandardPaths::findExecutable(name);
    return onPath.isEmpty() ? QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin"}) : onPath;
}

// Truncates and rewrites the file as UTF-8, then applies the permissions; returns false only when
// the file cannot be opened or its permissions cannot be set.
bool writeText(const QString &path, const QString &text, QFile::Permissions permissions)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(text.toUtf8());
    file.close();
    return file.setPermissions(permissions);
}

// Letter, A4 and A5, printable to the paper's edges.
const char *const kPpd = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "LVTEST.PPD"
*Manufacturer: "lumivue"
*Product: "(lumivue test queue)"
*ModelName: "lumivue test queue"
*ShortNickName: "lumivue test queue"
*NickName: "lumivue test queue"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter2: "application/pdf application/vnd.cups-pdf 0 %1"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize A5/A5: "<</PageSize[420 595]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageRegion A5/A5: "<</PageSize[420 595]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea Letter/US Letter: "0 0 612 792"
*ImageableArea A4/A4: "0 0 595 842"
*ImageableArea A5/A5: "0 0 420 595"
*DefaultPaperDimension: A4
*PaperDimension Letter/US Letter: "612 792"
*PaperDimension A4/A4: "595 842"
*PaperDimension A5/A5: "420 595"
)PPD";

} // namespace

// QTemporaryDir replaces the X's with a unique suffix and creates the folder at once, so start
// must check isValid before using it.
LvCupsScheduler::LvCupsScheduler()
    : m_dir(QDir::tempPath() + "/lvcups-XXXXXX")
{ }

// The body runs before the QTemporaryDir member is destroyed, so cupsd is stopped before the
// folder it runs from is removed.
LvCupsScheduler::~LvCupsScheduler()
{
    stop();
}

// Only these two tools are checked; the filters and data under the system paths named in
// cups-files.conf are assumed to be present.
bool LvCupsScheduler::isAvailable()
{
    return !findTool("cupsd").isEmpty() && !findTool("lpadmin").isEmpty();
}

// The filter runs as the scheduler's filter user (lp when it runs as root),
// so the folders it passes through are readable and the outbox writable for all.
bool LvCupsScheduler::writeConfiguration()
{
    const QString root = m_dir.path();
    // These subfolders match the paths named in cups-files.conf below; mkpath on spool/tmp also
    // creates spool.
    for (const char *sub : {"conf", "spool/tmp", "cache", "state", "log", "filter", "outbox"}) {
        if (!QDir().mkpath(root + "/" + sub))
            return false;
    }
    const auto readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
        | QFile::ReadOther | QFile::ExeOther;
    QFile::setPermissions(root, readable);
    QFile::setPermissions(root + "/filter", readable);
    chmod(QFile::encodeName(root + "/outbox").constData(), 01777);
    const auto file = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    // cupsd listens only on the socket inside the temporary folder, and the Location and Policy
    // blocks let any local client make any request without authentication, which lpadmin needs
    // when it does not run as root.
    const QString cupsd = QString("Listen %1\nLogLevel info\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                  "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                              .arg(socketPath());
    const QString files = QString("ServerRoot %1/conf\nRequestRoot %1/spool\nTempDir %1/spool/tmp\n"
                                  "CacheDir %1/cache\nStateDir %1/state\nDataDir /usr/share/cups\n"
                                  "ServerBin /usr/lib/cups\nAccessLog %1/log/access_log\nErrorLog %1/log/error_log\n"
                                  "PageLog %1/log/page_log\nPrintcap %1/state/printcap\nFileDevice Yes\n")
                              .arg(root);
    // Arguments: job user title copies options [file]. The job's PDF and its
    // copy count go to the outbox; the copy count last, as the sign that the job is done.
    const QString filter = QString("#!/bin/sh\nout=%1/outbox/job-$1\n"
                                   "if [ -n \"$6\" ]; then cat \"$6\" > \"$out.pdf\"; else cat > \"$out.pdf\"; fi\n"
                                   "echo \"$4\" > \"$out.tmp\" && mv \"$out.tmp\" \"$out.copies\"\n")
                               .arg(root);
    // The %1 in the PPD becomes the filter's path in its cupsFilter2 line, so PDF jobs for this
    // queue go through the script at cost 0.
    return writeText(root + "/conf/cupsd.conf", cupsd, file) && writeText(root + "/conf/cups-files.conf", files, file)
        && writeText(root + "/filter/lvtest-passthrough", filter, readable)
        && writeText(root + "/conf/lvtest.ppd", QString(kPpd).arg(root + "/filter/lvtest-passthrough"), file);
}

bool LvCupsScheduler::start()
{
    if (!m_dir.isValid() || !writeConfiguration()) {
        qWarning("cannot write the scheduler's private configuration");
        return false;
    }
    const QString root = m_dir.path();
    // Merging stdout and stderr lets one readAll put all of cupsd's output into the warning below.
    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    // -f keeps cupsd in the foreground, so QProcess owns it and stop can end it; -c and -s select
    // the private configuration files.
    m_cupsd.start(findTool("cupsd"), {"-f", "-c", root + "/conf/cupsd.conf", "-s", root + "/conf/cups-files.conf"});
    if (!m_cupsd.waitForStarted()) {
        qWarning("cupsd did not start");
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    QLocalSocket probe;
    // Tries for up to 15 seconds, each attempt waiting up to 200 ms to connect and then 100 ms
    // with events processed; the loop ends early if cupsd exits, for example on a bad
    // configuration.
    while (timer.elapsed() < 15000 && m_cupsd.state() == QProcess::Running) {
        probe.connectToServer(socketPath());
        if (probe.waitForConnected(200))
            break;
        QTest::qWait(100);
    }
    if (probe.state() != QLocalSocket::ConnectedState) {
        qWarning().noquote() << "cupsd is not listening:" << m_cupsd.readAll() << log();
        return false;
    }
    probe.disconnectFromServer();
    // No user or system default may choose another printer for the tests.
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    // Child processes started after this point inherit the environment too, so any print client
    // they run also reaches the private scheduler.
    qputenv("CUPS_SERVER", QFile::encodeName(socketPath()));
    // -E enables the queue and lets it accept jobs; /dev/null is enough as the device because the
    // filter writes the outbox itself; && runs -d only after the queue exists.
    return runLpadmin({"-p", kQueue, "-E", "-v", "file:///dev/null", "-P", root + "/conf/lvtest.ppd"})
        && runLpadmin({"-d", kQueue});
}

// -h addresses the private socket explicitly; success requires a normal exit with code 0 within 15
// seconds, otherwise the warning carries lpadmin's output and the tail of the error log.
bool LvCupsScheduler::runLpadmin(const QStringList &arguments) const
{
    QProcess lpadmin;
    lpadmin.setProcessChannelMode(QProcess::MergedChannels);
    lpadmin.start(findTool("lpadmin"), QStringList{"-h", socketPath()} + arguments);
    if (lpadmin.waitForFinished(15000) && lpadmin.exitStatus() == QProcess::NormalExit && lpadmin.exitCode() == 0)
        return true;
    qWarning().noquote() << "lpadmin" << arguments.join(' ') << "failed:" << lpadmin.readAll() << log();
    return false;
}

// Returns at once when cupsd is not running, so a second call, including the one from the
// destructor, does nothing.
void LvCupsScheduler::stop()
{
    if (m_cupsd.state() == QProcess::NotRunning)
        return;
    // Asks for a clean shutdown first and waits up to 10 seconds, then kills cupsd and waits for
    // it without a limit.
    m_cupsd.terminate();
    if (!m_cupsd.waitForFinished(10000)) {
        m_cupsd.kill();
        m_cupsd.waitForFinished();
    }
}

// Polls every 50 ms for the .copies file; the filter writes it only after the PDF, so once it
// exists the returned PDF is complete. Returns an empty string after timeoutMs.
QString LvCupsScheduler::waitForJob(int job, int timeoutMs) const
{
    const QString base = m_dir.path() + QString("/outbox/job-%1").arg(job);
    QElapsedTimer timer;
    timer.start();
    while (!QFileInfo::exists(base + ".copies")) {
        if (timer.elapsed() > timeoutMs) {
            qWarning().noquote() << "job" << job << "never reached the filter:" << log();
            return QString();
        }
        QTest::qWait(50);
    }
    return base + ".pdf";
}

int LvCupsScheduler::jobCopies(int job) const
{
    QFile file(m_dir.path() + QString("/outbox/job-%1.copies").arg(job));
    // -1 when the job has no .copies file yet; trimmed drops echo's newline, so "2\n" gives 2, and
    // text that is not a number gives 0.
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : -1;
}

int LvCupsScheduler::finishedJobs() const
{
    // Counts only .copies files, one per finished job, so a job whose count still sits in a .tmp
    // file is not counted.
    return QDir(m_dir.path() + "/outbox").entryList({"*.copies"}, QDir::Files).size();
}

QString LvCupsScheduler::log() const
{
    QFile file(m_dir.path() + "/log/error_log");
    // Only the last 4000 bytes are kept so warnings stay short; empty when the log cannot be read.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll().right(4000)) : QString();
}
