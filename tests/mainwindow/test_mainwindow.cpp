/*
 * Exercises CKSMainWindow offscreen. init builds a fresh LvTestEnvironment, the app settings and a
 * shown window for each test, and cleanup tears them down in reverse order. Tests drive the window
 * through its public slots: page show and close, maximize and restore, edge dragging, command-line
 * arguments, folder listing notifications, save and delete. They then observe the results through
 * dialogHost, QSignalSpy on its signals and the photo list model. Modal message boxes are answered
 * by zero-delay timers queued before the blocking call, so the timers run inside the box's own
 * event loop. Slots run in declaration order, and the image plug-in check depends on running
 * first.
 */
#include <QDesktopServices>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSignalSpy>
#include <QtTest>

#include "browsing/clocalfoldermanage.h"
#include "cscreeninfo.h"
#include "lvtestfixture.h"
#include "mainwindow/cksdialoghost.h"
#include "mainwindow/cksmainwindow.h"
#include "mainwindow/cksmsgbox.h"
#include "mainwindow/cobjectlistmodel.h"
#include "mainwindow/cwindowedgeresizer.h"
#include "shell/cksappsetting.h"
#include "shell/kslog.h"
#include "viewer/cbackframe.h"
#include "viewer/cfirstpicture.h"
#include "viewer/mainwindow.h"
#include "viewer/picmanager.h"

// The main window on its own, offscreen: pages, window states, keys, the
// start-up file and deleting the shown picture.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    // First: a later test's pictures load plug-ins of their own.
    void openWindowLoadsNoImagePlugin();
    void samePageTwiceReusesContainer();
    void cachedPageHidesAndComesBack();
    void closeAllPages();
    void maximizeAndRestoreKeepGeometry();
    void edgeDragResizesOnlyWhenNotMaximized();
    void ctrlQClosesAndLogs();
    void shortcutsOffWhileMessageBoxOpen();
    void saveImageFileReportsFailure();
    void deleteLeavesPermissionsAndLinkTargets();
    void startupFileShownOnce();
    void browsePageWaitsForTheFirstPicture();
    void argumentsOpenInTurn();
    void deletingLastPictureEmptiesViewer();
    void deleteQuestionNoKeepsYesRemoves();
    void listingAfterDeleteKeepsItOut();
    void stoppedListingIsNotHeard();
    void editorMissingOpensTheConfiguredWebSite();

private:
    void fillPhotoList(const QStringList &files);

    // Owned per test: created in init and reset in cleanup, supplying the paths returned by path()
    // and root().
    QScopedPointer<LvTestEnvironment> m_env;
    // Owned raw pointer, deleted in cleanup and nulled so that no test sees the previous window.
    CKSMainWindow *m_window = nullptr;
};

// Runs once before any window exists, so the program's plug-in folder is on the search path when
// pages first load.
void TestMainWindow::initTestCase()
{
    // As in the program: its own plug-ins are the first the toolkit finds.
    QCoreApplication::addLibraryPath(LvTest::programDir() + "/plugins");
}

void TestMainWindow::init()
{
    // Registers the compiled qml resource so the window's pages can be loaded from it.
    Q_INIT_RESOURCE(qml);
    m_env.reset(new LvTestEnvironment);
    CKSAppSetting::createInstance(LvTest::programDir());
    m_window = new CKSMainWindow;
    m_window->show();
}

void TestMainWindow::cleanup()
{
    // Teardown mirrors init in reverse: the window goes first, then the log is closed, then the
    // environment is removed.
    delete m_window;
    m_window = nullptr;
    KSLog::close();
    m_env.reset();
}

void TestMainWindow::fillPhotoList(const QStringList &files)
{
    // Row 0 is a placeholder with an empty image_url, and pictures follow from row 1. Two files
    // therefore give a model length of 3.
    CObjectListModel *model = m_window->getPhotoListModel();
    model->clear();
    model->append(QVariantMap{{"image_url", ""}});
    for (const QString &file : files)
        model->append(QVariantMap{{"image_url", file}, {"name", QFileInfo(file).fileName()}});
}

