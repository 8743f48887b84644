/*
 * Drives a real MainWindow, resized to 1000x700 and exposed before every test, as well as
 * standalone FloatFrame and CBackFrame widgets. initTestCase creates one environment for pictures
 * and the CKSAppSetting instance from which the arrow frames take their skin; both are kept for
 * the whole run. init builds a new window for each test and cleanup destroys it. Pictures are made
 * on demand with makePicture, drops arrive as synthetic drag-enter and drop events carrying file
 * URLs, and results are read back through window getters, signal spies and the Config singleton.
 */
#include <QLabel>
#include <QMimeData>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "lvtestfixture.h"
#include "shell/cksappsetting.h"
#include "viewer/cbackframe.h"
#include "viewer/config.h"
#include "viewer/floatframe.h"
#include "viewer/mainwindow.h"
#include "viewer/picmanager.h"

// The viewer window: side arrows, drops, wheel zoom, full screen and slide show.
class TestViewerWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void framesFollowTheWindow();
    void sideArrowClickRule_data();
    void sideArrowClickRule();
    void sideArrowsAppearAndHide();
    void rightArrowAsksForNext();
    void dropRules();
    void wheelZoomFactors_data();
    void wheelZoomFactors();
    void doubleClickTogglesFullScreen();
    void slideShowNeedsAFile();
    void backFrameOutlinesDesktop();
    void boundKeysRunActions();

private:
    // Pictures default to 60x40.
    QString makePicture(const QString &name, int width = 60, int height = 40);
    void drop(const QStringList &paths);

    std::unique_ptr<LvTestEnvironment> m_env;
    std::unique_ptr<MainWindow> m_window;
};

void TestViewerWindow::initTestCase()
{
    m_env = std::make_unique<LvTestEnvironment>();
    // The skin with the arrow pictures lives in the program folder.
    CKSAppSetting::createInstance(LvTest::programDir());
}

void TestViewerWindow::init()
{
    m_window = std::make_unique<MainWindow>();
    m_window->resize(1000, 700);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestViewerWindow::cleanup()
{
    m_window.reset();
}

QString TestViewerWindow::makePicture(const QString &name, int width, int height)
{
    const QString path = m_env->path(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // A picture is made only once for each name, so a later call with the same name gets the
    // existing file and its first size.
    if (!QFile::exists(path))
        LvTest::makeImage(width, height, QImage::Format_RGB32).save(path);
    return path;
}

void TestViewerWindow::framesFollowTheWindow()
{
    // In a 1000x700 window each side frame is 90 wide and spans y 100 to 640; the right frame
    // starts at 1000 - 90 = 910.
    QCOMPARE(m_window->getLeftFrame()->geometry(), QRect(0, 100, 90, 540));
    QCOMPARE(m_window->getRightFrame()->geometry(), QRect(910, 100, 90, 540));
    QCOMPARE(m_window->getPicManager()->size(), QSize(1000, 700));
    QVERIFY(!m_window->getLeftFrame()->isFrameEnabled());
    // Before a file is open the frame is disabled; rightArrowAsksForNext shows that opening a file
    // enables it.
    QCOMPARE(m_window->getLeftFrame()->getHideInterval(), 400);
    QCOMPARE(m_window->getLeftFrame()->getWidgets().size(), 1);
    // The frame's single widget is a QLabel whose arrow pixmap comes from the skin.
    QVERIFY(!qobject_cast<QLabel *>(m_window->getLeftFrame()->getWidgets().first())->pixmap(Qt::ReturnByValue).isNull());
}

void TestViewerWindow::sideArrowClickRule_data()
{
    QTest::addColumn<int>("holdMsec");
    QTest::addColumn<QPoint>("moved");
    QTest::addColumn<bool>("clicked");
    // Movement is measured as |dx| + |dy|: 20 + 9 = 29 still counts as a click, 20 + 10 = 30 does
    // not, and holding the button 1600 ms also cancels the click.
    QTest::newRow("short click") << 0 << QPoint(0, 0) << true;
    QTest::newRow("29 px away") << 0 << QPoint(20, 9) << true;
    QTest::newRow("30 px away") << 0 << QPoint(20, 10) << false;
    QTest::newRow("held 1.6 s") << 1600 << QPoint(0, 0) << false;
}

void TestViewerWindow::sideArrowClickRule()
{
    QFETCH(int, holdMsec);
    QFETCH(QPoint, moved);
    QFETCH(bool, clicked);
    FloatFrame frame;
    frame.resize(90, 300);
    QSignalSpy clicks(&frame, &FloatFrame::mouseClicked);
    const QPoint at(40, 100);
    QTest::mousePress(&frame, Qt::LeftButton, Qt::NoModifier, at);
    if (holdMsec > 0)
        QTest::qWait(holdMsec);
    QTest::mouseRelease(&frame, Qt::LeftButton, Qt::NoModifier, at + moved);
    QCOMPARE(clicks.count(), clicked ? 1 : 0);
}

void TestViewerWindow::sideArrowsAppearAndHide()
{
    FloatFrame frame;
    frame.setExpireInterval(50);
    frame.setHideInterval(50);
    QLabel *label = new QLabel(&frame);
    frame.addWidget(label);
    // Adding the same label twice and adding null both leave one widget.
    frame.addWidget(label);
    frame.addWidget(nullptr);
    QCOMPARE(frame.getWidgets().size(), 1);
    frame.show();
    QVERIFY(label->isHidden());
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&frame, &enter);
    // Enter only starts the show timer; the label appears when the timer fires, and the background
    // is filled while the label is shown.
    QVERIFY(frame.isShowTimerActive());
    QTRY_VERIFY(label->isVisible());
    QVERIFY(frame.autoFillBackground());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&frame, &leave);
    QTRY_VERIFY(label->isHidden());
    QVERIFY(!frame.autoFillBackground());
    // A disabled frame ignores the mouse.
    frame.set_enabled(false);
    QApplication::sendEvent(&frame, &enter);
    QVERIFY(!frame.isShowTimerActive());
    // cancelWidget removes the label from the frame's list.
    frame.cancelWidget(label);
    QVERIFY(frame.getWidgets().isEmpty());
}

