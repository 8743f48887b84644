/*
 * Drives the offscreen main window through its key handling and the pages' turn requests.
 * showPictures writes pictures of growing width into a private folder, waits for the listing and
 * shows one of them. Each test then presses keys through the window's handler and reads back the
 * picture manager's rotation, scale and current file. answerWith queues a button click before the
 * press that opens a modal message box, because that box blocks the press until it is answered.
 * The key map, the shortcut file parser and the help page are also checked on their own, and init
 * builds a new settings instance and window for each test.
 */
#include <QImageReader>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickWidget>
#include <QtTest>

#include "lvtestfixture.h"
#include "mainwindow/cksdialoghost.h"
#include "mainwindow/cksmainwindow.h"
#include "mainwindow/cksmsgbox.h"
#include "mainwindow/cksviewerkeys.h"
#include "shell/cksappsetting.h"
#include "shell/kslog.h"
#include "viewer/config.h"
#include "viewer/mainwindow.h"
#include "viewer/picmanager.h"

// The keys of the viewer and the pages' quarter turns, on the main window
// offscreen: turning, zooming, first and last picture, deleting to the trash
// and bringing the picture back, the help page and the shortcut file.
class TestViewerKeys : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rotateImageTurnsAQuarter_data();
    void rotateImageTurnsAQuarter();
    void keyText_data();
    void keyText();
    void keysTurnAndZoom();
    void homeAndEndStep();
    void deleteKeyTrashesAndUndoBringsBack();
    void questionSaysWhatHappens();
    void saveTurnKey();
    void ctrlPOpensPrintPage();
    void helpPageListsTheKeys();
    void shortcutFileBindsKeys();

private:
    void showPictures(int count);
    void press(int key, int modifiers = Qt::NoModifier);
    static void answerWith(const QString &label);
    PicManager *view() const { return m_window->browseWidget()->getPicManager(); }

    QScopedPointer<LvTestEnvironment> m_env;
    CKSMainWindow *m_window = nullptr;
    QStringList m_files;
};

void TestViewerKeys::init()
{
    // Registers the qml resource before the window is built, so the window's pages can load from
    // it.
    Q_INIT_RESOURCE(qml);
    m_env.reset(new LvTestEnvironment);
    CKSAppSetting::createInstance(LvTest::programDir());
    m_window = new CKSMainWindow;
    m_window->resize(1200, 800);
    m_window->show();
}

void TestViewerKeys::cleanup()
{
    // Teardown runs in this order: first the window, then the log, and last the environment
    // holding their folders.
    delete m_window;
    m_window = nullptr;
    KSLog::close();
    m_env.reset();
}

// Pictures of different widths, listed as the browse page lists them; the
// second one shown.
void TestViewerKeys::showPictures(int count)
{
    const QString folder = m_env->path("pictures");
    QDir().mkpath(folder);
    m_files.clear();
    for (int i = 0; i < count; ++i) {
        // Names run a.png, b.png and so on from QChar('a' + i), and widths grow by 10 from 40.
        // With count 4 the pictures are 40, 50, 60 and 70 wide and all 30 high.
        m_files << folder + QString("/%1.png").arg(QChar('a' + i));
        LvTest::makeImage(40 + 10 * i, 30).save(m_files.last());
    }
    // Announcing the folder starts a listing, and the wait lasts until isListing turns false, for
    // up to 20 seconds.
    m_window->notifyFolderChanged(folder, true, QString());
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isListing(folder), 20000);
    // With two or more pictures the second is shown (index 1, position 2, since positions count
    // from 1), so Home and End have somewhere to go; with one picture, the only one is shown at
    // position 1.
    const int shown = count > 1 ? 1 : 0;
    m_window->doBrowseImage(m_files.at(shown), shown + 1);
    // Showing it lists the folder once more.
    QTest::qWait(100);
    // The short wait lets the new listing begin, so this check cannot pass before that listing has
    // even started.
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isListing(folder), 20000);
}

void TestViewerKeys::press(int key, int modifiers)
{
    // Calls the window's key handler directly instead of sending a key event to a widget.
    m_window->keyPressEvent(key, modifiers, false);
}

void TestViewerKeys::answerWith(const QString &label)
{
    // Queued on a zero timer, so it runs inside the modal loop that the following key press opens.
    // It fails if the active modal widget is not a CKSMsgBox, and clicks each button whose text
    // equals label.
    QTimer::singleShot(0, [label] {
        auto *box = qobject_cast<CKSMsgBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        for (QPushButton *button : box->buttons())
            if (button->text() == label)
                button->click();
    });
}