// The pages' icons come through the icon provider and a hidden picture has
// no address: a plain file address in a page makes the toolkit list every
// readable format, which loads every image plug-in with its libraries (HEIF,
// JPEG XL, AVIF ...) before the first frame. Only the program's own may load.
void TestMainWindow::openWindowLoadsNoImagePlugin()
{
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QTRY_VERIFY(m_window->dialogHost()->isOpen(CKSMainWindow::kBrowseCtrl));
    // canonicalPath resolves links, so the folder matches the resolved paths that the process map
    // lists.
    const QByteArray ours = QDir(LvTest::programDir() + "/plugins").canonicalPath().toLocal8Bit();
    QStringList plugins;
    // Each line of the Linux process map names one mapped file. Lines under an imageformats folder
    // outside the program's own are collected by their file name.
    for (const QByteArray &line : LvTest::readFile(QStringLiteral("/proc/self/maps")).split('\n')) {
        if (line.contains("/imageformats/") && !line.contains(ours))
            plugins.append(QString::fromLocal8Bit(line.mid(line.lastIndexOf('/') + 1)));
    }
    // One library is mapped in several segments, so its name appears on several lines.
    plugins.removeDuplicates();
    QVERIFY2(plugins.isEmpty(), qPrintable(plugins.join(' ')));
}

void TestMainWindow::samePageTwiceReusesContainer()
{
    // The first show passes empty data, and no settingPageChanged is expected for it.
    QSignalSpy pageData(m_window, &CKSMainWindow::settingPageChanged);
    m_window->showDialog("KsNoSuchPage.qml", "", false, 10, 20, 300, 200);
    QWidget *first = m_window->dialogHost()->container("KsNoSuchPage.qml");
    QVERIFY(first);
    QCOMPARE(first->geometry(), QRect(10, 20, 300, 200));
    QCOMPARE(pageData.count(), 0);

    // Showing the same page again only moves it. The container and load count stay the same, and
    // the new data is emitted joined after the page name.
    m_window->showDialog("KsNoSuchPage.qml", "a=1", false, 30, 40, 300, 200);
    QCOMPARE(m_window->dialogHost()->container("KsNoSuchPage.qml"), first);
    QCOMPARE(m_window->dialogHost()->loadCount("KsNoSuchPage.qml"), 1);
    QCOMPARE(pageData.count(), 1);
    QCOMPARE(pageData.at(0).at(0).toString(), QString("pageName=KsNoSuchPage.qml&a=1"));

    // A modal page covers the window; its view sits where asked.
    m_window->showDialog("KsModal.qml", "", true, 100, 50, 400, 300);
    // The modal container spans the whole window while the view keeps the requested rectangle, and
    // shortcuts are off while it is open.
    QCOMPARE(m_window->dialogHost()->container("KsModal.qml")->geometry(), QRect(QPoint(0, 0), m_window->size()));
    QCOMPARE(m_window->dialogHost()->view("KsModal.qml")->geometry(), QRect(100, 50, 400, 300));
    QVERIFY(!m_window->areShortcutsEnabled());
    QSignalSpy closed(m_window, &CKSMainWindow::dialogClosed);
    // The map passed to closeDialog is what getMessageboxParam returns afterwards.
    m_window->closeDialog("KsModal.qml", {{"ok", true}});
    QCOMPARE(closed.count(), 1);
    QCOMPARE(m_window->getMessageboxParam().value("ok"), QVariant(true));
    QVERIFY(m_window->areShortcutsEnabled());
}

void TestMainWindow::cachedPageHidesAndComesBack()
{
    // A cached page is hidden on close rather than removed, so reopening reuses the same container
    // at the new position without loading it again.
    m_window->setDialogCached("KsCached.qml", true);
    m_window->showDialog("KsCached.qml", "", false, 0, 0, 100, 100);
    QWidget *container = m_window->dialogHost()->container("KsCached.qml");
    m_window->closeDialog("KsCached.qml");
    QVERIFY(m_window->dialogHost()->isOpen("KsCached.qml"));
    QVERIFY(!container->isVisible());

    m_window->showDialog("KsCached.qml", "", false, 50, 60, 100, 100);
    QCOMPARE(m_window->dialogHost()->container("KsCached.qml"), container);
    QVERIFY(container->isVisible());
    QCOMPARE(container->pos(), QPoint(50, 60));
    QCOMPARE(m_window->dialogHost()->loadCount("KsCached.qml"), 1);

    // Closing a page that is not open is tolerated, and a page that is not cached is gone after
    // closeDialog.
    m_window->closeDialog("KsPlain.qml");
    m_window->showDialog("KsPlain.qml", "", false, 0, 0, 10, 10);
    m_window->closeDialog("KsPlain.qml");
    QVERIFY(!m_window->dialogHost()->isOpen("KsPlain.qml"));
}

