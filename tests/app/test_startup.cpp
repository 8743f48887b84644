#include "cwindowmessage.h"

#include "lvtestfixture.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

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
    // A helper that missed the start-up messages would wait for the next start.
    CWindowMessage::post("kestrune_kill_msg", 2000, 0);
    m_env.reset();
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
    QTRY_VERIFY_WITH_TIMEOUT(log().contains("CKSMainWindow init finished"), 15000);
    QVERIFY(QFileInfo(m_env->appDataPath() + "ksdoc").isDir());

    QCOMPARE(runSecondStart({notes}), 0);
    QCOMPARE(runSecondStart({picture}), 0);
    const QByteArray handedOver = "processArgument strArgument: " + picture.toUtf8();
    QTRY_VERIFY_WITH_TIMEOUT((m_firstOutput += m_first->readAll()).contains(handedOver), 10000);
    QVERIFY(!m_firstOutput.contains("notes.txt"));

    // Asked to end by the desktop, the program shuts down in order.
    m_first->terminate();
    QVERIFY(m_first->waitForFinished(10000));
    QCOMPARE(m_first->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_first->exitCode(), 0);
    QVERIFY(!QFileInfo::exists(m_env->appDataPath() + "ksdoc"));

    const QList<QByteArray> lines = log().split('\n');
    QStringList messages;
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
    QVERIFY(messages.indexOf(expected.at(2)) < messages.indexOf(expected.at(3)));
}

QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
