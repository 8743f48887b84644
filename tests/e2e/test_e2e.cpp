#include <QPainter>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

#include "cprocesstable.h"
#include "lvhostilefiles.h"
#include "lvprogramrun.h"
#include "lvtestfixture.h"

// The real program on a virtual display, looked at through screenshots: a
// picture from the command line, a second start handing over another, Ctrl+Q,
// a start without a picture, stepping with the arrow keys, deleting the shown
// picture through the browse control's question, the viewer following the
// window manager, the smoothness of a fitted photo, and a folder of hostile
// files that must neither end nor hang the program. With
// LUMIVUE_E2E_WINDOW_MANAGER=openbox all of it runs under that window manager.
class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void pictureHandOverAndQuit();
    void startWithoutPicture();
    void arrowKeysStepThroughTheFolder();
    void hostileFolderListsAndSteps();
    void deleteQuestionNoKeepsYesDeletes();
    void viewerFollowsTheWindowManager();
    void fittedPhotoIsSmooth_data();
    void fittedPhotoIsSmooth();

private:
    // Starts the program with its own data folder; viewerSettings go into the
    // viewer's settings file first.
    bool startFirst(const QStringList &arguments, const QVariantMap &viewerSettings = {},
                    const QString &workingDirectory = QString());
    QByteArray log() const { return m_run.log(); }
    // Distinct colours in the viewer's part of the screen (left of the panel, below the header).
    static int viewerColours(const QImage &shot);
    static int headerTextPixels(const QImage &shot);
    static double viewerDifference(const QImage &a, const QImage &b);
    QRect mainWindow() const { return m_run.mainWindow(); }
    // The yes/no question box, or a null rectangle while none is up.
    QRect questionBox() const { return m_run.messageBox(); }
    // Delete is the sixth tool of the browse control, the right one of the third row.
    QPoint deleteButton(const QRect &window) const { return m_run.panelTool(window, 2, 1); }
    // Which of the pictures the viewer part of the window shows, -1 for none of them.
    static int shownPicture(const QImage &shot, const QRect &viewer, const QList<QImage> &pictures);
    // The viewer's part of a window: below the header, left of the panel; all of it in full screen.
    QRect viewerArea(const QRect &window, bool fullScreen = false) const;
    // Where a picture of size fitted and centred in the viewer area lies.
    static QRect fittedPicture(const QRect &viewer, const QSize &picture);
    // Whether the only window of the program shows the picture where its viewer area is.
    bool pictureInViewer(const QSize &picture, const QString &step);

    LvProgramRun m_run;
    XServer &m_x = m_run.x();
    QString m_pictureA;
    QString m_pictureB;
};

void TestEndToEnd::initTestCase()
{
    if (!LvProgramRun::missingTools().isEmpty())
        QSKIP(qPrintable(LvProgramRun::missingTools()));
    const QString data = LvTest::testDataDir();
    if (data.isEmpty())
        QSKIP("third-party test pictures are not on this machine");
    m_pictureA = data + "/jpeg/pillow/xmp_test.jpg";
    m_pictureB = data + "/jpeg/jpeg-decoder/rgb.jpg";
    QVERIFY(m_run.startDisplay(LvProgramRun::windowManagerAsked()));
}

void TestEndToEnd::cleanup()
{
    m_run.stop();
}