void TestMainWindow::closeAllPages()
{
    m_window->showDialog("KsOne.qml", "", false, 0, 0, 10, 10);
    m_window->showDialog("KsTwo.qml", "", true, 0, 0, 10, 10);
    QVERIFY(m_window->dialogHost()->openPages().size() >= 2);
    // An empty name closes every open page, modal ones included, and re-enables shortcuts.
    m_window->closeDialog("");
    QVERIFY(m_window->dialogHost()->openPages().isEmpty());
    QVERIFY(m_window->areShortcutsEnabled());
}

void TestMainWindow::maximizeAndRestoreKeepGeometry()
{
    m_window->showNormal();
    const QSize screen = CScreenInfo::screenSize();
    // On a 1920 by 1080 screen, this places the window at (48, 54) with a size of 1728 by 918,
    // fully on screen.
    m_window->setGeometry(screen.width() / 40, screen.height() / 20, screen.width() * 9 / 10,
                          screen.height() * 17 / 20);
    // Each call to normalWindow toggles between maximized and restored. In round 0 the restore
    // gives the minimum size, so the geometry is put back; round 1 then expects the exact
    // rectangle captured before maximizing.
    for (int round = 0; round < 2; ++round) {
        const QRect before = m_window->geometry();
        m_window->normalWindow();
        QVERIFY(m_window->isBeMaximized());
        // QTRY because the maximized geometry may arrive only after events are processed.
        QTRY_COMPARE(m_window->geometry().topLeft(), QPoint(0, 0));
        m_window->normalWindow();
        QVERIFY(!m_window->isBeMaximized());
        if (round == 0) {
            // The first restore centres the minimum size on the screen.
            QCOMPARE(m_window->size(), m_window->minimumSize());
            m_window->setGeometry(before);
        } else {
            QCOMPARE(m_window->geometry(), before);
        }
        QVERIFY(m_window->geometry().top() >= 0);
    }
}