void TestViewerKeys::rotateImageTurnsAQuarter_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("turned");
    QTest::newRow("anticlockwise") << -90 << 270;
    QTest::newRow("clockwise") << 90 << 90;
    QTest::newRow("half turn asked") << 180 << 90;
    QTest::newRow("back half asked") << -180 << 90;
    QTest::newRow("nothing asked") << 0 << 90;
    QTest::newRow("three quarters asked") << 270 << 90;
}

// The pages ask for -90 or 90; -90 turns back a quarter, anything else on.
void TestViewerKeys::rotateImageTurnsAQuarter()
{
    QFETCH(int, asked);
    QFETCH(int, turned);
    showPictures(1);
    QTRY_VERIFY(view()->hasPicture());
    const QSize before = view()->getImage().size();
    m_window->rotateImage(asked);
    // Rotation may be negative, so 360 is added before the modulo: -90 becomes 270.
    QCOMPARE((view()->getRotation() + 360) % 360, turned);
    // A quarter turn swaps width and height, so the 40 by 30 picture now reads 30 by 40.
    QCOMPARE(view()->getImage().size(), before.transposed());
    // The turn is shown but not yet written to the file.
    QVERIFY(m_window->hasUnsavedTurn());
}

void TestViewerKeys::keyText_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("command");
    // Plus zooms in whether it comes with Shift or from the keypad, and equals zooms in too. Rows
    // with an empty command, such as Ctrl+R and Shift+F5, are combinations the map must leave
    // unbound.
    QTest::newRow("plus with shift") << int(Qt::Key_Plus) << int(Qt::ShiftModifier) << "zoomIn";
    QTest::newRow("plus on the key pad") << int(Qt::Key_Plus) << int(Qt::KeypadModifier) << "zoomIn";
    QTest::newRow("equals") << int(Qt::Key_Equal) << 0 << "zoomIn";
    QTest::newRow("minus") << int(Qt::Key_Minus) << 0 << "zoomOut";
    QTest::newRow("zero") << int(Qt::Key_0) << 0 << "fit";
    QTest::newRow("one on the key pad") << int(Qt::Key_1) << int(Qt::KeypadModifier) << "actualSize";
    QTest::newRow("r") << int(Qt::Key_R) << 0 << "turnRight";
    QTest::newRow("shift r") << int(Qt::Key_R) << int(Qt::ShiftModifier) << "turnLeft";
    QTest::newRow("ctrl r") << int(Qt::Key_R) << int(Qt::ControlModifier) << "";
    QTest::newRow("F11") << int(Qt::Key_F11) << 0 << "fullScreen";
    QTest::newRow("delete") << int(Qt::Key_Delete) << 0 << "delete";
    QTest::newRow("ctrl o") << int(Qt::Key_O) << int(Qt::ControlModifier) << "open";
    QTest::newRow("ctrl p") << int(Qt::Key_P) << int(Qt::ControlModifier) << "print";
    QTest::newRow("ctrl z") << int(Qt::Key_Z) << int(Qt::ControlModifier) << "undoDelete";
    QTest::newRow("F5") << int(Qt::Key_F5) << 0 << "relist";
    QTest::newRow("shift F5") << int(Qt::Key_F5) << int(Qt::ShiftModifier) << "";
    QTest::newRow("home") << int(Qt::Key_Home) << 0 << "first";
    QTest::newRow("end") << int(Qt::Key_End) << 0 << "last";
}

void TestViewerKeys::keyText()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, command);
    // A default-constructed map, so only the built-in bindings are checked.
    QCOMPARE(CKSViewerKeys().commandFor(key, modifiers), command);
}

void TestViewerKeys::keysTurnAndZoom()
{
    showPictures(1);
    QTRY_VERIFY(view()->hasPicture());
    // The scale right after loading is the fit scale; 0 must restore it exactly and clear
    // isZoomedByUser.
    const double fit = view()->getScale();
    press(Qt::Key_R);
    QCOMPARE(view()->getRotation(), 90);
    press(Qt::Key_R, Qt::ShiftModifier);
    // Shift+R turns back, so the rotation returns to a multiple of 360.
    QCOMPARE(view()->getRotation() % 360, 0);
    press(Qt::Key_Plus, Qt::ShiftModifier);
    QVERIFY(view()->getScale() > fit);
    // Two steps out are needed to get below the fit scale after one step in.
    press(Qt::Key_Minus);
    press(Qt::Key_Minus);
    QVERIFY(view()->getScale() < fit);
    // Key 1 without the keypad modifier also gives the actual size, scale 1.0.
    press(Qt::Key_1);
    QCOMPARE(view()->getScale(), 1.0);
    press(Qt::Key_0);
    QCOMPARE(view()->getScale(), fit);
    QVERIFY(!view()->isZoomedByUser());
    // Through the viewer widget, as a real key press arrives.
    qApp->installEventFilter(m_window);
    // With the window filtering every application event, a key click sent to the picture manager
    // reaches the window's handling.
    QTest::keyClick(view(), Qt::Key_R);
    QCOMPARE(view()->getRotation(), 90);
}