void TestViewerWindow::rightArrowAsksForNext()
{
    QSignalSpy pressed(m_window.get(), &MainWindow::browserBtnPressed);
    m_window->getPicManager()->openFile(makePicture("pics/one.png"), -1);
    // Opening a file enables the arrows.
    QVERIFY(m_window->getRightFrame()->isFrameEnabled());
    FloatFrame *right = m_window->getRightFrame();
    QTest::mouseClick(right, Qt::LeftButton, Qt::NoModifier, QPoint(45, 200));
    QCOMPARE(pressed.count(), 1);
    // The right arrow emits browserBtnPressed(1) and the left arrow emits 0.
    QCOMPARE(pressed.last().at(0).toInt(), 1);
    QTest::mouseClick(m_window->getLeftFrame(), Qt::LeftButton, Qt::NoModifier, QPoint(45, 200));
    QCOMPARE(pressed.last().at(0).toInt(), 0);
}

void TestViewerWindow::drop(const QStringList &paths)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    const QPoint at(500, 350);
    // The drag-enter goes first, as in a real drag, and the drop must be accepted even when it
    // carries nothing usable.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &enter);
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &dropped);
    QVERIFY(dropped.isAccepted());
}

void TestViewerWindow::dropRules()
{
    const QString text = m_env->path("drop/notes.txt");
    QDir().mkpath(m_env->path("drop/folder"));
    QVERIFY(LvTest::writeFile(text, "text"));
    QVERIFY(LvTest::writeFile(m_env->path("drop/doc.zmd"), "zmd"));
    const QString picture = makePicture("drop/photo.jpg");
    QSignalSpy dropName(m_window.get(), &MainWindow::setDropImageName);
    QSignalSpy current(m_window.get(), &MainWindow::setCurBrowserImageFileName);

    // A folder, a text file and an unknown extension open nothing and emit no drop name.
    drop({m_env->path("drop/folder"), text, m_env->path("drop/doc.zmd")});
    QCOMPARE(dropName.count(), 0);
    QCOMPARE(m_window->getPicManager()->getCurrentPath(), QString());

    // A single picture among other files is opened by itself, not as a list.
    drop({picture, text});
    QCOMPARE(dropName.count(), 1);
    QCOMPARE(dropName.last().at(0).toString(), picture);
    QCOMPARE(current.last().at(0).toString(), picture);
    QCOMPARE(m_window->getPicManager()->getCurrentPath(), picture);
    QVERIFY(!m_window->getPicManager()->isListMode());

    const QString second = makePicture("drop/second.PNG");
    // Two pictures switch to list mode in drop order, and the upper-case .PNG extension is
    // accepted.
    drop({picture, second});
    QVERIFY(m_window->getPicManager()->isListMode());
    QCOMPARE(m_window->getPicManager()->getList(), QStringList({picture, second}));
    // The filter keeps only pictures, dropping both the text file and a name with no extension.
    QCOMPARE(MainWindow::droppableFiles({picture, text, second, m_env->path("drop/nodot")}), QStringList({picture, second}));
}

