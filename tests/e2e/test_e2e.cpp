#include "cprocesstable.h"
#include "cwindowmessage.h"
#include "xserver.h"

#include "lvtestfixture.h"

#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

// The real program on a virtual display, looked at through screenshots: a
// picture from the command line, a second start handing over another, Ctrl+Q,
// and a start without a picture.
class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void pictureHandOverAndQuit();
    void startWithoutPicture();
    void arrowKeysStepThroughTheFolder();

private:
    QProcessEnvironment environment() const;
    bool startFirst(const QStringList &arguments);
    QByteArray log() const { return LvTest::readFile(m_env->path("tmp/kstmp/LumiVueLog.txt")); }
    void endHelpers();
    // Distinct colours in the viewer's part of the screen (left of the panel, below the header).
    static int viewerColours(const QImage &shot);
    static int headerTextPixels(const QImage &shot);
    static double viewerDifference(const QImage &a, const QImage &b);

    XServer m_x;
    QScopedPointer<LvTestEnvironment> m_env;
    QScopedPointer<QProcess> m_first;
    QString m_pictureA;
    QString m_pictureB;
};

void TestEndToEnd::initTestCase()
{
    if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
        QSKIP("Xvfb and xdotool are installed by scripts/deps.sh test");
    const QString data = LvTest::testDataDir();
    if (data.isEmpty())
        QSKIP("third-party test pictures are not on this machine");
    m_pictureA = data + "/jpeg/pillow/xmp_test.jpg";
    m_pictureB = data + "/jpeg/jpeg-decoder/rgb.jpg";
    QVERIFY(m_x.start(QSize(1600, 1000)));
}

void TestEndToEnd::cleanup()
{
    if (m_first && m_first->state() != QProcess::NotRunning) {
        m_first->kill();
        m_first->waitForFinished();
    }
    endHelpers();
    m_first.reset();
    m_env.reset();
}

void TestEndToEnd::endHelpers()
{
    // A helper that missed the start-up reports waits for the next start.
    for (int i = 0; i < 20 && CWindowMessage::post("kestrune_kill_msg", 2000, 0) > 0; ++i)
        QTest::qWait(100);
}

QProcessEnvironment TestEndToEnd::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", m_x.display());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("TMPDIR", m_env->path("tmp"));
    return env;
}

bool TestEndToEnd::startFirst(const QStringList &arguments)
{
    m_env.reset(new LvTestEnvironment);
    QDir().mkpath(m_env->path("tmp"));
    m_first.reset(new QProcess);
    m_first->setProcessEnvironment(environment());
    m_first->setProcessChannelMode(QProcess::MergedChannels);
    m_first->start(LvTest::programDir() + "/lumivue", arguments);
    if (!m_first->waitForStarted())
        return false;
    QElapsedTimer timer;
    timer.start();
    while (!log().contains("CKSMainWindow init finished") && timer.elapsed() < 20000)
        QTest::qWait(100);
    // Give the pages and the picture time to draw.
    QTest::qWait(2500);
    if (log().contains("CKSMainWindow init finished"))
        return true;
    m_x.screenshot("e2e-failed-start.png");
    qWarning().noquote() << "program did not start; its output:" << m_first->readAll() << "log:" << log();
    return false;
}

int TestEndToEnd::viewerColours(const QImage &shot)
{
    QSet<QRgb> colours;
    const int top = shot.height() / 10;
    for (int y = top; y < shot.height() * 7 / 10; y += 3)
        for (int x = 0; x < shot.width() * 6 / 10; x += 3)
            colours.insert(shot.pixel(x, y) & 0xF0F0F0);
    return colours.size();
}

int TestEndToEnd::headerTextPixels(const QImage &shot)
{
    int bright = 0;
    for (int y = 4; y < 36; ++y)
        for (int x = shot.width() / 4; x < shot.width() * 3 / 4; ++x)
            bright += qGray(shot.pixel(x, y)) > 120 ? 1 : 0;
    return bright;
}

double TestEndToEnd::viewerDifference(const QImage &a, const QImage &b)
{
    qint64 sum = 0;
    qint64 count = 0;
    for (int y = a.height() / 10; y < a.height() * 7 / 10; y += 4) {
        for (int x = 0; x < a.width() * 6 / 10; x += 4) {
            sum += qAbs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
            ++count;
        }
    }
    return count ? double(sum) / count : 0;
}

