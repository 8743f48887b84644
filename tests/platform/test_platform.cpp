#include <QCryptographicHash>
#include <QLocalSocket>
#include <QProcess>
#include <QSharedMemory>
#include <QSignalSpy>
#include <QSystemSemaphore>
#include <QtTest>
#include <memory>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "ccopydataframe.h"
#include "ccopydatawindow.h"
#include "cmessageposter.h"
#include "cnamedscope.h"
#include "cownfolder.h"
#include "cprocesstable.h"
#include "cprograminfo.h"
#include "csharedblock.h"
#include "cshellexecute.h"
#include "cspecialfolder.h"
#include "cterminalcode.h"
#include "cthreadpriority.h"
#include "cwindowmessage.h"
#include "cworkerchannel.h"
#include "lvtestfixture.h"

class TestPlatform : public QObject
{
    Q_OBJECT

private slots:
    void broadcastReachesEveryListenerInOrder();
    void broadcastWithoutListenerIsNoError();
    void broadcastDropsDeadListener();
    void posterWaitsForLateListener();
    void posterGivesUpAfterItsPatience();
    void sharedBlockHasOneOwner();
    void sharedBlockLeftByCrashedOwnerIsReclaimed();
    void sharedBlockMovesAsideFromForeignSegment();
    void sharedBlockCannotBeTakenOver();
    void copyDataReachesWindowByTitle();
    void copyDataTakesBlocksWrittenTogether();
    void processTableSeesAndEndsProcess();
    void processTableRefusesGroupPids_data();
    void processTableRefusesGroupPids();
    void processTableTellsOwnerAndProgram();
    void privateFolderOnlyWhenOurs_data();
    void privateFolderOnlyWhenOurs();
    void runtimeFolderIsNeverAnotherUsers();
    void longRuntimePathLeavesRoomForSockets();
    void shellExecuteStartsProgramWithParameters();
    void terminalCodeIsStableHash();
    void appDataFollowsEnvironment();
    void programInfo();
    void backgroundPriorityStaysOnItsThread();
    void workerChannelReadsWholeFrames_data();
    void workerChannelReadsWholeFrames();
};

void TestPlatform::broadcastReachesEveryListenerInOrder()
{
    // Two listening processes, as a running lumivue and zphelper would be.
    QProcess listeners[2];
    for (QProcess &listener : listeners) {
        listener.start(QCoreApplication::applicationFilePath(), {"--child-listen", "test_bus_order"});
        QVERIFY(listener.waitForReadyRead(10000));
        QCOMPARE(listener.readLine().trimmed(), QByteArray("listening"));
    }
    QCOMPARE(CWindowMessage::post("test_bus_order", 1000, 4321), 2);
    QCOMPARE(CWindowMessage::post("test_bus_order", 2000, 0), 2);
    for (QProcess &listener : listeners) {
        QVERIFY(listener.waitForFinished(10000));
        QCOMPARE(listener.readAllStandardOutput().trimmed(), QByteArray("1000:4321\n2000:0"));
    }
}

void TestPlatform::broadcastWithoutListenerIsNoError()
{
    QCOMPARE(CWindowMessage::post("test_bus_nobody", 1, 2), 0);

    CWindowMessage self("test_bus_self");
    QVERIFY(self.isListening());
    QSignalSpy spy(&self, &CWindowMessage::received);
    QCOMPARE(CWindowMessage::post("test_bus_self", 7, -9), 1);
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(1).toLongLong(), -9ll);
    // The sender is known from the socket, whatever the message says.
    QCOMPARE(spy.at(0).at(2).toLongLong(), qint64(QCoreApplication::applicationPid()));
}

void TestPlatform::broadcastDropsDeadListener()
{
    // A listener that died without closing leaves a socket nobody accepts on.
    const QString path = CNamedScope::runtimeDir("lumivue-bus/" + CNamedScope::name("test_bus_dead")) + "/424242";
    QFile::remove(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof(address.sun_path));
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ::close(fd);
    QVERIFY(QFileInfo::exists(path));

    QCOMPARE(CWindowMessage::post("test_bus_dead", 1, 2), 0);
    QVERIFY(!QFileInfo::exists(path));
}