void TestViewerKeys::homeAndEndStep()
{
    showPictures(4);
    // Starting from the second picture, End goes to the fourth of four (position 4) and Home to
    // the first (position 1).
    press(Qt::Key_End);
    QCOMPARE(m_window->getCurrentFile(), m_files.last());
    QCOMPARE(m_window->getCurrentImageIndex(), 4);
    press(Qt::Key_Home);
    QCOMPARE(m_window->getCurrentFile(), m_files.first());
    QCOMPARE(m_window->getCurrentImageIndex(), 1);
}

void TestViewerKeys::deleteKeyTrashesAndUndoBringsBack()
{
    showPictures(3);
    const QString shown = m_files.at(1);
    const QByteArray bytes = LvTest::readFile(shown);
    // Answering No leaves the file in place and gives nothing to undo.
    answerWith("No");
    press(Qt::Key_Delete);
    QVERIFY(QFileInfo::exists(shown));
    QVERIFY(!m_window->canUndoDelete());

    answerWith("Yes");
    press(Qt::Key_Delete);
    QVERIFY(!QFileInfo::exists(shown));
    // After the second of three is deleted, the third one is shown.
    QCOMPARE(m_window->getCurrentFile(), m_files.at(2));
    // The trashed copy keeps the file's name in the environment's trash and must hold the same
    // bytes.
    const QString trashed = m_env->path("share/Trash/files/") + QFileInfo(shown).fileName();
    QCOMPARE(LvTest::readFile(trashed), bytes);
    QVERIFY(m_window->canUndoDelete());

    // Ctrl+Z restores the bytes, removes the trash copy and shows the file again, after which no
    // delete remains to undo.
    press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(LvTest::readFile(shown), bytes);
    QVERIFY(!QFileInfo::exists(trashed));
    QCOMPARE(m_window->getCurrentFile(), shown);
    QVERIFY(!m_window->canUndoDelete());
}

void TestViewerKeys::questionSaysWhatHappens()
{
    showPictures(2);
    const QString shown = m_files.at(1);
    QVERIFY(!m_window->isDeletePermanent());
    QCOMPARE(m_window->deleteQuestionText("x.png"), QString("Move file[x.png] to the trash?"));
    // In permanent mode the question changes, and Yes removes the file with no trash copy: the
    // trash folder is absent or empty, and there is nothing to undo.
    m_window->setDeletePermanent(true);
    QVERIFY(m_window->isDeletePermanent());
    QCOMPARE(m_window->deleteQuestionText("x.png"), QString("Are you sure to delete file[x.png]?"));
    answerWith("Yes");
    press(Qt::Key_Delete);
    QVERIFY(!QFileInfo::exists(shown));
    QVERIFY(!QDir(m_env->path("share/Trash/files")).exists() || QDir(m_env->path("share/Trash/files")).isEmpty());
    QVERIFY(!m_window->canUndoDelete());
}