bool TestEndToEnd::startFirst(const QStringList &arguments, const QVariantMap &viewerSettings,
                              const QString &workingDirectory)
{
    const LvTestEnvironment &env = m_run.newEnvironment();
    if (!viewerSettings.isEmpty()) {
        QDir().mkpath(env.appDataPath());
        QSettings settings(env.appDataPath() + "zephrola.ini", QSettings::IniFormat);
        for (auto it = viewerSettings.begin(); it != viewerSettings.end(); ++it)
            settings.setValue(it.key(), it.value());
    }
    if (!m_run.start(arguments, workingDirectory))
        return false;
    const bool started = m_run.waitForInit();
    // Give the pages and the picture time to draw.
    QTest::qWait(2500);
    if (started)
        return true;
    m_x.screenshot("e2e-failed-start.png");
    qWarning().noquote() << "program did not start; its output:" << m_run.process()->readAll() << "log:" << log();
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
    second.setProcessEnvironment(m_run.processEnvironment());
    second.start(LvTest::programDir() + "/lumivue", {m_pictureB});
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QByteArray output;
    QTRY_VERIFY_WITH_TIMEOUT(
        (output += m_run.process()->readAll()).contains("processArgument strArgument: " + m_pictureB.toUtf8()), 10000);
    // A loaded machine may take a while to draw the new picture.
    QImage switched;
    QTRY_VERIFY2_WITH_TIMEOUT(viewerDifference(first, switched = m_x.screenshot("e2e-2-handed-over.png")) > 8,
                              "the first window did not switch pictures", 10000);

    // Focus the window, then type into whatever has the focus, as a user would.
    QVERIFY(m_run.focusMainWindow());
    QVERIFY(m_x.xdotool({"key", "--clearmodifiers", "ctrl+q"}));
    QVERIFY(m_run.process()->waitForFinished(15000));
    QCOMPARE(m_run.process()->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_run.process()->exitCode(), 0);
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
    m_run.process()->terminate();
    QVERIFY(m_run.process()->waitForFinished(15000));
    QCOMPARE(m_run.process()->exitCode(), 0);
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
    // Named as from a shell in that folder.
    QVERIFY(startFirst({"a-red.png"}, {}, folder.path()));
    const auto centre = [](const QImage &shot) {
        return QColor(shot.pixel(shot.width() * 3 / 10, shot.height() * 4 / 10));
    };
    const auto isRed = [&centre](const QImage &shot) { return centre(shot).red() > 180 && centre(shot).green() < 80; };
    const auto isGreen = [&centre](const QImage &shot) {
        return centre(shot).green() > 160 && centre(shot).red() < 80;
    };
    QVERIFY(isRed(m_run.screenshotWhen(isRed, 20000, "e2e-4-folder.png")));

    QVERIFY(m_run.focusMainWindow());
    QVERIFY(m_x.xdotool({"key", "Right"}));
    QVERIFY2(isGreen(m_run.screenshotWhen(isGreen, 20000, "e2e-5-stepped.png")), "Right did not show the next picture");
    QVERIFY(m_x.xdotool({"key", "Left"}));
    QVERIFY(isRed(m_run.screenshotWhen(isRed)));
    m_run.process()->terminate();
    QVERIFY(m_run.process()->waitForFinished(15000));
}

