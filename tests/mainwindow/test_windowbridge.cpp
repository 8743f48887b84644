/*
 * Drives a real main window, opened by LvWindowFixture for each test, and checks what the QML
 * pages reach through it. init sets the program font before the window opens. It also installs a
 * message handler that collects non-debug messages naming qrc:/ sources into m_warnings, so tests
 * can fail on page warnings. cleanup removes the window and then the handler. Pages are opened
 * through the window's dialog host and found by file name with pageRoot, items by object name with
 * findItem. rowsIn reads a list's visible delegates sorted from top to bottom. Tests that need the
 * third-party pictures skip when those are not present.
 */
#include <QFileSystemModel>
#include <QLabel>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QToolTip>
#include <QtTest>

#include "lvwindowfixture.h"
#include "mainwindow/cksdialoghost.h"
#include "mainwindow/cksmainwindow.h"
#include "mainwindow/ckstooltip.h"
#include "mainwindow/cobjectlistmodel.h"
#include "shell/cksappsetting.h"
#include "viewer/mainwindow.h"
#include "viewer/picmanager.h"

// What the pages call on the main window besides dialogs and files: the press
// state and its cursor, the viewer's area, a forced repaint, the debug switch,
// ending a modal page, the information, account, message and folder pages,
// the pages' context objects, and the tooltips' font and dragging.
class TestWindowBridge : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pressThenActivationShowsTheZoomCursor_data();
    void pressThenActivationShowsTheZoomCursor();
    void workAreaIsTheViewer_data();
    void workAreaIsTheViewer();
    void forceRefreshRendersThePagesAgain();
    void debugMode_data();
    void debugMode();
    void doModalEndsTheLastModalPage();
    void pagesOpenFromTheirCalls_data();
    void pagesOpenFromTheirCalls();
    void infoTextOfTheShownPicture();
    void messagesListTheModelAsPlainText();
    void contextObjectsOfThePages_data();
    void contextObjectsOfThePages();
    void networkStatusIsThePlatformsAnswer();
    void tooltipsTakeTheProgramFont();
    void customTooltipDrags_data();
    void customTooltipDrags();
    void folderBrowserListsTheChosenFolder();

private:
    QQuickItem *pageRoot(const QString &qmlName) const { return m_fixture->pageRoot(qmlName); }
    QQuickItem *findItem(const QString &objectName) const { return m_fixture->findItem(objectName); }

    // Recreated in init for each test function, so every test starts with a fresh window.
    QScopedPointer<LvWindowFixture> m_fixture;
    // Owned by the fixture; set to null in cleanup before the fixture goes.
    CKSMainWindow *m_window = nullptr;
    // Filled through g_warnings by collectQmlWarnings while a test runs, and cleared in init.
    QStringList m_warnings;
};

namespace {
// The family set in init and expected back from the widget tooltips and the QML tooltip.
const char kFont[] = "DejaVu Serif";
// Points at the running test's m_warnings only between init and cleanup; while it is null,
// messages are dropped.
QStringList *g_warnings = nullptr;

void collectQmlWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Keeps warnings, criticals and fatals whose text names a qrc:/ resource. The handler replaces
    // Qt's default output, so debug and info lines and other messages are simply dropped.
    if (g_warnings && type != QtDebugMsg && type != QtInfoMsg && message.contains("qrc:/"))
        g_warnings->append(message);
}

// A list view's rows from top to bottom, each as its texts joined by "|".
QStringList rowsIn(QQuickItem *listView)
{
    // Delegates sit under the view's contentItem; children that are hidden or carry no text are
    // skipped.
    auto *content = listView->property("contentItem").value<QQuickItem *>();
    QList<QQuickItem *> rows;
    for (QQuickItem *child : content->childItems()) {
        if (child->isVisible() && !LvWindowFixture::textsIn(child).isEmpty())
            rows << child;
    }
    // Sorted by y because the order of child items need not follow their order on screen.
    std::sort(rows.begin(), rows.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
    QStringList texts;
    for (QQuickItem *row : rows)
        texts << LvWindowFixture::textsIn(row).join('|');
    return texts;
}
} // namespace

