#include <QProcess>
#include <QtTest>

#include "lvprogramrun.h"

// The real program on a private X display under openbox: keys turn and zoom
// the picture, Delete asks and moves the picture to the trash of a private
// XDG_DATA_HOME, and Ctrl+Z brings it back on screen. The header's language
// control turns the browse panel's texts into Chinese and back.
class TestEndToEndKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void keysTurnZoomDeleteAndUndo();
    void languageControlTranslatesThePanel();

private:
    // The browse panel right of the viewer, once it has stopped changing.
    QImage steadyPanel();
    bool start(const QString &file);
    bool key(const QString &keys);
    QRect pictureBox() const;

    LvProgramRun m_run;
    XServer &m_x = m_run.x();
};

void TestEndToEndKeys::initTestCase()
{
    if (!LvProgramRun::missingTools().isEmpty())
        QSKIP(qPrintable(LvProgramRun::missingTools()));
    if (LvTest::testDataDir().isEmpty())
        QSKIP("third-party test pictures are not on this machine");
    QVERIFY(m_run.startDisplay(true));
}

void TestEndToEndKeys::cleanup()
{
    m_run.stop();
}

bool TestEndToEndKeys::start(const QString &file)
{
    if (!m_run.start({file}))
        return false;
    QElapsedTimer timer;
    timer.start();
    while (!pictureBox().isValid() && timer.elapsed() < 30000)
        QTest::qWait(200);
    return pictureBox().isValid() && m_run.focusMainWindow();
}

bool TestEndToEndKeys::key(const QString &keys)
{
    const bool sent = m_x.xdotool({"key", "--clearmodifiers", keys});
    QTest::qWait(1200);
    return sent;
}

// What differs from the viewer's background in its part of the window (below
// the header, left of the panel).
QRect TestEndToEndKeys::pictureBox() const
{
    const QRect window = m_run.mainWindow();
    if (!window.isValid())
        return {};
    const QRect viewer = m_run.viewerArea(window).adjusted(0, 4, -4, -4);
    const QRect picture = LvProgramRun::pictureOn(m_x.screenshot(), viewer, 2);
    return picture.width() > 40 && picture.height() > 40 ? picture : QRect();
}

void TestEndToEndKeys::keysTurnZoomDeleteAndUndo()
{
    const LvTestEnvironment &env = m_run.newEnvironment();
    const QString folder = env.path("pictures");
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
    QTRY_VERIFY2_WITH_TIMEOUT(!(box = m_run.messageBox()).isNull(), "Delete asked nothing", 10000);
    m_x.screenshot("keys-3-question.png");
    // Yes: 100 x 36 design pixels, its right edge 130 from the box's.
    const double w = box.width() / 560.0;
    const double h = box.height() / 290.0;
    QVERIFY(m_x.click(QPoint(box.left() + int(330 * w) + int(50 * w), box.top() + int(230 * h) + int(18 * h))));
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(shown), 10000);
    const QString trashed = env.path("share/Trash/files/b.jpg");
    QCOMPARE(LvTest::readFile(trashed), bytes);
    QVERIFY(QFileInfo::exists(env.path("share/Trash/info/b.jpg.trashinfo")));
    QTest::qWait(1000);
    m_x.screenshot("keys-4-deleted.png");

    QVERIFY(m_run.focusMainWindow());
    QVERIFY(key("ctrl+z"));
    QTRY_COMPARE_WITH_TIMEOUT(LvTest::readFile(shown), bytes, 10000);
    QVERIFY(!QFileInfo::exists(trashed));
    QTRY_COMPARE_WITH_TIMEOUT(pictureBox().size(), landscape.size(), 10000);
    m_x.screenshot("keys-5-restored.png");
    QVERIFY(m_x.xdotool({"key", "--clearmodifiers", "ctrl+q"}));
    QVERIFY(m_run.process()->waitForFinished(15000));
    QCOMPARE(m_run.process()->exitStatus(), QProcess::NormalExit);
}

QImage TestEndToEndKeys::steadyPanel()
{
    const QRect window = m_run.mainWindow();
    const double w = m_run.widthRatio();
    const double h = m_run.heightRatio();
    const QRect panel(window.right() - int(360 * w) + 4, window.top() + int(45 * h) + 4, int(360 * w) - 8,
                      window.height() - int(45 * h) - 8);
    QImage last;
    for (int i = 0; i < 20; ++i) {
        QTest::qWait(700);
        const QImage shot = m_x.screenshot().copy(panel);
        if (shot == last)
            return shot;
        last = shot;
    }
    return QImage();
}

namespace {
int differingPixels(const QImage &a, const QImage &b)
{
    int count = 0;
    for (int y = 0; y < qMin(a.height(), b.height()); ++y) {
        for (int x = 0; x < qMin(a.width(), b.width()); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    }
    return count;
}
} // namespace

void TestEndToEndKeys::languageControlTranslatesThePanel()
{
    const LvTestEnvironment &env = m_run.newEnvironment();
    const QString folder = env.path("pictures");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(LvTest::testDataDir() + "/jpeg/pillow/flower.jpg", folder + "/a.jpg"));
    QVERIFY(start(folder + "/a.jpg"));
    const QRect window = m_run.mainWindow();
    const double w = m_run.widthRatio();
    const double h = m_run.heightRatio();
    // The header's fifth button from the right: 40 design pixels wide, 4 apart, 8 from the edge.
    const QPoint language(window.right() - int(204 * w), window.top() + int(22 * h));
    const QPoint away = window.center() - QPoint(window.width() / 4, 0);
    const auto clickLanguage = [&] {
        return m_x.xdotool({"mousemove", QString::number(language.x()), QString::number(language.y()), "click", "1"});
    };

    // The folder's thumbnail comes into the panel when the listing has decoded
    // it, in a worker at background priority: on a busy machine the panel can
    // stand still for a while before that, so the listing's end is waited for.
    QProcess *program = m_run.process();
    QTRY_VERIFY_WITH_TIMEOUT(program->peek(program->bytesAvailable()).contains("lumivue.browsing: listed"), 30000);
    const QImage english = steadyPanel();
    QVERIFY2(!english.isNull(), "the panel does not settle");
    m_x.screenshot("language-1-english.png");
    QVERIFY(clickLanguage());
    QVERIFY(m_x.xdotool({"mousemove", QString::number(away.x()), QString::number(away.y())}));
    const QImage chinese = steadyPanel();
    m_x.screenshot("language-2-chinese.png");
    QVERIFY2(differingPixels(english, chinese) > 500, "the panel's texts did not change");

    // Traditional Chinese, then English again: the panel as it was.
    QVERIFY(clickLanguage());
    QTest::qWait(500);
    QVERIFY(clickLanguage());
    QVERIFY(m_x.xdotool({"mousemove", QString::number(away.x()), QString::number(away.y())}));
    const QImage back = steadyPanel();
    QVERIFY2(differingPixels(english, back) < 50, "English again does not look as before");
    QVERIFY(m_x.xdotool({"key", "--clearmodifiers", "ctrl+q"}));
    QVERIFY(m_run.process()->waitForFinished(15000));
}

QTEST_GUILESS_MAIN(TestEndToEndKeys)
#include "test_e2e_keys.moc"