void TestMainWindow::edgeDragResizesOnlyWhenNotMaximized()
{
    const QSize screen = CScreenInfo::screenSize();
    m_window->setGeometry(screen.width() / 40, screen.height() / 20, screen.width() * 9 / 10,
                          screen.height() * 17 / 20);
    const QRect before = m_window->geometry();
    CBackFrame *outline = m_window->edgeResizer()->outline();
    // Two pixels inside the bottom-right corner, in window coordinates.
    const QPoint corner(before.width() - 2, before.height() - 2);
    // Through the window as the platform delivers it: the page view under the edge gets it.
    const auto mouse = [&](QEvent::Type type, const QPoint &at) {
        if (type == QEvent::MouseButtonPress)
            QTest::mousePress(m_window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        else if (type == QEvent::MouseButtonRelease)
            QTest::mouseRelease(m_window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        else
            QTest::mouseMove(m_window->windowHandle(), at);
    };

    mouse(QEvent::MouseButtonPress, corner);
    QVERIFY(outline->isVisible());
    mouse(QEvent::MouseMove, corner - QPoint(40, 30));
    // While dragging, only the outline follows the mouse. A move of (-40, -30) shrinks the outline
    // by 40 in width and 30 in height, and the window takes that size on release.
    QCOMPARE(outline->getRect(), before.adjusted(0, 0, -40, -30));
    QCOMPARE(m_window->geometry(), before);
    mouse(QEvent::MouseButtonRelease, corner - QPoint(40, 30));
    QVERIFY(!outline->isVisible());
    QCOMPARE(m_window->geometry(), before.adjusted(0, 0, -40, -30));

    m_window->normalWindow();
    QTRY_COMPARE(m_window->geometry().topLeft(), QPoint(0, 0));
    const QRect maximized = m_window->geometry();
    const QPoint maximizedCorner(maximized.width() - 2, maximized.height() - 2);
    // When maximized, a press on the same corner starts no resize and shows no outline, and the
    // geometry stays unchanged.
    mouse(QEvent::MouseButtonPress, maximizedCorner);
    QVERIFY(!outline->isVisible());
    QVERIFY(!m_window->edgeResizer()->isResizing());
    mouse(QEvent::MouseButtonRelease, maximizedCorner);
    QCOMPARE(m_window->geometry(), maximized);
}

void TestMainWindow::ctrlQClosesAndLogs()
{
    // Log entry 1 of quitWindow must be written, and it must come before entry 2.
    QVERIFY(KSLog::open(m_env->path("log.txt")));
    QTest::keyClick(m_window, Qt::Key_Q, Qt::ControlModifier);
    QTRY_VERIFY(!m_window->isVisible());
    const QByteArray log = LvTest::readFile(m_env->path("log.txt"));
    QVERIFY(log.indexOf(">>quitWindow 1\n") >= 0);
    QVERIFY(log.indexOf(">>quitWindow 1\n") < log.indexOf(">>quitWindow 2\n"));
}

void TestMainWindow::shortcutsOffWhileMessageBoxOpen()
{
    int result = -1;
    bool visibleDuringBox = false;
    // Zero-delay timer that runs inside the modal loop started by showMessage. It presses Ctrl+Q
    // while the box is open, records whether the window is still visible, then clicks the first
    // button.
    QTimer::singleShot(0, m_window, [&] {
        QWidget *box = QApplication::activeModalWidget();
        QVERIFY(box);
        QTest::keyClick(m_window, Qt::Key_Q, Qt::ControlModifier);
        visibleDuringBox = m_window->isVisible();
        qobject_cast<CKSMsgBox *>(box)->buttons().first()->click();
    });
    // Blocks until the box closes; clicking the first button gives 0.
    result = m_window->showMessage("Title", "Text");
    QCOMPARE(result, 0);
    QVERIFY(visibleDuringBox);
    QVERIFY(m_window->areShortcutsEnabled());
}

void TestMainWindow::startupFileShownOnce()
{
    const QString first = m_env->path("first.png");
    const QString startup = m_env->path("startup.png");
    QVERIFY(LvTest::makeImage(40, 30).save(first));
    QVERIFY(LvTest::makeImage(30, 40).save(startup));
    fillPhotoList({first, startup});

    QSignalSpy shown(m_window, &CKSMainWindow::setCurBrowserImageFileName);
    // The startup file is shown by the first listing that ends while the browse page is open, and
    // index -1 is expected at that point.
    m_window->setStartupFile(startup, true);
    m_window->setBrowseOpen(true);
    m_window->notifyFolderThreadEnd(m_env->root());
    QCOMPARE(m_window->getCurrentFile(), startup);
    QCOMPARE(m_window->getCurrentImageIndex(), -1);

    // Later listings step to the first picture instead.
    m_window->setBrowseOpen(true);
    m_window->notifyFolderThreadEnd(m_env->root());
    QCOMPARE(m_window->getCurrentFile(), first);
    // Without the browse page open, a listing shows nothing new.
    m_window->notifyFolderThreadEnd(m_env->root());
    QCOMPARE(m_window->getCurrentFile(), first);
    // Exactly two pictures were shown: the startup file, then the first picture; the listing
    // without the page open emitted nothing.
    QCOMPARE(shown.count(), 2);
}

namespace {
// Calls back at the viewer's first paint with something of the picture.
class FirstPictureFrame : public QObject
{
public:
    // Filters the viewer's events from construction and calls painted at most once.
    FirstPictureFrame(PicManager *viewer, std::function<void()> painted)
        : m_viewer(viewer)
        , m_painted(std::move(painted))
    {
        viewer->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        // std::exchange clears m_painted before calling it, so a paint triggered from within the
        // callback cannot call it a second time.
        if (event->type() == QEvent::Paint && m_painted && !m_viewer->isAwaitingFirstPicture())
            std::exchange(m_painted, nullptr)();
        // Returns false so the paint still reaches the viewer.
        return false;
    }

private:
    PicManager *m_viewer;
    std::function<void()> m_painted;
};
} // namespace

// At a start with a picture, the browse panel's page (the longest step after
// the window's own making) is made once the picture is painted, here its
// reduced stand-in, and not while the window waits for the decode.
void TestMainWindow::browsePageWaitsForTheFirstPicture()
{
    const QString path = m_env->path("large.jpg");
    // A large noisy JPEG makes the decode take noticeable time.
    QVERIFY(LvTest::noiseField(QSize(4000, 3000)).save(path, "JPG", 90));
    PicManager *viewer = m_window->browseWidget()->getPicManager();
    int pageAtFirstFrame = -1;
    FirstPictureFrame frame(viewer,
                            [&] { pageAtFirstFrame = m_window->dialogHost()->isOpen(CKSMainWindow::kBrowseCtrl); });
    // Starts the first-picture job with the viewer's display request, then gives the window the
    // same path as argument and startup file.
    CFirstPicture::instance()->start(path, viewer->displayRequest(), true);
    m_window->processArgument({path});
    m_window->setStartupFile(path, true);
    QVERIFY(!m_window->dialogHost()->isOpen(CKSMainWindow::kBrowseCtrl));
    QTRY_VERIFY(m_window->dialogHost()->isOpen(CKSMainWindow::kBrowseCtrl));
    // 0 means the browse page was not yet open when the first painted frame arrived.
    QCOMPARE(pageAtFirstFrame, 0);
    QVERIFY(viewer->isShowingStandIn() || viewer->hasPicture());
    // Discards the singleton's job so that it does not carry into later tests.
    CFirstPicture::instance()->discard();
}

void TestMainWindow::argumentsOpenInTurn()
{
    const QString one = m_env->path("One.PNG");
    const QString two = m_env->path("Two Words.png");
    QVERIFY(LvTest::makeImage(20, 20).save(one, "PNG"));
    QVERIFY(LvTest::makeImage(20, 20).save(two));
    QSignalSpy shown(m_window, &CKSMainWindow::setCurBrowserImageFileName);
    // The "disable_splash" token and the text file are not shown. The two images are shown in
    // order, and the last one stays current.
    m_window->processArgument({"disable_splash", one, m_env->path("notes.txt"), two});
    QCOMPARE(shown.count(), 2);
    // Case-sensitive file names are kept as given.
    QCOMPARE(shown.at(0).at(0).toString(), one);
    QCOMPARE(m_window->getCurrentFile(), two);
    QCOMPARE(m_window->getCurrentImageIndex(), -1);
}

void TestMainWindow::deletingLastPictureEmptiesViewer()
{
    const QString only = m_env->path("only.png");
    QVERIFY(LvTest::makeImage(20, 20).save(only));
    fillPhotoList({only});
    m_window->doBrowseImage(only, 1);
    QSignalSpy shown(m_window, &CKSMainWindow::setCurBrowserImageFileName);
    // Deleting a file that does not exist returns false and leaves the list untouched.
    QVERIFY(!m_window->deleteImageFile(m_env->path("missing.png"), 1));
    QVERIFY(m_window->deleteImageFile(only, 1));
    QVERIFY(!QFileInfo::exists(only));
    QCOMPARE(m_window->getCurrentImageIndex(), -1);
    // After the only picture is removed, the placeholder row alone is left and the viewer is told
    // an empty file name.
    QCOMPARE(m_window->getPhotoListModel()->length(), 1);
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown.last().at(0).toString(), QString());
}

void TestMainWindow::deleteQuestionNoKeepsYesRemoves()
{
    const QString file = m_env->path("keep me.png");
    QVERIFY(LvTest::makeImage(20, 20).save(file));
    fillPhotoList({file});
    m_window->showDialog(CKSMainWindow::kBrowseCtrl, "", false, 0, 0, 360, 800);
    QQuickWidget *view = m_window->dialogHost()->view(CKSMainWindow::kBrowseCtrl);
    QTRY_VERIFY(view->rootObject());
    m_window->doBrowseImage(file, 1);
    QCOMPARE(view->rootObject()->property("curImgFileUrl").toString(), file);

    // The browse control asks through the message box; answer it as the user would.
    const auto answerWith = [](const QString &label) {
        QTimer::singleShot(0, [label] {
            auto *box = qobject_cast<CKSMsgBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            for (QPushButton *button : box->buttons())
                if (button->text() == label)
                    button->click();
        });
    };
    answerWith("No");
    QVERIFY(QMetaObject::invokeMethod(view->rootObject(), "askDelete"));
    QVERIFY(QFileInfo::exists(file));
    answerWith("Yes");
    QVERIFY(QMetaObject::invokeMethod(view->rootObject(), "askDelete"));
    QVERIFY(!QFileInfo::exists(file));
}

// A listing still running when a picture is deleted keeps sending its own
// copy of the folder, deleted picture included; it must neither come back
// nor shift its neighbours' thumbnails.
void TestMainWindow::listingAfterDeleteKeepsItOut()
{
    const QString folder = m_env->path("deleting");
    QVERIFY(QDir().mkpath(folder));
    const QStringList names = {"a.png", "b.png", "c.png", "d.png"};
    for (const QString &name : names)
        QVERIFY(LvTest::makeImage(16, 16).save(folder + "/" + name));
    // A full listing; four pictures plus the placeholder give a model length of 5. The wait allows
    // up to 20 seconds.
    m_window->notifyFolderChanged(folder, true, QString());
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isListing(folder), 20000);
    CObjectListModel *model = m_window->getPhotoListModel();
    QCOMPARE(model->length(), 5);

    int dropIndex = -1;
    // Captured before the delete, so this array still contains b.png.
    QJsonArray stale = CLocalFolderManage::listItems(folder, QString(), QString(), &dropIndex);
    m_window->doBrowseImage(folder + "/b.png", 2);
    QVERIFY(m_window->deleteImageFile(folder + "/b.png", 2));
    QCOMPARE(model->length(), 4);

    const auto namesInModel = [model] {
        QStringList shown;
        for (int row = 1; row < model->length(); ++row)
            shown << model->get(row, "name").toString();
        return shown;
    };
    const QStringList expected = {"a.png", "c.png", "d.png"};
    QJsonObject c = stale.at(2).toObject();
    // Gives the stale entry at index 2 a size of 16 by 16. After the update, model row 2 must
    // report it as "16*16", in the form width*height.
    c["w"] = 16;
    c["h"] = 16;
    stale[2] = c;
    m_window->notifyUpgradePhotoListModel(folder, stale, 2, 3);
    QTRY_VERIFY(!m_window->isListing(folder));
    QCOMPARE(namesInModel(), expected);
    QCOMPARE(model->get(2, "image_pixel_size").toString(), QString("16*16"));

    // An update of the deleted picture itself changes nothing.
    m_window->notifyUpgradePhotoListModel(folder, stale, 1, 4);
    QTRY_VERIFY(!m_window->isListing(folder));
    QCOMPARE(namesInModel(), expected);
    // Nor does a full refill of the listing's array.
    m_window->notifyUpgradePhotoListModel(folder, stale, -1, 4);
    QCOMPARE(namesInModel(), expected);
    QCOMPARE(model->get(2, "image_pixel_size").toString(), QString("16*16"));

    // A new listing of the folder starts from what is on disk.
    m_window->notifyFolderChanged(folder, true, QString());
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isListing(folder), 20000);
    QCOMPARE(namesInModel(), expected);
}