void TestWindowBridge::init()
{
    m_fixture.reset(new LvWindowFixture);
    // Set before open(), so the window and its pages are created with the font already in place;
    // tooltipsTakeTheProgramFont checks for it.
    CKSAppSetting::instance()->setFontFamily(kFont);
    m_warnings.clear();
    g_warnings = &m_warnings;
    // Installed before open() so that warnings raised while the root page loads are collected too.
    qInstallMessageHandler(collectQmlWarnings);
    m_window = m_fixture->open();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void TestWindowBridge::cleanup()
{
    // The window pointer is dropped first because the fixture owns the window. The handler is
    // removed only after the fixture, so messages from the teardown still reach m_warnings.
    m_window = nullptr;
    m_fixture.reset();
    qInstallMessageHandler(nullptr);
    g_warnings = nullptr;
}

void TestWindowBridge::pressThenActivationShowsTheZoomCursor_data()
{
    QTest::addColumn<bool>("pressed");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("cursor");
    // A press recorded while the window is inactive reads as state 2. Activation turns it into 1
    // with the zoomin bitmap cursor. Without a press, both states stay 0 and the pointing-hand
    // cursor is used.
    QTest::newRow("pressed") << true << 1 << "zoomin";
    QTest::newRow("not pressed") << false << 0 << "";
}

void TestWindowBridge::pressThenActivationShowsTheZoomCursor()
{
    QFETCH(bool, pressed);
    QFETCH(int, state);
    QFETCH(QString, cursor);
    // Another widget takes activation first, so the press is recorded while the main window is
    // inactive.
    QWidget other;
    other.show();
    other.activateWindow();
    QTRY_VERIFY(!m_window->isActiveWindow());
    m_window->setMousePress(pressed);
    QCOMPARE(m_window->mousePressState(), pressed ? 2 : 0);
    m_window->activateWindow();
    QTRY_VERIFY(m_window->isActiveWindow());
    QCOMPARE(m_window->mousePressState(), state);
    QCOMPARE(m_window->getCustomCursorName(), cursor);
    QCOMPARE(m_window->cursor().shape(), pressed ? Qt::BitmapCursor : Qt::PointingHandCursor);
}

void TestWindowBridge::workAreaIsTheViewer_data()
{
    QTest::addColumn<QString>("panel");
    QTest::newRow("wide panel") << "max";
    QTest::newRow("narrow panel") << "min";
}

void TestWindowBridge::workAreaIsTheViewer()
{
    QFETCH(QString, panel);
    m_window->setBrowseWidget();
    // For both panel widths, the work area must equal viewerGeometry for the window size and
    // panel. Once the browse widget is hidden, it is an empty rectangle.
    m_window->setBrowserSize(panel);
    QTRY_VERIFY(m_window->browseWidget()->isVisible());
    QCOMPARE(m_window->getChildImageWorkArea(), CKSMainWindow::viewerGeometry(m_window->size(), panel, false));
    m_window->browseWidget()->hide();
    QCOMPARE(m_window->getChildImageWorkArea(), QRect());
}

void TestWindowBridge::forceRefreshRendersThePagesAgain()
{
    m_window->showDialog("KsKeysHelp.qml", "", false, 0, 0, 400, 300);
    QQuickWindow *root = m_window->rootView()->quickWindow();
    QQuickWindow *page = m_window->dialogHost()->view("KsKeysHelp.qml")->quickWindow();
    QSignalSpy rootFrames(root, &QQuickWindow::afterRendering);
    QSignalSpy pageFrames(page, &QQuickWindow::afterRendering);
    // Lets the new page's first frames finish, then clears both spies and checks that 300 ms pass
    // without a frame, so frames counted later come from forceRefreshUI.
    QTest::qWait(500);
    rootFrames.clear();
    pageFrames.clear();
    QTest::qWait(300);
    QCOMPARE(rootFrames.count() + pageFrames.count(), 0); // nothing draws on its own
    m_window->forceRefreshUI();
    QTRY_VERIFY(rootFrames.count() > 0);
    QTRY_VERIFY(pageFrames.count() > 0);
}

void TestWindowBridge::debugMode_data()
{
    QTest::addColumn<QByteArray>("environment");
    QTest::addColumn<bool>("debug");
#ifdef QT_DEBUG
    const bool build = true;
#else
    const bool build = false;
#endif
    // Without the variable, debug mode follows the build type.
    QTest::newRow("as built") << QByteArray() << build;
    QTest::newRow("asked for") << QByteArray("1") << true;
    // 1 and other text such as yes turn debug mode on; 0 turns it off.
    QTest::newRow("any text") << QByteArray("yes") << true;
    QTest::newRow("turned off") << QByteArray("0") << false;
}

void TestWindowBridge::debugMode()
{
    QFETCH(QByteArray, environment);
    QFETCH(bool, debug);
    if (environment.isEmpty())
        qunsetenv("LUMIVUE_DEBUG");
    else
        qputenv("LUMIVUE_DEBUG", environment);
    QCOMPARE(m_window->isDebugMode(), debug);
    // Unset again so that later tests see the build default.
    qunsetenv("LUMIVUE_DEBUG");
}

void TestWindowBridge::doModalEndsTheLastModalPage()
{
    QSignalSpy closed(m_window, &CKSMainWindow::dialogClosed);
    m_window->showDialog("KsFirst.qml", "", true, 0, 0, 100, 100);
    m_window->showDialog("KsPlainPage.qml", "", false, 0, 0, 100, 100);
    m_window->showDialog("KsSecond.qml", "", true, 0, 0, 100, 100);
    CKSDialogHost *pages = m_window->dialogHost();

    // The map is stored as the message box parameter, and only the latest modal page, KsSecond,
    // closes. The plain page opened between the two is not modal and stays open.
    m_window->messageboxDoModal(QVariantMap{{"button", 1}});
    QVERIFY(!pages->isOpen("KsSecond.qml"));
    QVERIFY(pages->isOpen("KsFirst.qml"));
    QCOMPARE(m_window->getMessageboxParam(), (QVariantMap{{"button", 1}}));
    QCOMPARE(closed.count(), 1);
    // Shortcuts stay off while a modal page, KsFirst, is still open.
    QVERIFY(!m_window->areShortcutsEnabled());

    // An int argument is stored as a map with the single key result.
    m_window->messageboxDoModal(2);
    QVERIFY(!pages->isOpen("KsFirst.qml"));
    QCOMPARE(m_window->getMessageboxParam(), (QVariantMap{{"result", 2}}));
    QCOMPARE(closed.count(), 2);
    // With no modal page left, shortcuts are enabled again.
    QVERIFY(m_window->areShortcutsEnabled());

    // No modal page left: nothing happens, the plain page stays.
    m_window->messageboxDoModal(3);
    QCOMPARE(closed.count(), 2);
    QVERIFY(pages->isOpen("KsPlainPage.qml"));
    QCOMPARE(m_window->getMessageboxParam(), (QVariantMap{{"result", 2}}));
}

void TestWindowBridge::pagesOpenFromTheirCalls_data()
{
    QTest::addColumn<QByteArray>("call");
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("opens");
    QTest::newRow("information") << QByteArray("showInfoDlg") << "KsImageInfo.qml" << true;
    QTest::newRow("folders") << QByteArray("showFolderBrowser") << "KsFolderBrowser.qml" << true;
    // While no one is logged in, as in the fixture's fresh environment, showMyInfo opens no page.
    QTest::newRow("account, logged out") << QByteArray("showMyInfo") << "KsMyInfo.qml" << false;
}

void TestWindowBridge::pagesOpenFromTheirCalls()
{
    QFETCH(QByteArray, call);
    QFETCH(QString, page);
    QFETCH(bool, opens);
    // The call is made by name through the meta-object, as a page would make it, so each of these
    // methods must be invokable.
    QVERIFY(QMetaObject::invokeMethod(m_window, call.constData()));
    QCOMPARE(m_window->dialogHost()->isOpen(page), opens);
    if (!opens)
        return;
    QQuickItem *root = pageRoot(page);
    // If the root is missing, the collected page warnings are shown as the failure message.
    QVERIFY2(root, qPrintable(m_warnings.join('\n')));
    QVERIFY(m_window->dialogHost()->hasModalPage());
    // Centred in the window.
    const QRect placed = m_window->dialogHost()->view(page)->geometry();
    // Centred within one pixel, since halving odd sizes in integers can be off by one.
    QVERIFY(qAbs(placed.center().x() - m_window->width() / 2) <= 1);
    QVERIFY(qAbs(placed.center().y() - m_window->height() / 2) <= 1);
    QQuickItem *close = root->findChild<QQuickItem *>("pageClose");
    QVERIFY(close);
    // The page closes through its own close method, and the dialog host must then report it
    // closed.
    QVERIFY(QMetaObject::invokeMethod(root, "close"));
    QVERIFY(!m_window->dialogHost()->isOpen(page));
    QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join('\n')));
}