// The watchdog is started a moment before it is told anything: what it could
// not hear yet reaches it once it listens, in order.
void TestPlatform::posterWaitsForLateListener()
{
    CMessagePoster poster("test_bus_late", 10000);
    poster.post(1, 4321);
    poster.post(2, 0);
    QVERIFY(poster.hasPending());
    QTest::qWait(3 * CMessagePoster::kRetryMs);
    CWindowMessage late("test_bus_late");
    QSignalSpy spy(&late, &CWindowMessage::received);
    QTRY_COMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toULongLong(), 1ull);
    QCOMPARE(spy.at(0).at(1).toLongLong(), 4321ll);
    QCOMPARE(spy.at(1).at(0).toULongLong(), 2ull);
    QVERIFY(!poster.hasPending());
    // Once taken, nothing is sent twice.
    QTest::qWait(3 * CMessagePoster::kRetryMs);
    QCOMPARE(spy.count(), 2);
}

void TestPlatform::posterGivesUpAfterItsPatience()
{
    CMessagePoster poster("test_bus_never", 200);
    poster.post(1, 2);
    QTRY_VERIFY_WITH_TIMEOUT(!poster.hasPending(), 5000);
    CWindowMessage late("test_bus_never");
    QSignalSpy spy(&late, &CWindowMessage::received);
    QTest::qWait(4 * CMessagePoster::kRetryMs);
    QCOMPARE(spy.count(), 0);
}

void TestPlatform::sharedBlockHasOneOwner()
{
    CSharedBlock owner("test_block_one");
    QVERIFY(owner.createExclusive(4096));
    QCOMPARE(owner.size(), 4096);

    CSharedBlock other("test_block_one");
    QVERIFY(!other.createExclusive(4096));
    QVERIFY(other.attach());
    QVERIFY(other.lock());
    other.data()[100] = 'x';
    QVERIFY(other.unlock());
    QCOMPARE(owner.data()[100], 'x');
}

void TestPlatform::sharedBlockLeftByCrashedOwnerIsReclaimed()
{
    // A child creates the block and is killed without detaching.
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {"--child-own-block"});
    QVERIFY(child.waitForReadyRead(10000));
    QCOMPARE(child.readLine().trimmed(), QByteArray("owner"));
    {
        CSharedBlock contender("test_block_crash");
        QVERIFY(!contender.createExclusive(4096));
    }
    child.kill();
    QVERIFY(child.waitForFinished());

    CSharedBlock next("test_block_crash");
    QVERIFY(next.createExclusive(4096));
}

void TestPlatform::sharedBlockMovesAsideFromForeignSegment()
{
    // Another program's segment holding the same system key must not make
    // this the "second" copy.
    QSharedMemory foreign(CNamedScope::name("test_block_collide"));
    QVERIFY(LvTest::createSegment(foreign, 64));

    CSharedBlock owner("test_block_collide");
    QVERIFY(owner.createExclusive(4096));
    QCOMPARE(owner.size(), 4096);
    owner.data()[10] = 'k';

    CSharedBlock second("test_block_collide");
    QVERIFY(!second.createExclusive(4096));
    QVERIFY(second.attach());
    QCOMPARE(second.size(), 4096);
    QCOMPARE(second.data()[10], 'k');
}

// System semaphores and segments can be made by any user under our names: one
// left at zero must not hang the start, segments on every key must not make
// this the second copy, and an attacher finds no block rather than a foreign one.
void TestPlatform::sharedBlockCannotBeTakenOver()
{
    QSystemSemaphore stuck(CNamedScope::name("test_block_taken_key"), 0, QSystemSemaphore::Create);
    std::vector<std::unique_ptr<QSharedMemory>> foreign;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString suffix = attempt == 0 ? QString() : "-" + QString::number(attempt);
        foreign.emplace_back(new QSharedMemory(CNamedScope::name("test_block_taken") + suffix));
        QVERIFY(LvTest::createSegment(*foreign.back(), 64));
    }
    CSharedBlock owner("test_block_taken");
    QVERIFY(owner.createExclusive(4096));
    QVERIFY(!owner.isAttached());
    CSharedBlock second("test_block_taken");
    QVERIFY(!second.createExclusive(4096));
    QVERIFY(!second.attach());
}

