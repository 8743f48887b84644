#include <QProcess>
#include <QtTest>

#include "cpairingcode.h"
#include "cwindowmessage.h"
#include "lvtestfixture.h"
#include "xserver.h"

// The real program on a private X display under openbox: the side panel's
// "mobile pic" section opens the QR panel, and zbarimg reads the code from a
// screenshot: this PC's address, the direct port and the anonymous account;
// the program then ends cleanly with the panel open.
class TestPairingEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void qrPanelOffersThisMachine();

private:
    QByteArray log() const { return LvTest::readFile(m_env->path("tmp/kstmp/LumiVueLog.txt")); }
    QRect mainWindow() const;
    QString decodeScreen(const QString &keepAs) const;

    XServer m_x;
    QScopedPointer<LvTestEnvironment> m_env;
    QScopedPointer<QProcess> m_program;
};

void TestPairingEndToEnd::initTestCase()
{
    for (const char *tool : {"Xvfb", "xdotool", "zbarimg", "import"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QSKIP(qPrintable(QString("%1 is installed by scripts/deps.sh test").arg(tool)));
    }
    if (CPairingCode::machineAddresses().isEmpty())
        QSKIP("this machine has no IPv4 address besides 127.0.0.1: no pairing code");
    QVERIFY(m_x.start(QSize(1600, 1000)));
    QVERIFY2(m_x.startWindowManager(), "openbox and wmctrl are installed by scripts/deps.sh test");
}

void TestPairingEndToEnd::cleanupTestCase()
{
    if (m_program && m_program->state() != QProcess::NotRunning) {
        m_program->kill();
        m_program->waitForFinished();
    }
    // A helper that missed the start-up reports waits for the next start.
    for (int i = 0; i < 20 && CWindowMessage::post("kestrune_kill_msg", 2000, 0) > 0; ++i)
        QTest::qWait(100);
}

QRect TestPairingEndToEnd::mainWindow() const
{
    QRect largest;
    for (const QRect &window : m_x.windowsOf(m_program->processId())) {
        if (qint64(window.width()) * window.height() > qint64(largest.width()) * largest.height())
            largest = window;
    }
    return largest;
}

QString TestPairingEndToEnd::decodeScreen(const QString &keepAs) const
{
    QTemporaryDir dir;
    const QString png = dir.filePath("screen.png");
    if (!m_x.screenshot(keepAs).save(png))
        return QString();
    QProcess zbar;
    zbar.start("zbarimg", {"--raw", "-q", "-Sbinary", png});
    if (!zbar.waitForFinished(30000) || zbar.exitCode() != 0)
        return QString();
    return QString::fromUtf8(zbar.readAllStandardOutput());
}

void TestPairingEndToEnd::qrPanelOffersThisMachine()
{
    m_env.reset(new LvTestEnvironment);
    QDir().mkpath(m_env->path("tmp"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", m_x.display());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("TMPDIR", m_env->path("tmp"));
    m_program.reset(new QProcess);
    m_program->setProcessEnvironment(env);
    m_program->setProcessChannelMode(QProcess::MergedChannels);
    m_program->start(LvTest::programDir() + "/lumivue", QStringList());
    QVERIFY(m_program->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(log().contains("CKSMainWindow init finished"), 20000);
    QTest::qWait(2500);
    const QRect window = mainWindow();
    QVERIFY(window.isValid());
    QVERIFY2(decodeScreen(QString()).isEmpty(), "a code on screen before the panel opens");

    // The side panel (360 design pixels wide below the 45-pixel header): the
    // tools take 266 and the information button's row 40 more, then 12 of
    // space; "mobile pic" is the third section row (after the local pictures
    // and, in online mode, the online album), 36 high with 2 between rows.
    const double r = m_x.size().width() / 1920.0;
    const double hr = m_x.size().height() / 1080.0;
    const double panelLeft = window.right() + 1 - int(360 * r);
    const double panelTop = window.top() + int(45 * hr);
    const double sectionsTop = panelTop + 6 * r + 260 * r + 40 * hr + 12 * r;
    QVERIFY(m_x.click(QPoint(qRound(panelLeft + 60 * r), qRound(sectionsTop + 2 * 38 * r + 18 * r))));
    QTest::qWait(800);

    // The section's button to the QR panel: the first light run below the rows.
    const QImage shot = m_x.screenshot("e2e-pairing-section.png");
    const int x = qRound(panelLeft + 180 * r);
    int top = -1, bottom = -1;
    for (int y = qRound(sectionsTop + 3 * 38 * r); y < window.bottom(); ++y) {
        const bool light = qGray(shot.pixel(x, y)) > 180;
        if (light && top < 0)
            top = y;
        if (!light && top >= 0) {
            bottom = y;
            break;
        }
    }
    QVERIFY2(top >= 0 && bottom > top, "no button in the mobile pic section");
    QVERIFY(m_x.click(QPoint(x, (top + bottom) / 2)));

    const QStringList addresses = CPairingCode::machineAddresses();
    const QString expected =
        CPairingCode::text("https://www.lumivue.invalid/app", addresses.last(), 9394, QStringLiteral("anonymous"));
    QString decoded;
    QElapsedTimer timer;
    timer.start();
    while (decoded.isEmpty() && timer.elapsed() < 15000) {
        QTest::qWait(500);
        decoded = decodeScreen("e2e-pairing-qrpanel.png");
    }
    QCOMPARE(decoded, expected);

    // Shut-down deletes the session before the window whose panel still shows its code.
    m_program->terminate();
    QVERIFY(m_program->waitForFinished(15000));
    QCOMPARE(m_program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program->exitCode(), 0);
    QVERIFY(log().contains(">>CApplication finish\n"));
}

QTEST_MAIN(TestPairingEndToEnd)
#include "test_pairing_e2e.moc"