// Updates a replaced listing queued before it was stopped still arrive; they
// must not fill the grid with the old listing's files.
void TestMainWindow::stoppedListingIsNotHeard()
{
    const QString folder = m_env->path("relisted");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(LvTest::makeImage(16, 16).save(folder + "/only.png"));
    m_window->notifyFolderChanged(folder, true, QString());
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isListing(folder), 20000);
    CObjectListModel *model = m_window->getPhotoListModel();
    QCOMPARE(model->length(), 2);

    // A listing object that the window never started, used only to emit its signals. Queued
    // connections deliver them the same way they would arrive from a worker thread.
    CLocalFolderManage stale(folder, QString(), QString(), m_env->root());
    connect(&stale, &CLocalFolderManage::notifyUpgradePhotoListModel, m_window,
            &CKSMainWindow::notifyUpgradePhotoListModel, Qt::QueuedConnection);
    connect(&stale, &CLocalFolderManage::notifyFolderThreadEnd, m_window, &CKSMainWindow::notifyFolderThreadEnd,
            Qt::QueuedConnection);
    QJsonArray old;
    for (const QString &name : QStringList{"gone1.png", "gone2.png", "gone3.png"})
        old.append(QJsonObject{{"filename", name}, {"imgfile", folder + "/" + name}});
    QSignalSpy shown(m_window, &CKSMainWindow::setCurBrowserImageFileName);
    emit stale.notifyUpgradePhotoListModel(folder, old, -1, 0);
    emit stale.notifyFolderThreadEnd(folder);
    // Delivers the queued update and end signals; the window must ignore both, leaving only.png
    // and showing nothing.
    QCoreApplication::processEvents();
    QCOMPARE(model->length(), 2);
    QCOMPARE(model->get(1, "name").toString(), QString("only.png"));
    QCOMPARE(shown.count(), 0);
}