void TestPlatform::copyDataReachesWindowByTitle()
{
    const QString title = "zePhrola - photo editor / test";
    QVERIFY(!CCopyDataWindow::find(title));
    QVERIFY(!CCopyDataWindow::send(title, 1, "nobody"));

    // The receiving window lives in another process, as the editor would.
    QProcess editor;
    editor.start(QCoreApplication::applicationFilePath(), {"--child-copydata", title});
    QVERIFY(editor.waitForReadyRead(10000));
    QCOMPARE(editor.readLine().trimmed(), QByteArray("listening"));
    QVERIFY(CCopyDataWindow::find(title));
    const QByteArray payload = QString("/home/ann/Bilder/straße.jpg").toUtf8();
    QVERIFY(CCopyDataWindow::send(title, 7, payload));
    QVERIFY(editor.waitForFinished(10000));
    QCOMPARE(editor.readAllStandardOutput().trimmed(), "7:" + payload.toHex());
}

void TestPlatform::copyDataTakesBlocksWrittenTogether()
{
    // A sender that writes two blocks before the answer to the first: both
    // arrive, though the socket may say only once that bytes came.
    const QString title = "copy data / two blocks";
    CCopyDataWindow window(title);
    QVERIFY(window.isListening());
    QSignalSpy spy(&window, &CCopyDataWindow::copyData);
    const QByteArray digest = QCryptographicHash::hash(title.toUtf8(), QCryptographicHash::Sha1).toHex();
    QLocalSocket socket;
    socket.connectToServer(CNamedScope::runtimeDir("lumivue-windows") + "/"
                           + CNamedScope::name(QString::fromLatin1(digest)));
    QVERIFY(socket.waitForConnected(2000));
    socket.write(CCopyDataFrame::encode(3, "first") + CCopyDataFrame::encode(4, "second"));
    QVERIFY(socket.waitForBytesWritten(2000));
    QTRY_COMPARE(spy.count(), 2);
    QCOMPARE(spy[0], (QList<QVariant>{quint64(3), QByteArray("first")}));
    QCOMPARE(spy[1], (QList<QVariant>{quint64(4), QByteArray("second")}));
}

void TestPlatform::processTableSeesAndEndsProcess()
{
    QProcess sleeper;
    sleeper.start("sleep", {"60"});
    QVERIFY(sleeper.waitForStarted());
    const qint64 pid = sleeper.processId();
    QVERIFY(CProcessTable::isStillActive(pid));
    bool listed = false;
    for (const CProcessTable::Entry &entry : CProcessTable::list())
        listed = listed || (entry.pid == pid && entry.exeName == "sleep");
    QVERIFY(listed);

    QVERIFY(CProcessTable::terminate(pid));
    QVERIFY(sleeper.waitForFinished(5000));
    QVERIFY(!CProcessTable::isStillActive(pid));
    QVERIFY(!CProcessTable::isStillActive(0));
    QVERIFY(!CProcessTable::terminate(0));
}

// A pid read from a message must never address a process group or every process.
void TestPlatform::processTableRefusesGroupPids_data()
{
    QTest::addColumn<qint64>("pid");
    QTest::newRow("zero") << qint64(0);
    QTest::newRow("minus one") << qint64(-1);
    QTest::newRow("all ones in 32 bits") << qint64(0xFFFFFFFF);
    QTest::newRow("past the pid range") << (qint64(1) << 40);
}

void TestPlatform::processTableRefusesGroupPids()
{
    QFETCH(qint64, pid);
    QVERIFY(!CProcessTable::terminate(pid));
    QVERIFY(!CProcessTable::isStillActive(pid));
    QCOMPARE(CProcessTable::ownerOf(pid), qint64(-1));
    QVERIFY(CProcessTable::executablePath(pid).isEmpty());
}

// A folder in the shared temporary folder holds our locks and sockets only
// when we made it and nobody else can reach it; otherwise our own one is used.
void TestPlatform::privateFolderOnlyWhenOurs_data()
{
    QTest::addColumn<QString>("shared");
    QTest::addColumn<bool>("taken");
    QTest::newRow("not there yet") << "missing" << true;
    QTest::newRow("ours alone") << "private" << true;
    QTest::newRow("a link to a folder of ours") << "link" << false;
    QTest::newRow("ours, open to others") << "open" << false;
    QTest::newRow("another user's") << "foreign" << false;
    QTest::newRow("a file") << "file" << false;
}

