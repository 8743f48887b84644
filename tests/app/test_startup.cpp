/*
 * Starts the built lumivue binary under a fresh test environment, with TMPDIR pointed at its tmp
 * folder and the offscreen platform. It waits for the first instance to log that its main window
 * is ready, then runs two second starts. It checks that only the picture's name reaches the first
 * instance's output, that terminating the first ends it with code 0, and that its log lines have
 * the expected shape and order. cleanup kills a first instance still running and ends leftover
 * zphelper processes from this test's scope.
 */
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include "cprocesstable.h"
#include "cwindowmessage.h"
#include "lvtestfixture.h"

// Runs the real program: start-up order, the single instance and the hand-over
// of a second start's file names, and an orderly end.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void secondStartHandsFilesToFirst();

private:
    QProcessEnvironment programEnvironment() const;
    QString logPath() const { return m_env->path("tmp/kstmp/LumiVueLog.txt"); }
    QByteArray log() const { return LvTest::readFile(logPath()); }
    int runSecondStart(const QStringList &arguments);
    static QList<qint64> helpersOfThisTest();
    static void endLingeringHelpers();

    QScopedPointer<LvTestEnvironment> m_env;
    QScopedPointer<QProcess> m_first;
    QByteArray m_firstOutput;
};

void TestStartup::init()
{
    m_env.reset(new LvTestEnvironment);
    QVERIFY(QDir().mkpath(m_env->path("tmp")));
    m_first.reset(new QProcess);
    m_firstOutput.clear();
}

void TestStartup::cleanup()
{
    if (m_first->state() != QProcess::NotRunning) {
        m_first->kill();
        m_first->waitForFinished();
    }
    endLingeringHelpers();
    m_env.reset();
}

QList<qint64> TestStartup::helpersOfThisTest()
{
    // A helper belongs to this test when its environment, read from /proc/<pid>/environ, holds the
    // same LUMIVUE_SCOPE entry as the test's.
    const QByteArray scope = "LUMIVUE_SCOPE=" + qgetenv("LUMIVUE_SCOPE");
    QList<qint64> helpers;
    for (const CProcessTable::Entry &entry : CProcessTable::list()) {
        if (entry.exeName != "zphelper")
            continue;
        const QList<QByteArray> environment = LvTest::readFile(QString("/proc/%1/environ").arg(entry.pid)).split('\0');
        if (environment.contains(scope))
            helpers.append(entry.pid);
    }
    return helpers;
}

void TestStartup::endLingeringHelpers()
{
    // Every start launches the helper, a second start too: one that started
    // after the last report waits for the next lumivue. End it as that would.
    QElapsedTimer timer;
    timer.start();
    // The window message is posted every 100 ms for up to 5 s; any helper still alive after that
    // is terminated.
    while (!helpersOfThisTest().isEmpty() && timer.elapsed() < 5000) {
        CWindowMessage::post("kestrune_kill_msg", 2000, 0);
        QTest::qWait(100);
    }
    for (qint64 pid : helpersOfThisTest())
        CProcessTable::terminate(pid);
}

QProcessEnvironment TestStartup::programEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", m_env->path("tmp"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

int TestStartup::runSecondStart(const QStringList &arguments)
{
    QProcess second;
    second.setProcessEnvironment(programEnvironment());
    second.start(LvTest::programDir() + "/lumivue", arguments);
    // A second start that hangs past 15 s, or crashes, gives -1, so the callers' comparison with 0
    // fails.
    if (!second.waitForFinished(15000)) {
        second.kill();
        second.waitForFinished();
        return -1;
    }
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
}

void TestStartup::secondStartHandsFilesToFirst()
{
    // Case and blanks are part of a file name here.
    const QString picture = m_env->path("Holiday Photo.JPG");
    QVERIFY(LvTest::makeImage(64, 48, QImage::Format_RGB32).save(picture, "JPEG"));
    const QString notes = m_env->path("notes.txt");
    QVERIFY(LvTest::writeFile(notes, "not a picture"));

    m_first->setProcessEnvironment(programEnvironment());
    m_first->setProcessChannelMode(QProcess::MergedChannels);
    m_first->start(LvTest::programDir() + "/lumivue", QStringList());
    QVERIFY(m_first->waitForStarted());
    const qint64 firstPid = m_first->processId();
    // The log lives under TMPDIR, so it is this test's own log, not one shared with other runs.
    QTRY_VERIFY_WITH_TIMEOUT(log().contains("CKSMainWindow init finished"), 15000);
    QVERIFY(QFileInfo(m_env->appDataPath() + "ksdoc").isDir());

    // notes.txt is not a picture: its second start must still exit 0, but its name must not reach
    // the first instance.
    QCOMPARE(runSecondStart({notes}), 0);
    QCOMPARE(runSecondStart({picture}), 0);
    const QByteArray handedOver = "processArgument strArgument: " + picture.toUtf8();
    // readAll consumes the output, so it is accumulated across retries of the wait.
    QTRY_VERIFY_WITH_TIMEOUT((m_firstOutput += m_first->readAll()).contains(handedOver), 10000);
    QVERIFY(!m_firstOutput.contains("notes.txt"));

    // Asked to end by the desktop, the program shuts down in order.
    m_first->terminate();
    QVERIFY(m_first->waitForFinished(10000));
    QCOMPARE(m_first->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_first->exitCode(), 0);
    // ksdoc, present once the window was ready, must be gone after the orderly end.
    QVERIFY(!QFileInfo::exists(m_env->appDataPath() + "ksdoc"));

    const QList<QByteArray> lines = log().split('\n');
    QStringList messages;
    // Each non-empty line must match this shape; only lines whose pid is the first instance's are
    // kept, so the second starts' lines are ignored.
    const QRegularExpression shape(R"(^\d\d-\d\d-\d\d \d\d:\d\d:\d\d>>[0-9.e+]+,pid=(\d+)>>(.*)$)");
    for (const QByteArray &line : lines) {
        if (line.isEmpty())
            continue;
        const QRegularExpressionMatch match = shape.match(QString::fromUtf8(line));
        QVERIFY2(match.hasMatch(), line.constData());
        if (match.captured(1).toLongLong() == firstPid)
            messages.append(match.captured(2));
    }
    const QStringList expected{"CApplication start,argc =1", "CApplication checkProcessRunning Ret=0,count=0",
                               "CKSMainWindow init finished", "CApplication exit", "CApplication finish"};
    for (const QString &message : expected)
        QVERIFY2(messages.contains(message), qPrintable(message));
    // The window must be ready before exit is logged, not merely both present.
    QVERIFY(messages.indexOf(expected.at(2)) < messages.indexOf(expected.at(3)));
}

QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