void TestViewerWindow::wheelZoomFactors_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<double>("scale");
    // One wheel notch of 120 zooms by 1.1, Control by 1.2 and Shift by 1.05; Control with Shift
    // gives the plain 1.1.
    QTest::newRow("none") << int(Qt::NoModifier) << 1.1;
    QTest::newRow("control") << int(Qt::ControlModifier) << 1.2;
    QTest::newRow("shift") << int(Qt::ShiftModifier) << 1.05;
    QTest::newRow("control and shift") << int(Qt::ControlModifier | Qt::ShiftModifier) << 1.1;
}

void TestViewerWindow::wheelZoomFactors()
{
    QFETCH(int, modifiers);
    QFETCH(double, scale);
    PicManager *view = m_window->getPicManager();
    view->openFile(makePicture("pics/wheel.png", 200, 100), -1);
    // A newly opened 200x100 picture starts at scale 1.0 in this view.
    QCOMPARE(view->getScale(), 1.0);
    const QPoint at(500, 350);
    QWheelEvent wheel(QPointF(at), QPointF(view->mapToGlobal(at)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::KeyboardModifiers(modifiers), Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
    // The failure message prints the scale actually reached.
    QVERIFY2(qFuzzyCompare(view->getScale(), scale), qPrintable(QString::number(view->getScale())));
}

void TestViewerWindow::doubleClickTogglesFullScreen()
{
    // The window state changes asynchronously, so both directions are waited for.
    QTest::mouseDClick(m_window->getPicManager(), Qt::LeftButton, Qt::NoModifier, QPoint(500, 350));
    QTRY_VERIFY(m_window->windowState() & Qt::WindowFullScreen);
    m_window->changeFullScreen();
    QTRY_VERIFY(!(m_window->windowState() & Qt::WindowFullScreen));
}

void TestViewerWindow::slideShowNeedsAFile()
{
    QTimer *timer = m_window->getSlideTimer();
    // The slide timer runs 4000 ms by default, four seconds.
    QCOMPARE(timer->interval(), 4000);
    // With no file open, switchSlideShow leaves the timer stopped.
    m_window->switchSlideShow();
    QVERIFY(!timer->isActive());
    m_window->getPicManager()->openFile(makePicture("pics/show.png"), -1);
    m_window->switchSlideShow();
    QVERIFY(timer->isActive());
    // Emptying the view ends the show and disables the arrows.
    m_window->imageChanged(QString());
    QVERIFY(!timer->isActive());
    QVERIFY(!m_window->getRightFrame()->isFrameEnabled());
}

void TestViewerWindow::backFrameOutlinesDesktop()
{
    CBackFrame frame;
    // showForResize spreads the frame over the whole virtual desktop.
    frame.showForResize();
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    QCOMPARE(frame.getRect(), desktop);
    QCOMPARE(frame.geometry(), desktop);
    frame.setRect(QRect(10, 10, 100, 80));
    const QImage shot = frame.grab().toImage();
    // After setRect the rectangle's edge is drawn gray (x 10 lies on its left side) and its inside
    // stays fully transparent.
    QCOMPARE(QColor(shot.pixel(10, 50)), QColor(Qt::gray));
    QCOMPARE(qAlpha(shot.pixel(50, 50)), 0);
}

// The program ships no key bindings; a binding reaches its action, and keys
// that would open or delete stay idle during a slide show.
void TestViewerWindow::boundKeysRunActions()
{
    // The window uses the shared Config singleton; the key table is static and is cleared at the
    // end so that later tests see it empty.
    Config *config = Config::instance();
    Config::keyTable().insert(QStringLiteral("Ctrl+K"), QStringLiteral("KeepImageSize"));
    Config::keyTable().insert(QStringLiteral("Ctrl+O"), QStringLiteral("MainWindow::openFile"));
    const int mode = config->getScaleMode();
    QTest::keyClick(m_window.get(), Qt::Key_K, Qt::ControlModifier);
    // The first press sets KeepImageSize and the second press returns the mode to 0, following the
    // twice rule.
    QTRY_VERIFY_WITH_TIMEOUT(config->getScaleMode() != mode, 5000);
    QTest::keyClick(m_window.get(), Qt::Key_K, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(config->getScaleMode(), 0, 5000);

    m_window->getPicManager()->openFile(makePicture("pics/keys.png"), -1);
    m_window->switchSlideShow();
    QTest::keyClick(m_window.get(), Qt::Key_O, Qt::ControlModifier);
    // The show is still running after Ctrl+O, which is bound to MainWindow::openFile.
    QVERIFY(m_window->getSlideTimer()->isActive());
    Config::keyTable().clear();
}

QTEST_MAIN(TestViewerWindow)
#include "test_viewerwindow.moc"
