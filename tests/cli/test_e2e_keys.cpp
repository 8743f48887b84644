#include <QProcess>
#include <QtTest>

#include "cwindowmessage.h"
#include "lvtestfixture.h"
#include "xserver.h"

// The real program on a private X display under openbox: keys turn and zoom
// the picture, Delete asks and moves the picture to the trash of a private
// XDG_DATA_HOME, and Ctrl+Z brings it back on screen.
class TestEndToEndKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void keysTurnZoomDeleteAndUndo();

private:
    bool start(const QString &file);
    bool key(const QString &keys);
    QRect mainWindow() const;
    QRect questionBox() const;
    QRect pictureBox() const;

    XServer m_x;
    QScopedPointer<LvTestEnvironment> m_env;
    QScopedPointer<QProcess> m_program;
};

void TestEndToEndKeys::initTestCase()
{
    if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
        QSKIP("Xvfb and xdotool are installed by scripts/deps.sh test");
    if (LvTest::testDataDir().isEmpty())
        QSKIP("third-party test pictures are not on this machine");
    QVERIFY(m_x.start(QSize(1600, 1000)));
    QVERIFY2(m_x.startWindowManager(), "openbox and wmctrl are installed by scripts/deps.sh test");
}

void TestEndToEndKeys::cleanup()
{
    if (m_program && m_program->state() != QProcess::NotRunning) {
        m_program->kill();
        m_program->waitForFinished();
    }
    // A helper that missed the start-up reports waits for the next start.
    for (int i = 0; i < 20 && CWindowMessage::post("kestrune_kill_msg", 2000, 0) > 0; ++i)
        QTest::qWait(100);
    m_program.reset();
    m_env.reset();
}

bool TestEndToEndKeys::start(const QString &file)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", m_x.display());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("TMPDIR", m_env->path("tmp"));
    QDir().mkpath(m_env->path("tmp"));
    m_program.reset(new QProcess);
    m_program->setProcessEnvironment(env);
    m_program->setProcessChannelMode(QProcess::MergedChannels);
    m_program->start(LvTest::programDir() + "/lumivue", {file});
    if (!m_program->waitForStarted())
        return false;
    QElapsedTimer timer;
    timer.start();
    while (!pictureBox().isValid() && timer.elapsed() < 30000)
        QTest::qWait(200);
    return pictureBox().isValid()
        && m_x.xdotool({"search", "--sync", "--onlyvisible", "--limit", "1", "--pid",
                        QString::number(m_program->processId()), "--name", "Lumi Vue", "windowfocus", "--sync"});
}

bool TestEndToEndKeys::key(const QString &keys)
{
    const bool sent = m_x.xdotool({"key", "--clearmodifiers", keys});
    QTest::qWait(1200);
    return sent;
}

QRect TestEndToEndKeys::mainWindow() const
{
    QRect largest;
    for (const QRect &window : m_x.windowsOf(m_program->processId())) {
        if (qint64(window.width()) * window.height() > qint64(largest.width()) * largest.height())
            largest = window;
    }
    return largest;
}

// The message box is drawn at 560 x 290 design pixels.
QRect TestEndToEndKeys::questionBox() const
{
    const double widthRatio = m_x.size().width() / 1920.0;
    const double heightRatio = m_x.size().height() / 1080.0;
    for (const QRect &window : m_x.windowsOf(m_program->processId())) {
        if (qAbs(window.width() - 560 * widthRatio) < 3 && qAbs(window.height() - 290 * heightRatio) < 3)
            return window;
    }
    return {};
}