void TestPlatform::privateFolderOnlyWhenOurs()
{
    QFETCH(QString, shared);
    QFETCH(bool, taken);
    LvTestEnvironment env;
    const QString path = env.path("shared/lumivue-1");
    QVERIFY(QDir().mkpath(env.path("shared")));
    QVERIFY(QDir().mkpath(env.path("elsewhere")));
    QFile::setPermissions(env.path("elsewhere"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (shared == "private") {
        QVERIFY(QDir().mkdir(path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    } else if (shared == "link") {
        QVERIFY(QFile::link(env.path("elsewhere"), path));
    } else if (shared == "open") {
        QVERIFY(QDir().mkdir(path));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0777) == 0);
    } else if (shared == "foreign") {
        if (::geteuid() != 0)
            QSKIP("needs root to give a folder to another user");
        QVERIFY(QDir().mkdir(path));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0700) == 0);
        QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
    } else if (shared == "file") {
        QVERIFY(LvTest::writeFile(path, "x"));
    }
    const QString fallback = env.path("cache/lumivue-runtime-1");
    const QString chosen = COwnFolder::privateFolder(path, fallback);
    QCOMPARE(chosen, taken ? path : fallback);
    QVERIFY(COwnFolder::isPrivate(chosen));
    QCOMPARE(COwnFolder::isPrivate(path), taken);
}

// Without a session runtime folder, a folder another user made under our name
// in the shared temporary folder does not receive our locks and sockets.
void TestPlatform::runtimeFolderIsNeverAnotherUsers()
{
    if (::geteuid() != 0)
        QSKIP("needs root to give folders to another user");
    LvTestEnvironment env;
    const QString uid = QString::number(::getuid());
    // The session folder and the toolkit's own stand-in for it are taken too.
    const QString user = QString::fromLocal8Bit(qgetenv("USER").isEmpty() ? "root" : qgetenv("USER"));
    for (const QString &folder :
         {env.path("session"), env.path("tmp/runtime-" + user), env.path("tmp/lumivue-" + uid)}) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
        QVERIFY(::chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0);
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", env.path("session"));
    environment.insert("TMPDIR", env.path("tmp"));
    environment.insert("XDG_CACHE_HOME", env.path("cache"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {"--child-runtime-dir"});
    QVERIFY(child.waitForFinished(10000));
    const QString chosen = QString::fromLocal8Bit(child.readAllStandardOutput().trimmed());
    QCOMPARE(chosen, env.path("cache/lumivue-runtime-" + uid + "/locks"));
    QVERIFY(COwnFolder::isPrivate(env.path("cache/lumivue-runtime-" + uid)));
}

// A session folder so deep that a socket name would pass the 108 bytes of a
// local address: the sockets go to our own folder in the temporary folder.
void TestPlatform::longRuntimePathLeavesRoomForSockets()
{
    LvTestEnvironment env;
    const QString session = env.path("session/" + QString(60, 'd'));
    QVERIFY(QDir().mkpath(session));
    QVERIFY(::chmod(QFile::encodeName(session).constData(), 0700) == 0);
    // A short temporary folder, as a system's own is.
    QTemporaryDir tmp(QDir::tempPath() + "/lvXXXXXX");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", session);
    environment.insert("TMPDIR", tmp.path());
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {"--child-copydata-listens"});
    QVERIFY(child.waitForFinished(10000));
    const QStringList lines = QString::fromLocal8Bit(child.readAllStandardOutput()).split('\n');
    QVERIFY(lines.size() >= 2);
    QCOMPARE(lines[0], tmp.filePath("lumivue-" + QString::number(::getuid()) + "/lumivue-windows"));
    QCOMPARE(lines[1], QStringLiteral("listening"));
}