// Ctrl+S after R: a JPEG whose blocks allow it is saved without a question,
// a PNG only once the user agreed to encode it again.
void TestViewerKeys::saveTurnKey()
{
    showPictures(2);
    const QString png = m_files.at(1);
    QTRY_VERIFY(view()->hasPicture());
    // After R, the first Ctrl+S is answered No, so b.png on disk stays 50 by 30; answered Yes, it
    // is written turned, 30 by 50.
    press(Qt::Key_R);
    answerWith("No");
    press(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(QImageReader(png).size(), QSize(50, 30));
    answerWith("Yes");
    press(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(QImageReader(png).size(), QSize(30, 50));
    // Polled, since the unsaved flag may clear only after the save finishes.
    QTRY_VERIFY(!m_window->hasUnsavedTurn());

    // The JPEG half needs an outside sample folder; without it the test is skipped after the PNG
    // checks have passed.
    if (LvTest::testDataDir().isEmpty())
        QSKIP("third-party test pictures are not on this machine");
    const QString jpeg = m_env->path("pictures/c.jpg");
    QVERIFY(QFile::copy(LvTest::testDataDir() + "/exif/exif-samples-gps/DSCN0010.jpg", jpeg));
    // The copy is given owner read and write, so it can be rewritten whatever the source's
    // permissions were.
    QVERIFY(QFile::setPermissions(jpeg, QFile::ReadOwner | QFile::WriteOwner));
    m_window->doBrowseImage(jpeg, 3);
    QTRY_COMPARE(view()->getImage().size(), QSize(640, 480));
    press(Qt::Key_R);
    // No answer is queued: for this JPEG, saving asks nothing, and 640 by 480 becomes 480 by 640
    // both on disk and on screen.
    press(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(QImageReader(jpeg).size(), QSize(480, 640));
    QTRY_VERIFY(!m_window->hasUnsavedTurn());
    QTRY_COMPARE(view()->getImage().size(), QSize(480, 640));
}

void TestViewerKeys::ctrlPOpensPrintPage()
{
    // With no picture shown, Ctrl+P opens no print page.
    press(Qt::Key_P, Qt::ControlModifier);
    QVERIFY(!m_window->dialogHost()->isOpen("KsPrint.qml"));
    showPictures(1);
    press(Qt::Key_P, Qt::ControlModifier);
    QVERIFY(m_window->dialogHost()->isOpen("KsPrint.qml"));
    m_window->closeDialog("KsPrint.qml");
}

void TestViewerKeys::helpPageListsTheKeys()
{
    press(Qt::Key_F1);
    QQuickWidget *page = m_window->dialogHost()->view("KsKeysHelp.qml");
    QVERIFY(page);
    QTRY_VERIFY(page->rootObject());
    // The rows item is found by object name. Its count must equal the window's help list, which
    // has at least one entry per default binding.
    auto *rows = page->rootObject()->findChild<QQuickItem *>("keysHelpRows");
    QVERIFY(rows);
    QCOMPARE(rows->property("count").toInt(), m_window->getKeyHelp().size());
    QVERIFY(m_window->getKeyHelp().size() >= CKSViewerKeys::defaults().size());
    m_window->closeDialog("KsKeysHelp.qml");
    QVERIFY(!m_window->dialogHost()->isOpen("KsKeysHelp.qml"));
}

void TestViewerKeys::shortcutFileBindsKeys()
{
    const QString file = m_env->path("shortcut.xml");
    // The file adds F12 for full screen, rebinds R, binds Ctrl+B to an action rather than a
    // command, and names an unknown command for F9.
    QVERIFY(LvTest::writeFile(file,
                              "<shortcuts>\n"
                              "  <shortcut keys=\"F12\" command=\"fullScreen\"/>\n"
                              "  <shortcut keys=\"R\" command=\"turnLeft\"/>\n"
                              "  <shortcut keys=\"Ctrl+B\" action=\"Config::changeBgColorMode\"/>\n"
                              "  <shortcut keys=\"F9\" command=\"noSuchCommand\"/>\n"
                              "</shortcuts>\n"));
    CKSViewerKeys keys;
    QVERIFY(keys.loadShortcutFile(file));
    QCOMPARE(keys.commandFor(Qt::Key_F12, 0), QString("fullScreen"));
    // Loaded keys add to the defaults: F11 still gives full screen beside F12.
    QCOMPARE(keys.commandFor(Qt::Key_F11, 0), QString("fullScreen"));
    QCOMPARE(keys.commandFor(Qt::Key_R, 0), QString("turnLeft"));
    // The unknown command leaves F9 unbound without making the load fail.
    QCOMPARE(keys.commandFor(Qt::Key_F9, 0), QString());
    // The action binding lands in Config's shared key table, which outlives this map, so it is
    // cleared before the next test.
    QCOMPARE(Config::keyTable().value("Ctrl+B"), QString("Config::changeBgColorMode"));
    QCOMPARE(keys.helpRows().size(), CKSViewerKeys::defaults().size() + 2);
    Config::keyTable().clear();

    // An empty file loads as success, while a file cut off inside a tag fails.
    QVERIFY(LvTest::writeFile(file, ""));
    QVERIFY(CKSViewerKeys().loadShortcutFile(file));
    QVERIFY(LvTest::writeFile(file, "<shortcuts><shortcut keys="));
    QVERIFY(!CKSViewerKeys().loadShortcutFile(file));
}

QTEST_MAIN(TestViewerKeys)
#include "test_viewerkeys.moc"