void TestEndToEnd::pictureHandOverAndQuit()
{
    QVERIFY(startFirst({m_pictureA}));
    const QImage first = m_x.screenshot("e2e-1-picture.png");
    QVERIFY(!first.isNull());
    QVERIFY2(viewerColours(first) > 200, "the viewer shows no picture");
    QVERIFY2(headerTextPixels(first) > 40, "the header shows no name and size");

    QProcess second;
    second.setProcessEnvironment(environment());
    second.start(LvTest::programDir() + "/lumivue", {m_pictureB});
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QByteArray output;
    QTRY_VERIFY_WITH_TIMEOUT((output += m_first->readAll()).contains("processArgument strArgument: " + m_pictureB.toUtf8()),
                             10000);
    QTest::qWait(1500);
    const QImage switched = m_x.screenshot("e2e-2-handed-over.png");
    QVERIFY2(viewerDifference(first, switched) > 8, "the first window did not switch pictures");

    // Focus the window, then type into whatever has the focus, as a user would.
    QVERIFY(m_x.xdotool({"search", "--sync", "--onlyvisible", "--limit", "1", "--pid",
                         QString::number(m_first->processId()), "--name", "Lumi Vue", "windowfocus", "--sync"}));
    QVERIFY(m_x.xdotool({"key", "--clearmodifiers", "ctrl+q"}));
    QVERIFY(m_first->waitForFinished(15000));
    QCOMPARE(m_first->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_first->exitCode(), 0);
    const QByteArray lines = log();
    QVERIFY(lines.contains(">>quitWindow 1\n"));
    QVERIFY(lines.contains(">>quitWindow 2\n"));
    QVERIFY(lines.contains(">>CApplication finish\n"));
}

void TestEndToEnd::startWithoutPicture()
{
    QVERIFY(startFirst({}));
    const QImage empty = m_x.screenshot("e2e-3-empty.png");
    QVERIFY(!empty.isNull());
    QVERIFY2(viewerColours(empty) < 20, "the viewer is not empty");
    QVERIFY(!log().toLower().contains("error"));
    m_first->terminate();
    QVERIFY(m_first->waitForFinished(15000));
    QCOMPARE(m_first->exitCode(), 0);
}

void TestEndToEnd::arrowKeysStepThroughTheFolder()
{
    // A folder of three plain pictures; the viewer's middle shows which one is up.
    QTemporaryDir folder;
    const QList<QPair<QString, QColor>> pictures{
        {"a-red.png", QColor(220, 30, 30)}, {"b-green.png", QColor(30, 200, 40)}, {"c-blue.png", QColor(30, 40, 220)}};
    for (const auto &picture : pictures) {
        QImage image(800, 600, QImage::Format_RGB32);
        image.fill(picture.second);
        QVERIFY(image.save(folder.filePath(picture.first)));
    }
    QVERIFY(startFirst({folder.filePath("a-red.png")}));
    const auto centre = [](const QImage &shot) { return QColor(shot.pixel(shot.width() * 3 / 10, shot.height() * 4 / 10)); };
    const QImage first = m_x.screenshot("e2e-4-folder.png");
    QVERIFY(centre(first).red() > 180 && centre(first).green() < 80);

    QVERIFY(m_x.xdotool({"search", "--sync", "--onlyvisible", "--limit", "1", "--pid",
                         QString::number(m_first->processId()), "--name", "Lumi Vue", "windowfocus", "--sync"}));
    QVERIFY(m_x.xdotool({"key", "Right"}));
    QTest::qWait(1500);
    const QImage stepped = m_x.screenshot("e2e-5-stepped.png");
    QVERIFY2(centre(stepped).green() > 160 && centre(stepped).red() < 80, "Right did not show the next picture");
    QVERIFY(m_x.xdotool({"key", "Left"}));
    QTest::qWait(1500);
    QVERIFY(centre(m_x.screenshot()).red() > 180);
    m_first->terminate();
    QVERIFY(m_first->waitForFinished(15000));
}

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "test_e2e.moc"