void TestWindowBridge::infoTextOfTheShownPicture()
{
    m_window->showInfoDlg();
    QQuickItem *text = pageRoot("KsImageInfo.qml")->findChild<QQuickItem *>("imageInfoText");
    // With no picture shown, the page shows this text rather than staying empty.
    QCOMPARE(text->property("text").toString(), QString("No picture is shown."));
    m_window->closeDialog("KsImageInfo.qml");

    if (LvTest::testDataDir().isEmpty())
        QSKIP("third-party test pictures are not on this machine");
    const QString file = LvTest::testDataDir() + "/exif/exif-samples/Nikon_D70.jpg";
    // The file is passed as a command-line argument; the info text is read only once the picture
    // manager holds the picture.
    m_window->processArgument({file});
    QTRY_VERIFY(m_window->browseWidget()->getPicManager()->hasPicture());
    const QString info = m_window->getImageInfoText();
    QVERIFY2(info.startsWith("File name: Nikon_D70.jpg\n"), qPrintable(info));
    QVERIFY(info.contains("Camera make: NIKON CORPORATION"));
    // The info is line-separated plain text without HTML breaks, and the page shows it in
    // PlainText format.
    QVERIFY(!info.contains("<br>"));
    m_window->showInfoDlg();
    text = pageRoot("KsImageInfo.qml")->findChild<QQuickItem *>("imageInfoText");
    QCOMPARE(text->property("text").toString(), info);
    QCOMPARE(text->property("textFormat").toInt(), int(Qt::PlainText));
}