// Files that once crashed, hung or exhausted viewers, beside two plain
// pictures: listing the folder and stepping through all of it keeps the
// program up and answering.
void TestEndToEnd::hostileFolderListsAndSteps()
{
    QTemporaryDir folder;
    QImage red(800, 600, QImage::Format_RGB32);
    red.fill(QColor(220, 30, 30));
    QVERIFY(red.save(folder.filePath("a-red.png")));
    QImage blue(800, 600, QImage::Format_RGB32);
    blue.fill(QColor(30, 40, 220));
    QVERIFY(blue.save(folder.filePath("z-blue.png")));
    QVERIFY(LvTest::writeFile(folder.filePath("crafted.bmp"), LvHostile::runLengthBmp(8, 8421505)));
    QVERIFY(LvTest::writeFile(folder.filePath("wide.tif"), LvHostile::wideTiff(50000000, 1)));
    QVERIFY(LvTest::writeFile(folder.filePath("huge.png"), LvHostile::claimedPng(60000, 60000)));
    QVERIFY(LvTest::writeFile(folder.filePath("empty.jpg"), QByteArray()));
    const QByteArray jpeg = LvTest::readFile(m_pictureB);
    QVERIFY(LvTest::writeFile(folder.filePath("truncated.jpg"), jpeg.left(jpeg.size() / 2)));
    QCOMPARE(::mkfifo(QFile::encodeName(folder.filePath("fifo.jpg")).constData(), 0600), 0);
    QVERIFY(QFile::link("/dev/zero", folder.filePath("zero.png")));

    QVERIFY(startFirst({folder.filePath("a-red.png")}));
    const auto centre = [](const QImage &shot) {
        return QColor(shot.pixel(shot.width() * 3 / 10, shot.height() * 4 / 10));
    };
    const auto isRed = [](const QColor &c) { return c.red() > 180 && c.green() < 80 && c.blue() < 80; };
    const auto isBlue = [](const QColor &c) { return c.blue() > 180 && c.red() < 80 && c.green() < 80; };
    const auto showsRed = [&](const QImage &shot) { return isRed(centre(shot)); };
    QVERIFY(showsRed(m_run.screenshotWhen(showsRed, 20000, "e2e-hostile-1-start.png")));
    // The listing reports on the program's diagnostic output.
    QByteArray output;
    const QByteArray listed = "listed \"" + QFile::encodeName(folder.path()) + "\"";
    QTRY_VERIFY_WITH_TIMEOUT((output += m_run.process()->readAll()).contains(listed)
                                 || m_run.process()->state() == QProcess::NotRunning,
                             60000);
    QVERIFY2(m_run.process()->state() == QProcess::Running, output.right(4000).constData());

    QVERIFY(m_run.focusMainWindow());
    // The header's middle shows the shown entry's name: a new one there means
    // the program went on, the first one again that it came round.
    const QRect window = mainWindow();
    QVERIFY(!window.isEmpty());
    const QRect title(window.left() + window.width() / 4, window.top(), window.width() / 2,
                      int(45 * m_run.heightRatio()));
    const QRect viewer = viewerArea(window);
    const auto running = [this] { return m_run.process()->state() == QProcess::Running; };
    // Every entry once, then round to the first picture again.
    bool sawBlue = false;
    int steps = 0;
    QImage shot = m_x.screenshot();
    const QImage firstTitle = shot.copy(title);
    for (bool backToRed = false; !backToRed && steps < 12; ++steps) {
        const QImage before = shot.copy(title);
        QVERIFY(m_x.xdotool({"key", "Right"}));
        shot = m_run.screenshotWhen([&](const QImage &now) { return now.copy(title) != before || !running(); });
        QVERIFY2(running(), "the program ended while stepping");
        QVERIFY2(shot.copy(title) != before, qPrintable(QString("step %1 showed no other entry").arg(steps)));
        const QString keepAs = "e2e-hostile-2-step-" + QString::number(steps) + ".png";
        backToRed = shot.copy(title) == firstTitle;
        if (backToRed) {
            shot = m_run.screenshotWhen(showsRed, 20000, keepAs);
            QVERIFY2(showsRed(shot), "the first picture's name came back without the picture");
            continue;
        }
        // Drawn once the viewer stays the same over two more screenshots, or shows the blue picture.
        QImage last = shot;
        int unchanged = 0;
        shot = m_run.screenshotWhen(
            [&](const QImage &now) {
                unchanged = now.copy(viewer) == last.copy(viewer) ? unchanged + 1 : 0;
                last = now;
                return unchanged >= 2 || isBlue(centre(now));
            },
            20000, keepAs);
        QVERIFY2(running(), "the program ended while stepping");
        sawBlue = sawBlue || isBlue(centre(shot));
    }
    QVERIFY2(sawBlue, "stepping never reached the last plain picture");
    // Eight entries: a FIFO is no file, so it is neither listed nor opened.
    QCOMPARE(steps, 8);
    // Still answering: the window takes the quit key.
    QVERIFY(m_x.xdotool({"key", "--clearmodifiers", "ctrl+q"}));
    QVERIFY(m_run.process()->waitForFinished(15000));
    QCOMPARE(m_run.process()->exitStatus(), QProcess::NormalExit);
}