// What differs from the viewer's background in its part of the window (below
// the header, left of the panel).
QRect TestEndToEndKeys::pictureBox() const
{
    const QRect window = mainWindow();
    if (!window.isValid())
        return {};
    const QRect viewer =
        window.adjusted(0, int(45 * m_x.size().height() / 1080.0) + 4, -int(360 * m_x.size().width() / 1920.0) - 4, -4);
    const QImage shot = m_x.screenshot();
    const QRgb background = qRgb(0x1b, 0x1b, 0x1b);
    QRect picture;
    for (int y = viewer.top(); y <= viewer.bottom(); y += 2) {
        for (int x = viewer.left(); x <= viewer.right(); x += 2) {
            const QRgb pixel = shot.pixel(x, y);
            if (qAbs(qRed(pixel) - qRed(background)) + qAbs(qGreen(pixel) - qGreen(background))
                    + qAbs(qBlue(pixel) - qBlue(background))
                > 90)
                picture |= QRect(x, y, 1, 1);
        }
    }
    return picture.width() > 40 && picture.height() > 40 ? picture : QRect();
}

void TestEndToEndKeys::keysTurnZoomDeleteAndUndo()
{
    m_env.reset(new LvTestEnvironment);
    const QString folder = m_env->path("pictures");
    QVERIFY(QDir().mkpath(folder));
    // 640 × 480 and 480 × 360: both fit the view unscaled, landscape.
    const QString shown = folder + "/b.jpg";
    QVERIFY(QFile::copy(LvTest::testDataDir() + "/jpeg/pillow/flower.jpg", folder + "/a.jpg"));
    QVERIFY(QFile::copy(LvTest::testDataDir() + "/exif/exif-samples-gps/DSCN0010.jpg", shown));
    const QByteArray bytes = LvTest::readFile(shown);
    QVERIFY(start(shown));

    const QRect landscape = pictureBox();
    QVERIFY2(landscape.width() > landscape.height(), "the picture is not shown");
    QVERIFY(key("r"));
    const QRect turned = pictureBox();
    m_x.screenshot("keys-1-turned.png");
    QVERIFY2(turned.height() > turned.width(), "R did not turn the picture");
    QVERIFY(key("shift+r"));
    QCOMPARE(pictureBox().size(), landscape.size());

    QVERIFY(key("plus"));
    const QRect zoomed = pictureBox();
    m_x.screenshot("keys-2-zoomed.png");
    QVERIFY2(zoomed.width() > landscape.width() + 20, "+ did not zoom in");
    QVERIFY(key("0"));
    QCOMPARE(pictureBox().size(), landscape.size());

    // Delete asks; Yes moves the file into the private trash.
    QVERIFY(m_x.xdotool({"key", "Delete"}));
    QRect box;
    QTRY_VERIFY2_WITH_TIMEOUT(!(box = questionBox()).isNull(), "Delete asked nothing", 10000);
    m_x.screenshot("keys-3-question.png");
    // Yes: 100 x 36 design pixels, its right edge 130 from the box's.
    const double w = box.width() / 560.0;
    const double h = box.height() / 290.0;
    QVERIFY(m_x.click(QPoint(box.left() + int(330 * w) + int(50 * w), box.top() + int(230 * h) + int(18 * h))));
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(shown), 10000);
    const QString trashed = m_env->path("share/Trash/files/b.jpg");
    QCOMPARE(LvTest::readFile(trashed), bytes);
    QVERIFY(QFileInfo::exists(m_env->path("share/Trash/info/b.jpg.trashinfo")));
    QTest::qWait(1000);
    m_x.screenshot("keys-4-deleted.png");

    QVERIFY(m_x.xdotool({"search", "--sync", "--onlyvisible", "--limit", "1", "--pid",
                         QString::number(m_program->processId()), "--name", "Lumi Vue", "windowfocus", "--sync"}));
    QVERIFY(key("ctrl+z"));
    QTRY_COMPARE_WITH_TIMEOUT(LvTest::readFile(shown), bytes, 10000);
    QVERIFY(!QFileInfo::exists(trashed));
    QTRY_COMPARE_WITH_TIMEOUT(pictureBox().size(), landscape.size(), 10000);
    m_x.screenshot("keys-5-restored.png");
    QVERIFY(m_x.xdotool({"key", "--clearmodifiers", "ctrl+q"}));
    QVERIFY(m_program->waitForFinished(15000));
    QCOMPARE(m_program->exitStatus(), QProcess::NormalExit);
}

QTEST_GUILESS_MAIN(TestEndToEndKeys)
#include "test_e2e_keys.moc"