void TestWindowBridge::messagesListTheModelAsPlainText()
{
    CObjectListModel *messages = m_window->getUserMessageModel();
    // Role numbers start at 257 (Qt::UserRole + 1), so 257 + 6 is the seventh name. It is spelled
    // describtion, as the row keys below are.
    QCOMPARE(messages->roleNames().value(257 + 6), QByteArray("describtion"));
    messages->append(QVariantMap{{"title", "<b>Welcome</b>"},
                                 {"describtion", "<img src=\"http://x/y.png\">"},
                                 {"status", 0},
                                 {"createtime", "2026-12-01 10:00:00"},
                                 {"url", ""}});
    m_window->showMessageInfo();
    QQuickItem *list = pageRoot("KsMessage.qml")->findChild<QQuickItem *>("messageList");
    QVERIFY(list);
    QTRY_COMPARE(list->property("count").toInt(), 1);
    const QStringList shown = LvWindowFixture::textsIn(list);
    // Markup in the title and description appears literally among the delegate's texts, so it was
    // not rendered.
    QVERIFY2(shown.contains("<b>Welcome</b>"), qPrintable(shown.join('|')));
    QVERIFY(shown.contains("<img src=\"http://x/y.png\">"));
    QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join('\n')));
}

void TestWindowBridge::contextObjectsOfThePages_data()
{
    QTest::addColumn<QString>("page"); // empty: the root page
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    // The root page holds platformAPI, localCache and the two grid models. Any other page gets
    // platformAPI, the file system model and mtoolTip. The messages page adds userMessageModel,
    // and the smart beauty page adds localCache.
    QTest::newRow("root") << "" << QStringList{"platformAPI", "localCache", "photoListModel", "fileRecordsModel"}
                          << QStringList{"userMessageModel"};
    QTest::newRow("any page") << "KsAnyPage.qml" << QStringList{"platformAPI", "fileSystemModel", "mtoolTip"}
                              << QStringList{"localCache", "userMessageModel"};
    QTest::newRow("messages") << "KsMessage.qml" << QStringList{"platformAPI", "userMessageModel"}
                              << QStringList{"localCache"};
    QTest::newRow("smart beauty") << "KsOpenSmartBeautyDialog.qml" << QStringList{"platformAPI", "localCache"}
                                  << QStringList{"userMessageModel"};
}

