#include "ccopydatawindow.h"
#include "cnamedscope.h"
#include "cprocesstable.h"
#include "cprograminfo.h"
#include "csharedblock.h"
#include "cshellexecute.h"
#include "cspecialfolder.h"
#include "cterminalcode.h"
#include "cthreadpriority.h"
#include "cwindowmessage.h"

#include "lvtestfixture.h"

#include <QProcess>
#include <QSharedMemory>
#include <QSignalSpy>
#include <QtTest>

#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

class TestPlatform : public QObject
{
    Q_OBJECT

private slots:
    void broadcastReachesEveryListenerInOrder();
    void broadcastWithoutListenerIsNoError();
    void broadcastDropsDeadListener();
    void sharedBlockHasOneOwner();
    void sharedBlockLeftByCrashedOwnerIsReclaimed();
    void sharedBlockMovesAsideFromForeignSegment();
    void copyDataReachesWindowByTitle();
    void processTableSeesAndEndsProcess();
    void shellExecuteStartsProgramWithParameters();
    void terminalCodeIsStableHash();
    void appDataFollowsEnvironment();
    void programInfo();
    void backgroundPriorityStaysOnItsThread();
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
}

void TestPlatform::broadcastDropsDeadListener()
{
    // A listener that died without closing leaves a socket nobody accepts on.
    const QString path = CNamedScope::runtimeDir("lumivue-bus/" + CNamedScope::name("test_bus_dead")) + "/424242";
    QFile::remove(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof(address.sun_path));
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ::close(fd);
    QVERIFY(QFileInfo::exists(path));

    QCOMPARE(CWindowMessage::post("test_bus_dead", 1, 2), 0);
    QVERIFY(!QFileInfo::exists(path));
}

void TestPlatform::sharedBlockHasOneOwner()
{
    CSharedBlock owner("test_block_one", "test_block_key");
    QVERIFY(owner.createExclusive(4096));
    QCOMPARE(owner.size(), 4096);

    CSharedBlock other("test_block_one", "test_block_key");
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
        CSharedBlock contender("test_block_crash", "test_block_crash_key");
        QVERIFY(!contender.createExclusive(4096));
    }
    child.kill();
    QVERIFY(child.waitForFinished());

    CSharedBlock next("test_block_crash", "test_block_crash_key");
    QVERIFY(next.createExclusive(4096));
}

void TestPlatform::sharedBlockMovesAsideFromForeignSegment()
{
    // Another program's segment holding the same system key must not make
    // this the "second" copy.
    QSharedMemory foreign(CNamedScope::name("test_block_collide"));
    QVERIFY(foreign.create(64));

    CSharedBlock owner("test_block_collide", "test_block_collide_key");
    QVERIFY(owner.createExclusive(4096));
    QCOMPARE(owner.size(), 4096);
    owner.data()[10] = 'k';

    CSharedBlock second("test_block_collide", "test_block_collide_key");
    QVERIFY(!second.createExclusive(4096));
    QVERIFY(second.attach());
    QCOMPARE(second.size(), 4096);
    QCOMPARE(second.data()[10], 'k');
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

// Child-process roles used by the tests above.
static int runChildRole(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString role = QString::fromLocal8Bit(argv[1]);
    const QString argument = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QTimer::singleShot(20000, &app, &QCoreApplication::quit);
    if (role == "--child-own-block") {
        CSharedBlock block("test_block_crash", "test_block_crash_key");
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
            QTimer::singleShot(200, &app, &QCoreApplication::quit);
        });
        printf("listening\n");
        fflush(stdout);
        return app.exec();
    }
    return 2;
}

// Lowering a worker must never lower the user-interface thread with it.
void TestPlatform::backgroundPriorityStaysOnItsThread()
{
    const int before = CThreadPriority::currentNice();
    int worker = -100;
    int workerAgain = -100;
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
    QCOMPARE(CThreadPriority::currentNice(), before);
}

int main(int argc, char **argv)
{
    if (argc > 1 && QByteArray(argv[1]).startsWith("--child-"))
        return runChildRole(argc, argv);
    QCoreApplication app(argc, argv);
    TestPlatform test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_platform.moc"
