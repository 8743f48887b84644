#include <QProcess>
#include <QtTest>

#include "cprocesstable.h"
#include "cwindowmessage.h"
#include "lvtestfixture.h"

namespace {
const char kHelperMessage[] = "kestrune_kill_msg";
// The helper's watchdog.
const int kWatchdogMs = 8000;
// Waits on another process starting or acting: quick alone, slow on a busy machine.
const int kOtherProcessMs = 20000;
} // namespace

// Runs the real helper from a private folder that also holds a stand-in editor
// recording how it was started and a stand-in lumivue, which reports its own
// pid as the program does and then stays running.
class TestZpHelper : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void shownInTimeEndsHelper();
    void showWithoutInitEndsHelper();
    void hangingStartIsEndedAndEditorStarted();
    void reportOfAnotherProgramEndsNothing();
    void reportNamingAnotherProcessIsIgnored();
    void secondHelperExitsAtOnce();

private:
    bool startHelper(QProcess &helper);
    // The stand-in lumivue: reports (wParam, its pid) unless wParam is 0.
    bool startStandIn(QProcess &standIn, quint64 wParam, int seconds);
    QString editorRecord() const { return m_env->path("editor-started.txt"); }
    QString standInProgram() const { return m_env->path("program/lumivue"); }
    // Whether the helper's output so far holds text.
    bool helperSaid(const QByteArray &text);

    QScopedPointer<LvTestEnvironment> m_env;
    QScopedPointer<QProcess> m_helper;
    QByteArray m_helperOutput;
};

void TestZpHelper::init()
{
    m_env.reset(new LvTestEnvironment);
    const QString dir = m_env->path("program");
    QVERIFY(QDir().mkpath(dir));
    QVERIFY(QFile::copy(LvTest::programDir() + "/zphelper", dir + "/zphelper"));
    const QByteArray editor = "#!/bin/sh\necho \"$*|$LUMIVUE_SHOW_STATE\" >> '" + editorRecord().toUtf8() + "'\n";
    QVERIFY(LvTest::writeFile(dir + "/zephrola", editor));
    QFile::setPermissions(dir + "/zephrola", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(dir + "/zphelper", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + "/lvtestposter", standInProgram()));
    QFile::setPermissions(standInProgram(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_helper.reset(new QProcess);
    m_helperOutput.clear();
    QVERIFY(startHelper(*m_helper));
}

void TestZpHelper::cleanup()
{
    if (m_helper && m_helper->state() != QProcess::NotRunning) {
        m_helper->kill();
        m_helper->waitForFinished();
    }
    m_helper.reset();
    m_env.reset();
}

bool TestZpHelper::startHelper(QProcess &helper)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LUMIVUE_SHOW_STATE", "hidden");
    helper.setProcessEnvironment(env);
    helper.setProcessChannelMode(QProcess::MergedChannels);
    helper.start(m_env->path("program/zphelper"), QStringList());
    if (!helper.waitForStarted())
        return false;
    // Ready once it hears messages; a zero wParam means nothing to it.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        if (CWindowMessage::post(kHelperMessage, 0, 0) > 0)
            return true;
        if (helper.waitForFinished(50))
            return false;
    }
    return false;
}

bool TestZpHelper::helperSaid(const QByteArray &text)
{
    m_helperOutput += m_helper->readAll();
    return m_helperOutput.contains(text);
}

bool TestZpHelper::startStandIn(QProcess &standIn, quint64 wParam, int seconds)
{
    const QString message = wParam ? QString(kHelperMessage) : QString("-");
    standIn.start(standInProgram(), {message, QString::number(wParam), QString::number(seconds)});
    return standIn.waitForStarted();
}

void TestZpHelper::shownInTimeEndsHelper()
{
    QProcess watched;
    QVERIFY(startStandIn(watched, 1000, 30));
    // The start report first, as the program sends it.
    QTRY_VERIFY_WITH_TIMEOUT(helperSaid("INIT_PROCESS_ID: " + QByteArray::number(watched.processId())),
                             kOtherProcessMs);
    CWindowMessage::post(kHelperMessage, 2000, 0);
    QVERIFY(m_helper->waitForFinished(kOtherProcessMs));
    QCOMPARE(m_helper->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_helper->exitCode(), 0);
    QVERIFY(CProcessTable::isStillActive(watched.processId()));
    QVERIFY(!QFileInfo::exists(editorRecord()));
    watched.kill();
    watched.waitForFinished();
}

void TestZpHelper::showWithoutInitEndsHelper()
{
    CWindowMessage::post(kHelperMessage, 2000, 0);
    QVERIFY(m_helper->waitForFinished(kOtherProcessMs));
    QCOMPARE(m_helper->exitCode(), 0);
}

void TestZpHelper::hangingStartIsEndedAndEditorStarted()
{
    QElapsedTimer sinceInit;
    sinceInit.start();
    QProcess watched;
    QVERIFY(startStandIn(watched, 1000, 60));
    QVERIFY(watched.waitForFinished(kWatchdogMs + kOtherProcessMs));
    QVERIFY(sinceInit.elapsed() >= 7500);
    QCOMPARE(watched.exitStatus(), QProcess::CrashExit);

    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(editorRecord()).size() > 0, kOtherProcessMs);
    QCOMPARE(LvTest::readFile(editorRecord()).trimmed(), QByteArray("disable_splash|maximized"));

    // The helper stays until told the start finished.
    QCOMPARE(m_helper->state(), QProcess::Running);
    CWindowMessage::post(kHelperMessage, 2000, 0);
    QVERIFY(m_helper->waitForFinished(kOtherProcessMs));
}

// A program that is not the lumivue beside the helper reports itself: it is
// never ended, yet the editor still starts when no "shown" report follows.
void TestZpHelper::reportOfAnotherProgramEndsNothing()
{
    CWindowMessage::post(kHelperMessage, 1000, QCoreApplication::applicationPid());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(editorRecord()).size() > 0, kWatchdogMs + kOtherProcessMs);
    CWindowMessage::post(kHelperMessage, 2000, 0);
    QVERIFY(m_helper->waitForFinished(kOtherProcessMs));
}

// Anybody of this user could post a report naming a running lumivue: a report
// whose pid is not its sender's is ignored, so that lumivue is not ended.
void TestZpHelper::reportNamingAnotherProcessIsIgnored()
{
    QProcess victim;
    QVERIFY(startStandIn(victim, 0, 60));
    CWindowMessage::post(kHelperMessage, 1000, QCoreApplication::applicationPid());
    CWindowMessage::post(kHelperMessage, 1000, victim.processId());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(editorRecord()).size() > 0, kWatchdogMs + kOtherProcessMs);
    QVERIFY(CProcessTable::isStillActive(victim.processId()));
    victim.kill();
    victim.waitForFinished();
    CWindowMessage::post(kHelperMessage, 2000, 0);
    QVERIFY(m_helper->waitForFinished(kOtherProcessMs));
}

void TestZpHelper::secondHelperExitsAtOnce()
{
    QProcess second;
    second.start(m_env->path("program/zphelper"), QStringList());
    QVERIFY(second.waitForFinished(kOtherProcessMs));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(m_helper->state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(TestZpHelper)
#include "test_zphelper.moc"