void TestWindowBridge::contextObjectsOfThePages()
{
    QFETCH(QString, page);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    QQmlContext *context = m_window->rootView()->rootContext();
    if (!page.isEmpty()) {
        m_window->showDialog(page, "", false, 0, 0, 100, 100);
        context = m_window->dialogHost()->view(page)->rootContext();
    }
    for (const QString &name : present)
        QVERIFY2(context->contextProperty(name).value<QObject *>(), qPrintable(name));
    for (const QString &name : absent)
        QVERIFY2(!context->contextProperty(name).isValid(), qPrintable(name));
}

void TestWindowBridge::networkStatusIsThePlatformsAnswer()
{
    // Both read the interfaces; the namespaces of test_platformapi show each state.
    QQmlExpression expression(m_window->rootView()->rootContext(), nullptr, "platformAPI.isOnline()");
    // The window's own status call must agree with what platformAPI.isOnline() returns on the root
    // page.
    QCOMPARE(m_window->getNewWorkStatus(), expression.evaluate().toBool());
}

void TestWindowBridge::tooltipsTakeTheProgramFont()
{
    // QToolTip's application-wide font follows the program font as well.
    QCOMPARE(QToolTip::font().family(), QString(kFont));
    CKSTooltip *tooltip = m_window->findChild<CKSTooltip *>();
    QVERIFY(tooltip);
    m_window->showTooltip(QPoint(10, 10), "main", "second", "image");
    for (QLabel *label : tooltip->labels()) {
        // ensurePolished applies style and font inheritance before the font is read.
        label->ensurePolished();
        QCOMPARE(label->font().family(), QString(kFont));
    }
    // The thumbnails' tooltip on the local pictures page.
    QQuickItem *localPage = nullptr;
    QQmlContext *context = nullptr;
    // The assignment inside QTRY_VERIFY is retried until the page has created the item.
    QTRY_VERIFY(localPage = findItem("localPicPage"));
    context = QQmlEngine::contextForObject(localPage);
    // Evaluated in the item's own QML context, where the attached ToolTip's shared tooltip carries
    // the font.
    QQmlExpression family(context, localPage, "ToolTip.toolTip.font.family");
    QCOMPARE(family.evaluate().toString(), QString(kFont));
}

void TestWindowBridge::customTooltipDrags_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("moves");
    // Only a left press in the top strip drags. A press lower down, or with the right button,
    // leaves the tooltip in place.
    QTest::newRow("top strip") << QPoint(20, 20) << int(Qt::LeftButton) << true;
    QTest::newRow("below the strip") << QPoint(20, 150) << int(Qt::LeftButton) << false;
    QTest::newRow("right button") << QPoint(20, 20) << int(Qt::RightButton) << false;
}

void TestWindowBridge::customTooltipDrags()
{
    QFETCH(QPoint, press);
    QFETCH(int, button);
    QFETCH(bool, moves);
    CKSAppSetting *setting = CKSAppSetting::instance();
    // Press points are given at base scale and multiplied by the setting's width and height
    // ratios, so they land in the same part of the tooltip at any scale.
    press = QPoint(int(press.x() * setting->getObjectWidthRatio()), int(press.y() * setting->getObjectHeightRatio()));
    CKSTooltip *tooltip = m_window->findChild<CKSTooltip *>();
    m_window->showTooltip(QPoint(100, 100), "main", "second");
    QTRY_VERIFY(tooltip->isVisible());
    const QPoint start = tooltip->pos();
    const QPoint global = tooltip->mapToGlobal(press);
    const auto send = [&](QEvent::Type type, const QPoint &at, Qt::MouseButtons buttons) {
        // Events go straight to the tooltip with local and global positions. A move event carries
        // no button of its own, only the buttons held.
        QMouseEvent event(type, tooltip->mapFromGlobal(at), at,
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::MouseButton(button), buttons, Qt::NoModifier);
        QApplication::sendEvent(tooltip, &event);
    };
    send(QEvent::MouseButtonPress, global, Qt::MouseButtons(button));
    send(QEvent::MouseMove, global + QPoint(40, 25), Qt::MouseButtons(button));
    send(QEvent::MouseButtonRelease, global + QPoint(40, 25), Qt::NoButton);
    // A drag moves the tooltip by the same 40, 25 the mouse moved.
    QCOMPARE(tooltip->pos(), moves ? start + QPoint(40, 25) : start);
    // After the release further moves leave it where it is.
    send(QEvent::MouseMove, global + QPoint(90, 90), Qt::NoButton);
    QCOMPARE(tooltip->pos(), moves ? start + QPoint(40, 25) : start);
}