int TestEndToEnd::shownPicture(const QImage &shot, const QRect &viewer, const QList<QImage> &pictures)
{
    // The picture is what differs from the background around it.
    const QRgb background = shot.pixel(viewer.left() + 2, viewer.bottom() - 2);
    const auto differs = [background](QRgb pixel) {
        return qAbs(qRed(pixel) - qRed(background)) + qAbs(qGreen(pixel) - qGreen(background))
            + qAbs(qBlue(pixel) - qBlue(background))
            > 60;
    };
    QRect picture;
    for (int y = viewer.top(); y <= viewer.bottom(); y += 2) {
        for (int x = viewer.left(); x <= viewer.right(); x += 2) {
            if (differs(shot.pixel(x, y)))
                picture |= QRect(x, y, 1, 1);
        }
    }
    if (picture.width() < 16 || picture.height() < 16)
        return -1;
    const QSize signature(16, 12);
    const QImage seen = shot.copy(picture).scaled(signature, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    int best = -1;
    // The shown picture comes out about 1 apart, the others 40 and more.
    double bestDistance = 15;
    for (int i = 0; i < pictures.size(); ++i) {
        const QImage known = pictures.at(i).scaled(signature, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        double sum = 0;
        for (int y = 0; y < signature.height(); ++y) {
            for (int x = 0; x < signature.width(); ++x) {
                const QRgb a = seen.pixel(x, y);
                const QRgb b = known.pixel(x, y);
                sum += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
            }
        }
        const double distance = sum / (3.0 * signature.width() * signature.height());
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

void TestEndToEnd::deleteQuestionNoKeepsYesDeletes()
{
    // Copies of three different pictures; the middle one is opened and deleted.
    QTemporaryDir folder;
    const QStringList sources{"jpeg/pillow/flower.jpg", "jpeg/pillow/flower2.jpg", "jpeg/jpeg-decoder/rgb.jpg"};
    QStringList files;
    QList<QImage> pictures;
    for (int i = 0; i < sources.size(); ++i) {
        files << folder.filePath(QString("%1.jpg").arg(QChar('a' + i)));
        QVERIFY(QFile::copy(LvTest::testDataDir() + "/" + sources.at(i), files.last()));
        pictures << QImage(files.last());
        QVERIFY(!pictures.last().isNull());
    }
    QVERIFY(startFirst({files.at(1)}));
    const QRect window = mainWindow();
    QVERIFY(window.isValid());
    const QRect area = m_run.viewerArea(window);
    const QRect viewer = area.adjusted(4, 4, -4, -4);
    const QRect panel(area.right() + 1, area.top(), window.right() - area.right(), area.height());
    // Somewhere on the panel away from the tools and tiles, so that nothing hovered covers the viewer.
    const QPoint restingPlace(panel.center().x(), panel.bottom() - 10);
    const auto rest = [&] {
        return m_x.xdotool(
            {"mousemove", "--sync", QString::number(restingPlace.x()), QString::number(restingPlace.y())});
    };
    QVERIFY(rest());

    // Ready when the folder has been listed to its end (the thumbnail cache is
    // written then) and the grid marks the shown picture.
    const QDir thumbList(m_run.environment()->appDataPath() + "thumb_list");
    QTRY_VERIFY_WITH_TIMEOUT(!thumbList.entryList({"*.list"}, QDir::Files).isEmpty(), 20000);
    // The frame of the marked tile, #4C8BF5.
    const auto isMarkBlue = [](QRgb pixel) {
        const QColor colour(pixel);
        return qAbs(colour.hue() - 218) < 6 && colour.saturation() > 140 && colour.value() > 200;
    };
    const auto marked = [&](const QImage &shot) {
        int blue = 0;
        for (int y = panel.top(); y <= panel.bottom(); ++y)
            for (int x = panel.left(); x <= panel.right(); ++x)
                blue += isMarkBlue(shot.pixel(x, y)) ? 1 : 0;
        return blue > 40;
    };
    QTRY_VERIFY_WITH_TIMEOUT(marked(m_x.screenshot()), 10000);
    const QImage before = m_x.screenshot("e2e-6-before-delete.png");
    QCOMPARE(shownPicture(before, viewer, pictures), 1);

    // Yes and No sit at the bottom right of the box, 100 x 36 design pixels, 110 apart.
    const auto answer = [](const QRect &box, bool yes) {
        const double w = box.width() / 560.0;
        const double h = box.height() / 290.0;
        const int x = box.left() + int(560 * w) - int(230 * w) + (yes ? 0 : int(110 * w)) + int(100 * w) / 2;
        return QPoint(x, box.top() + int(230 * h) + int(36 * h) / 2);
    };
    QVERIFY(m_x.click(deleteButton(window)));
    QRect box;
    QTRY_VERIFY2_WITH_TIMEOUT(!(box = questionBox()).isNull(), "the delete button asked nothing", 10000);
    m_x.screenshot("e2e-7-delete-question.png");
    QVERIFY(m_x.click(answer(box, false)));
    QVERIFY(rest());
    QTRY_VERIFY_WITH_TIMEOUT(questionBox().isNull(), 10000);
    // Nothing is to happen; give it the time it would take.
    QTest::qWait(500);
    const QImage kept = m_x.screenshot("e2e-8-answered-no.png");
    QVERIFY(QFileInfo::exists(files.at(1)));
    QCOMPARE(shownPicture(kept, viewer, pictures), 1);
    QVERIFY2(viewerDifference(before, kept) < 2, "the viewer changed after No");

    QVERIFY(m_x.click(deleteButton(window)));
    QTRY_VERIFY2_WITH_TIMEOUT(!(box = questionBox()).isNull(), "the delete button asked nothing the second time",
                              10000);
    QVERIFY(m_x.click(answer(box, true)));
    QVERIFY(rest());
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(files.at(1)), 10000);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList({"a.jpg", "c.jpg"}));
    QTRY_COMPARE_WITH_TIMEOUT(shownPicture(m_x.screenshot(), viewer, pictures), 2, 10000);
    m_x.screenshot("e2e-9-deleted.png");

    m_run.process()->terminate();
    QVERIFY(m_run.process()->waitForFinished(15000));
}

QRect TestEndToEnd::viewerArea(const QRect &window, bool fullScreen) const
{
    return fullScreen ? window : m_run.viewerArea(window);
}

QRect TestEndToEnd::fittedPicture(const QRect &viewer, const QSize &picture)
{
    double scale = 1.0;
    if (picture.width() > viewer.width() || picture.height() > viewer.height())
        scale =
            double(picture.scaled(viewer.width(), viewer.height() + 1, Qt::KeepAspectRatio).width()) / picture.width();
    const QSizeF size(picture.width() * scale, picture.height() * scale);
    const QPointF topLeft(viewer.x() + (viewer.width() - size.width()) / 2,
                          viewer.y() + (viewer.height() - size.height()) / 2);
    return QRectF(topLeft, size).toRect();
}

bool TestEndToEnd::pictureInViewer(const QSize &picture, const QString &step)
{
    QString why;
    QElapsedTimer timer;
    timer.start();
    // The window manager and the program settle in their own time.
    do {
        const QList<QRect> windows = m_x.windowsOf(m_run.pid());
        const QImage shot = m_x.screenshot().convertToFormat(QImage::Format_RGB32);
        if (windows.size() != 1) {
            why = QString("%1 windows of the program are mapped").arg(windows.size());
        } else {
            const QStringList ids = m_x.windowIdsOf(m_run.pid());
            const QRect viewer = viewerArea(windows.first(), !ids.isEmpty() && m_x.isFullScreen(ids.first()));
            const QRect expected = fittedPicture(viewer, picture);
            const QRect seen = LvProgramRun::pictureOn(shot, viewer);
            const QPoint corner = seen.topLeft() - expected.topLeft();
            const QPoint size(seen.width() - expected.width(), seen.height() - expected.height());
            if (qAbs(corner.x()) <= 2 && qAbs(corner.y()) <= 2 && qAbs(size.x()) <= 2 && qAbs(size.y()) <= 2) {
                m_x.screenshot("e2e-" + step + ".png");
                return true;
            }
            why = QString("window %1,%2 %3x%4: picture expected at %5,%6 %7x%8, seen at %9,%10 %11x%12")
                      .arg(windows.first().x())
                      .arg(windows.first().y())
                      .arg(windows.first().width())
                      .arg(windows.first().height())
                      .arg(expected.x())
                      .arg(expected.y())
                      .arg(expected.width())
                      .arg(expected.height())
                      .arg(seen.x())
                      .arg(seen.y())
                      .arg(seen.width())
                      .arg(seen.height());
        }
        QTest::qWait(200);
    } while (timer.elapsed() < 10000);
    m_x.screenshot("e2e-" + step + "-failed.png");
    qWarning().noquote() << step << ":" << why;
    return false;
}

// The viewer is part of the program's one window wherever the window manager
// or the program's own controls put that window.
void TestEndToEnd::viewerFollowsTheWindowManager()
{
    if (!m_x.hasWindowManager())
        QSKIP("runs under a window manager (LUMIVUE_E2E_WINDOW_MANAGER=openbox)");
    QTemporaryDir folder;
    const QString file = folder.filePath("bright.jpg");
    const QSize size(3000, 2000);
    QImage bright(size, QImage::Format_RGB32);
    QPainter painter(&bright);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(250, 200, 40));
    gradient.setColorAt(1, QColor(40, 200, 250));
    painter.fillRect(bright.rect(), gradient);
    painter.end();
    QVERIFY(bright.save(file, "JPG", 90));
    QVERIFY(startFirst({file}));
    QVERIFY(pictureInViewer(size, "wm-1-maximised"));

    const QStringList ids = m_x.windowIdsOf(m_run.pid());
    QCOMPARE(ids.size(), 1);
    const QString id = ids.first();
    QVERIFY(m_x.wmctrl({"-i", "-r", id, "-b", "remove,maximized_vert,maximized_horz"}));
    QVERIFY(m_x.xdotool({"windowsize", "--sync", id, "1400", "880"}));
    QVERIFY(m_x.xdotool({"windowmove", "--sync", id, "120", "70"}));
    QVERIFY(pictureInViewer(size, "wm-2-moved-and-resized"));
    QVERIFY(m_x.xdotool({"windowmove", "--sync", id, "40", "100"}));
    QVERIFY(pictureInViewer(size, "wm-3-moved-again"));
    QCOMPARE(m_x.windowsOf(m_run.pid()).first().topLeft(), QPoint(40, 100));

    QVERIFY(m_x.wmctrl({"-i", "-r", id, "-b", "add,maximized_vert,maximized_horz"}));
    QTRY_COMPARE_WITH_TIMEOUT(m_x.windowsOf(m_run.pid()).value(0).size(), m_x.size(), 10000);
    QVERIFY(pictureInViewer(size, "wm-4-maximised-by-the-window-manager"));
    QVERIFY(m_x.wmctrl({"-i", "-r", id, "-b", "remove,maximized_vert,maximized_horz"}));
    QTRY_COMPARE_WITH_TIMEOUT(m_x.windowsOf(m_run.pid()).value(0), QRect(40, 100, 1400, 880), 10000);
    QVERIFY(pictureInViewer(size, "wm-5-restored"));

    QVERIFY(m_x.wmctrl({"-i", "-r", id, "-b", "add,fullscreen"}));
    QTRY_COMPARE_WITH_TIMEOUT(m_x.windowsOf(m_run.pid()).value(0).size(), m_x.size(), 10000);
    QVERIFY(pictureInViewer(size, "wm-6-full-screen-by-the-window-manager"));
    QVERIFY(m_x.wmctrl({"-i", "-r", id, "-b", "remove,fullscreen"}));
    QTRY_COMPARE_WITH_TIMEOUT(m_x.windowsOf(m_run.pid()).value(0), QRect(40, 100, 1400, 880), 10000);
    QVERIFY(pictureInViewer(size, "wm-7-back-from-full-screen"));

    // The program's own full screen: a double click on the picture, Esc to leave.
    const QRect window = m_x.windowsOf(m_run.pid()).value(0);
    const QPoint centre = viewerArea(window).center();
    QVERIFY(m_x.xdotool({"mousemove", "--sync", QString::number(centre.x()), QString::number(centre.y()), "click",
                         "--repeat", "2", "--delay", "80", "1"}));
    QTRY_COMPARE_WITH_TIMEOUT(m_x.windowsOf(m_run.pid()).value(0).size(), m_x.size(), 10000);
    QVERIFY(pictureInViewer(size, "wm-8-double-click-full-screen"));
    QVERIFY(m_x.xdotool({"key", "Escape"}));
    QTRY_COMPARE_WITH_TIMEOUT(m_x.windowsOf(m_run.pid()).value(0), QRect(40, 100, 1400, 880), 10000);
    QVERIFY(pictureInViewer(size, "wm-9-escape-leaves-full-screen"));

    QVERIFY(m_x.xdotool({"windowminimize", "--sync", id}));
    QTRY_VERIFY_WITH_TIMEOUT(m_x.windowsOf(m_run.pid()).isEmpty(), 10000);
    QVERIFY(m_x.wmctrl({"-i", "-a", id}));
    QVERIFY(pictureInViewer(size, "wm-10-unminimised"));

    m_run.process()->terminate();
    QVERIFY(m_run.process()->waitForFinished(15000));
}

// A fitted photo's flat, noisy area looks like a box filter's reduction, not
// like picked pixels, unless the user turned smoothing off.
void TestEndToEnd::fittedPhotoIsSmooth_data()
{
    QTest::addColumn<int>("antialiasing");
    QTest::addColumn<bool>("smooth");
    QTest::newRow("default") << -1 << true;
    QTest::newRow("never") << 2 << false;
}

void TestEndToEnd::fittedPhotoIsSmooth()
{
    QFETCH(int, antialiasing);
    QFETCH(bool, smooth);
    QTemporaryDir folder;
    const QString file = folder.filePath("noise.png");
    const QImage noise = LvTest::noiseField(QSize(4000, 3000));
    QVERIFY(noise.save(file, "PNG", 100));
    QVariantMap settings;
    if (antialiasing >= 0)
        settings.insert("Effect/Antialiasing", antialiasing);
    QVERIFY(startFirst({file}, settings));
    QVERIFY(pictureInViewer(noise.size(), QString("smooth-%1").arg(QTest::currentDataTag())));
    const QRect expected = fittedPicture(viewerArea(mainWindow()), noise.size());
    const QImage shot = m_x.screenshot().convertToFormat(QImage::Format_RGB32);

    const QRect inside = expected.adjusted(20, 20, -20, -20).translated(-expected.topLeft());
    const QImage seen = shot.copy(expected);
    const QImage boxed = LvTest::boxReduced(noise, expected.size());
    const QImage picked = noise.scaled(expected.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const double shown = LvTest::neighbourDifference(seen, inside);
    const double box = LvTest::neighbourDifference(boxed, inside);
    const double nearest = LvTest::neighbourDifference(picked, inside);
    const QString figures = QString("shown %1, box filter %2, nearest pixel %3").arg(shown).arg(box).arg(nearest);
    qInfo().noquote() << figures;
    if (smooth)
        QVERIFY2(qAbs(shown - box) <= 0.25 * box, qPrintable(figures));
    else
        QVERIFY2(qAbs(shown - nearest) <= 0.1 * nearest, qPrintable(figures));
    m_run.process()->terminate();
    QVERIFY(m_run.process()->waitForFinished(15000));
}

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "test_e2e.moc"