// The pages learn whether the bytes reached the disk.
void TestMainWindow::saveImageFileReportsFailure()
{
    const QString folder = m_env->path("saved");
    // The "saved" folder does not exist beforehand, so saving creates it and then writes the
    // bytes.
    QVERIFY(m_window->saveImageFile(folder, "a.png", "bytes"));
    QCOMPARE(LvTest::readFile(folder + "/a.png"), QByteArray("bytes"));
    // A file where the folder should be: nothing can be written.
    QVERIFY(LvTest::writeFile(m_env->path("blocked"), "x"));
    QVERIFY(!m_window->saveImageFile(m_env->path("blocked"), "a.png", "bytes"));
}

// Deleting never widens a file's permissions, and through a link it removes
// the link, not the file it points to.
void TestMainWindow::deleteLeavesPermissionsAndLinkTargets()
{
    const QString target = m_env->path("elsewhere/photo.png");
    QVERIFY(QDir().mkpath(m_env->path("elsewhere")));
    QVERIFY(LvTest::makeImage(8, 8).save(target));
    // Restricts the target to owner read and write; deleting through the link must not widen this.
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QVERIFY(QFile::setPermissions(target, ownerOnly));
    const QString link = m_env->path("shown.png");
    QVERIFY(QFile::link(target, link));

    QVERIFY(m_window->deleteImageFile(link, 1));
    QVERIFY(!QFileInfo(link).isSymLink());
    QVERIFY(QFileInfo::exists(target));
    // The user bits are masked out because Qt reports them for the current user, which may match
    // the owner bits.
    QCOMPARE(QFile::permissions(target) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), ownerOnly);
}

QTEST_MAIN(TestMainWindow)
namespace {
// Takes the addresses the desktop would open.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    // Each address passed to open, in call order.
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened.append(url); }
};
} // namespace

// Without the editor, Yes to the question opens the web site the settings
// name, not an address built into the program.
void TestMainWindow::editorMissingOpensTheConfiguredWebSite()
{
    UrlCatcher catcher;
    // Routes https addresses to the catcher instead of the desktop. The handler is unset right
    // after the call so nothing later is affected.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    const QString picture = m_env->path("edit.png");
    QVERIFY(LvTest::makeImage(40, 30).save(picture));
    // Answers the question shown by editImageFile with its first button, which the leading comment
    // of this test calls Yes.
    QTimer::singleShot(0, m_window, [] {
        auto *box = qobject_cast<CKSMsgBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        box->buttons().first()->click();
    });
    m_window->editImageFile(picture, false, QString());
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    // Exactly one address must have been opened, equal to the website held in the settings.
    QCOMPARE(catcher.opened, QList<QUrl>{QUrl(CKSAppSetting::instance()->getOfficialWebsite())});
}

#include "test_mainwindow.moc"