void TestWindowBridge::folderBrowserListsTheChosenFolder()
{
    const QString folder = m_fixture->env().path("pictures");
    QDir().mkpath(folder + "/inner");
    // 10241 bytes is shown as 10K in the size column.
    QVERIFY(LvTest::writeFile(folder + "/a.png", QByteArray(10241, 'x')));
    QVERIFY(LvTest::writeFile(folder + "/b.txt", "note"));
    const QFile::Permissions ownerAll = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // Each entry's permissions are set so its permission text is known: drwxr-x--- for inner,
    // -rw----r-- for a.png and -r-------- for b.txt.
    QVERIFY(QFile::setPermissions(folder + "/inner", ownerAll | QFile::ReadGroup | QFile::ExeGroup));
    QVERIFY(QFile::setPermissions(folder + "/a.png", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    QVERIFY(QFile::setPermissions(folder + "/b.txt", QFile::ReadOwner));
    // The control on the local pictures page opens it.
    QQuickItem *button = nullptr;
    // The page's own button opens the folder browser, as a click by the user would.
    QTRY_VERIFY(button = findItem("folderBrowserButton"));
    QVERIFY(QMetaObject::invokeMethod(button, "clicked"));
    QVERIFY(m_window->dialogHost()->isOpen("KsFolderBrowser.qml"));
    QQuickItem *root = pageRoot("KsFolderBrowser.qml");
    QQuickItem *list = root->findChild<QQuickItem *>("folderList");
    QVERIFY(list);

    // Choosing a folder in the tree shows its entries beside it and lists its pictures.
    QQmlContext *context = m_window->dialogHost()->view("KsFolderBrowser.qml")->rootContext();
    auto *model = qobject_cast<QFileSystemModel *>(context->contextProperty("fileSystemModel").value<QObject *>());
    QVERIFY(model);
    const QModelIndex index = model->index(folder);
    QVERIFY(index.isValid());
    // showFolder receives the model index wrapped in a QVariant. It must set the window's current
    // folder and the page's listedIndex.
    QVERIFY(QMetaObject::invokeMethod(root, "showFolder", Q_ARG(QVariant, QVariant::fromValue(index))));
    QCOMPARE(m_window->getCurrentFolder(), folder);
    QCOMPARE(root->property("listedIndex").value<QModelIndex>(), index);

    // Name, size, date and permissions, folders first once the model has sorted
    // what its reader thread found (that sort used to throw the list back to "/").
    const auto date = [&folder](const QString &name) {
        // Dates are the system locale's short format of each entry's modification time.
        return QLocale::system().toString(QFileInfo(folder + "/" + name).lastModified(), QLocale::ShortFormat);
    };
    // Rows read name|size|date|permissions with the folder first. The folder row has no size text,
    // and b.txt holds the 4 bytes of its text, so it shows 4.
    const QStringList expected{"inner|" + date("inner") + "|drwxr-x---", "a.png|10K|" + date("a.png") + "|-rw----r--",
                               "b.txt|4|" + date("b.txt") + "|-r--------"};
    // Retried until the model's background read and its sort have settled on these three rows.
    QTRY_COMPARE(rowsIn(list), expected);
    QCOMPARE(list->property("count").toInt(), 3);
    QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join('\n')));
}

QTEST_MAIN(TestWindowBridge)
#include "test_windowbridge.moc"