void TestPlatform::processTableTellsOwnerAndProgram()
{
    const qint64 self = QCoreApplication::applicationPid();
    QCOMPARE(CProcessTable::ownerOf(self), qint64(::geteuid()));
    QCOMPARE(QFileInfo(CProcessTable::executablePath(self)).canonicalFilePath(),
             QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
}

void TestPlatform::shellExecuteStartsProgramWithParameters()
{
    LvTestEnvironment env;
    const QString script = env.path("prog.sh");
    const QString out = env.path("out.txt");
    QVERIFY(LvTest::writeFile(script, "#!/bin/sh\necho \"$1|$LUMIVUE_SHOW_STATE\" > \"$2\"\n"));
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QVERIFY(CShellExecute::execute(script, "open", {"disable_splash", out}, {}, CShellExecute::Maximized));
    QTRY_VERIFY(QFileInfo(out).size() > 0);
    QCOMPARE(LvTest::readFile(out).trimmed(), QByteArray("disable_splash|maximized"));

    QVERIFY(!CShellExecute::execute(env.path("missing"), "open", {}, {}, CShellExecute::Hidden));
    QVERIFY(!CShellExecute::execute(script, "print"));
    QCOMPARE(CShellExecute::executableName("zphelper"), QString("zphelper"));
}

void TestPlatform::terminalCodeIsStableHash()
{
    const QString code = CTerminalCode::get();
    QCOMPARE(code.size(), 32);
    QCOMPARE(code, CTerminalCode::get());
    QVERIFY(QRegularExpression("^[0-9A-F]{32}$").match(code).hasMatch());
    QVERIFY(CTerminalCode::fromIdentity("a") != CTerminalCode::fromIdentity("b"));
    // The raw identity never shows through.
    QFile id("/etc/machine-id");
    if (id.open(QIODevice::ReadOnly))
        QVERIFY(!code.contains(QString::fromLatin1(id.readAll().trimmed().left(8)), Qt::CaseInsensitive));
}

void TestPlatform::appDataFollowsEnvironment()
{
    LvTestEnvironment env;
    QCOMPARE(CSpecialFolder::appData(), env.appDataRoot());
}

void TestPlatform::programInfo()
{
    QCOMPARE(CProgramInfo::version(), QStringLiteral(LUMIVUE_VERSION));
    QVERIFY(CProgramInfo::installedMemory() > 64ull * 1024 * 1024);
}

namespace {
constexpr quint32 kChannelMaxBody = 64;

qint64 channelBodyLength(const char *header, quint32 max)
{
    const quint32 length = qFromBigEndian<quint32>(header);
    return length > max ? -1 : qint64(length);
}

QByteArray channelFrame(const QByteArray &body)
{
    char header[4];
    qToBigEndian<quint32>(quint32(body.size()), header);
    return QByteArray(header, 4) + body;
}

// The worker role below on one end of a socket pair as its standard input and
// output: script written in pieces of piece bytes, then the writing side
// closed. Returns what came back; frames: the worker's exit code.
QByteArray talkToChannelWorker(const QByteArray &script, int piece, int *frames)
{
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        return "no socket pair";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], STDOUT_FILENO);
    const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    char role[] = "--child-worker-channel";
    char *argv[] = {const_cast<char *>(program.constData()), role, nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(sockets[1]);
    if (spawned != 0) {
        close(sockets[0]);
        return "not started";
    }
    for (int at = 0; at < script.size(); at += piece) {
        const QByteArray part = script.mid(at, piece);
        if (write(sockets[0], part.constData(), size_t(part.size())) != part.size())
            break;
        if (piece < script.size())
            usleep(1000);
    }
    shutdown(sockets[0], SHUT_WR);
    QByteArray answer;
    char buffer[256];
    ssize_t got = 0;
    while ((got = read(sockets[0], buffer, sizeof buffer)) > 0)
        answer.append(buffer, int(got));
    close(sockets[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    *frames = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return answer;
}
} // namespace

void TestPlatform::workerChannelReadsWholeFrames_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("piece");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("frames");
    const QByteArray three = channelFrame("ab") + channelFrame("") + channelFrame("xyz");
    QTest::newRow("whole frames") << three << 1000 << QByteArray("<ab><><xyz>") << 3;
    QTest::newRow("a byte at a time") << three << 1 << QByteArray("<ab><><xyz>") << 3;
    QTest::newRow("body over the limit") << channelFrame(QByteArray(65, 'x')) + channelFrame("ab") << 1000
                                         << QByteArray() << 0;
    QTest::newRow("ends inside a body") << channelFrame("abcdefghij").left(8) << 1000 << QByteArray() << 0;
    QTest::newRow("ends inside a header") << QByteArray("\0\0", 2) << 1000 << QByteArray() << 0;
}

// A worker reads its requests a whole frame at a time however the bytes
// arrive, stops at a frame over its limit or cut short, and nothing it or its
// decoders print to standard output reaches the program's socket.
void TestPlatform::workerChannelReadsWholeFrames()
{
    QFETCH(QByteArray, script);
    QFETCH(int, piece);
    QFETCH(QByteArray, answer);
    QFETCH(int, frames);
    int read = -1;
    QCOMPARE(talkToChannelWorker(script, piece, &read), answer);
    QCOMPARE(read, frames);
}

// Child-process roles used by the tests above.
static int runChildRole(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString role = QString::fromLocal8Bit(argv[1]);
    const QString argument = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QTimer::singleShot(20000, &app, &QCoreApplication::quit);
    if (role == "--child-worker-channel") {
        const CWorkerChannel channel = CWorkerChannel::takeStandardStreams();
        printf("printed by a decoder\n");
        fflush(stdout);
        QByteArray body;
        int frames = 0;
        while (channel.isValid() && channel.readFrame(4, &channelBodyLength, kChannelMaxBody, &body)) {
            ++frames;
            channel.writeAll("<" + body + ">");
        }
        // The exit code carries the frame count back to talkToChannelWorker.
        return frames;
    }
    if (role == "--child-runtime-dir") {
        printf("%s\n", qPrintable(CNamedScope::runtimeDir("locks")));
        return 0;
    }
    if (role == "--child-copydata-listens") {
        const CCopyDataWindow window(QStringLiteral("a window with a long title"));
        printf("%s\n%s\n", qPrintable(CNamedScope::runtimeDir("lumivue-windows")),
               window.isListening() ? "listening" : "silent");
        return 0;
    }
    if (role == "--child-own-block") {
        // Holds the block and runs its event loop until the parent kills it.
        CSharedBlock block("test_block_crash");
        if (!block.createExclusive(4096))
            return 1;
        printf("owner\n");
        fflush(stdout);
        return app.exec();
    }
    if (role == "--child-listen") {
        CWindowMessage listener(argument);
        int count = 0;
        QObject::connect(&listener, &CWindowMessage::received, [&count](quint64 wParam, qint64 lParam) {
            printf("%llu:%lld\n", static_cast<unsigned long long>(wParam), static_cast<long long>(lParam));
            fflush(stdout);
            // The broadcast test sends exactly two messages and waits for this exit.
            if (++count == 2)
                QCoreApplication::quit();
        });
        printf("listening\n");
        fflush(stdout);
        return app.exec();
    }
    if (role == "--child-copydata") {
        CCopyDataWindow window(argument);
        QObject::connect(&window, &CCopyDataWindow::copyData, [&app](quint64 kind, const QByteArray &data) {
            printf("%llu:%s\n", static_cast<unsigned long long>(kind), data.toHex().constData());
            fflush(stdout);
            // Quits shortly after the first block arrives; the output is read once the process
            // finishes.
            QTimer::singleShot(200, &app, &QCoreApplication::quit);
        });
        printf("listening\n");
        fflush(stdout);
        return app.exec();
    }
    // An unknown role exits with 2.
    return 2;
}

// Lowering a worker must never lower the user-interface thread with it.
void TestPlatform::backgroundPriorityStaysOnItsThread()
{
    const int before = CThreadPriority::currentNice();
    int worker = -100;
    int workerAgain = -100;
    // The worker lowers itself twice; the second call must leave its nice value as the first left
    // it.
    std::thread thread([&] {
        CThreadPriority::lowerCurrentThread();
        worker = CThreadPriority::currentNice();
        CThreadPriority::lowerCurrentThread();
        workerAgain = CThreadPriority::currentNice();
    });
    thread.join();
    // Background work runs at nice 10, or lower still when the program already does.
    QVERIFY2(worker >= qMax(before, 10), qPrintable(QString("%1 -> %2").arg(before).arg(worker)));
    QCOMPARE(workerAgain, worker);
    // The calling thread's nice value must be unchanged.
    QCOMPARE(CThreadPriority::currentNice(), before);
}

int main(int argc, char **argv)
{
    // Child roles are handled before QTest sees the arguments, so the role names never reach the
    // test runner.
    if (argc > 1 && QByteArray(argv[1]).startsWith("--child-"))
        return runChildRole(argc, argv);
    QCoreApplication app(argc, argv);
    TestPlatform test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_platform.moc"
