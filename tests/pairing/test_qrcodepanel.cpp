// The pairing pages in the main window offscreen: the side panel's "mobile
// pic" section with its new-download dot, the QR panel opened from it, whose
// drawn code zbarimg reads back to the session's pairing text, its auto-open
// box, and a received picture shown in the viewer.

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QStandardPaths>
#include <QtTest>
#include <memory>

#include "lvtestfixture.h"
#include "lvtestmain.h"
#include "mainwindow/cksdialoghost.h"
#include "mainwindow/cksmainwindow.h"
#include "online/cksappinstance.h"
#include "shell/cksappsetting.h"
#include "shell/kslog.h"
#include "transfer/ksqrcode.h"

namespace {

// Serves both as the dialog host's page name for view() and as its key for container().
const char kPanel[] = "transfer/KsQrcodePanel.qml";

QStringList g_qmlWarnings;
// Debug messages and "Cannot open" complaints are ignored; any other message naming transfer/Ks or
// KsBrowseCtrl.qml fails the run in cleanupTestCase. Nothing is passed on to the earlier handler
// while this one is installed.
void collectQmlWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // This program folder has no skin, so missing pictures are expected.
    if (type != QtDebugMsg && (message.contains("transfer/Ks") || message.contains("KsBrowseCtrl.qml"))
        && !message.contains("Cannot open"))
        g_qmlWarnings << message;
}

// The failure texts are bracketed, so they never equal a pairing text, and QTRY_COMPARE keeps
// retrying until its timeout.
QString zbarDecode(const QImage &image, const QString &folder)
{
    const QString png = folder + "/shot.png";
    if (!image.save(png))
        return QStringLiteral("<not saved>");
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {"--raw", "-q", "-Sbinary", png});
    if (!zbar.waitForFinished(30000) || zbar.exitCode() != 0)
        return QStringLiteral("<zbarimg found no code>");
    return QString::fromUtf8(zbar.readAllStandardOutput());
}

// Items by name through the item tree: a repeater's items are no child objects of anything.
void findItems(QQuickItem *root, const QString &name, QList<QQuickItem *> *found)
{
    if (root->objectName() == name)
        found->append(root);
    const auto children = root->childItems();
    for (QQuickItem *child : children)
        findItems(child, name, found);
}

void click(QQuickWidget *view, QQuickItem *item)
{
    // The item's centre is mapped to scene coordinates, which are the points the click is sent to
    // on the view widget.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

} // namespace

class TestQrcodePanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void dotShowsUntilTheSectionOpens();
    void panelShowsThePairingCode();
    void autoOpenBoxShowsReceivedPictures();
    void closeButtonClosesThePanel();

private:
    // Null until the dialog host has made the page, which is why initTestCase waits for it.
    QQuickWidget *page(const QString &name) const { return m_window->dialogHost()->view(name); }
    QQuickItem *item(const QString &pageName, const char *name) const;
    QList<QQuickItem *> visibleDots() const;

    std::unique_ptr<LvTestEnvironment> m_env;
    CKSMainWindow *m_window = nullptr;
    QtMessageHandler m_previousHandler = nullptr;
};

void TestQrcodePanel::initTestCase()
{
    Q_INIT_RESOURCE(qml);
    // Registered before the window exists, so the panel's QML can create KsQrcode items when it
    // loads.
    qmlRegisterType<KsQrcode>("com.kestrune.KsQrcode", 1, 0, "KsQrcode");
    m_env = std::make_unique<LvTestEnvironment>();
    QVERIFY(m_env->isValid());
    const QString appDir = m_env->path("program");
    // The settings file is written before createInstance reads the folder. downloadappurl is the
    // prefix checked in panelShowsThePairingCode.
    QVERIFY(LvTest::writeFile(appDir + "/setting/setting.ini",
                              "[transfer]\nBackEndUrl=http://127.0.0.1:9\ndownloadappurl=https://app.example/get\n"));
    CKSAppSetting::createInstance(appDir);
    // Installed before the window is built, so warnings from the browse page's first load are
    // collected too.
    m_previousHandler = qInstallMessageHandler(collectQmlWarnings);
    m_window = new CKSMainWindow;
    m_window->resize(1600, 900);
    m_window->show();
    QTRY_VERIFY(page(CKSMainWindow::kBrowseCtrl) && page(CKSMainWindow::kBrowseCtrl)->rootObject());
    QTRY_VERIFY2(item(CKSMainWindow::kBrowseCtrl, "section_mobilepic"), qPrintable(g_qmlWarnings.join('\n')));
}

void TestQrcodePanel::cleanupTestCase()
{
    // The window goes before the handler is restored, so warnings raised while it is torn down are
    // still gathered. The log is closed before the environment is dropped.
    delete m_window;
    qInstallMessageHandler(m_previousHandler);
    KSLog::close();
    m_env.reset();
    QVERIFY2(g_qmlWarnings.isEmpty(), qPrintable(g_qmlWarnings.join('\n')));
}

QQuickItem *TestQrcodePanel::item(const QString &pageName, const char *name) const
{
    QQuickWidget *view = page(pageName);
    QQuickItem *root = view ? view->rootObject() : nullptr;
    QList<QQuickItem *> found;
    if (root)
        findItems(root, name, &found);
    return found.value(0);
}

QList<QQuickItem *> TestQrcodePanel::visibleDots() const
{
    QList<QQuickItem *> dots;
    QList<QQuickItem *> all;
    // Hidden dots exist as well, so only the visible ones are counted.
    findItems(page(CKSMainWindow::kBrowseCtrl)->rootObject(), "newDownloadDot", &all);
    for (QQuickItem *dot : qAsConst(all))
        if (dot->isVisible())
            dots << dot;
    return dots;
}

// QtTest runs these slots in declaration order. The later slots use the panel that
// panelShowsThePairingCode opens.
void TestQrcodePanel::dotShowsUntilTheSectionOpens()
{
    CKSAppInstance *session = m_window->appInstance();
    QVERIFY(visibleDots().isEmpty());
    session->onDownloadFinish("g1", true, m_env->path("download/13800138000/IMG_1.jpg"));
    QTRY_COMPARE(visibleDots().size(), 1);
    QQuickItem *section = item(CKSMainWindow::kBrowseCtrl, "section_mobilepic");
    QVERIFY(section->isVisible());
    click(page(CKSMainWindow::kBrowseCtrl), section);
    // Opening the section hides the dot and clears the session's newDownload flag.
    QTRY_VERIFY(visibleDots().isEmpty());
    QVERIFY(!session->newDownload());
    QTRY_VERIFY(item(CKSMainWindow::kBrowseCtrl, "mobilePicPage")->isVisible());
    QQuickItem *list = item(CKSMainWindow::kBrowseCtrl, "receivedList");
    QCOMPARE(list->property("count").toInt(), 1);
    // A failed transfer still lights the dot but lists nothing.
    session->onDownloadFinish("g2", false, QString());
    QTRY_COMPARE(visibleDots().size(), 1);
    QCOMPARE(list->property("count").toInt(), 1);
    session->setNewDownload(false);
    QTRY_VERIFY(visibleDots().isEmpty());
}

void TestQrcodePanel::panelShowsThePairingCode()
{
    click(page(CKSMainWindow::kBrowseCtrl), item(CKSMainWindow::kBrowseCtrl, "section_mobilepic"));
    QQuickItem *open = nullptr;
    // The assignment inside the wait keeps the found button for the click below.
    QTRY_VERIFY((open = item(CKSMainWindow::kBrowseCtrl, "openQrcodePanel")) && open->isVisible());
    click(page(CKSMainWindow::kBrowseCtrl), open);
    QTRY_VERIFY(item(kPanel, "qrcode"));
    QWidget *container = m_window->dialogHost()->container(kPanel);
    QVERIFY(container && container->isVisible());
    // Near the top right of the window.
    QVERIFY(container->geometry().right() > m_window->width() * 3 / 4);
    QVERIFY(container->geometry().top() < m_window->height() / 4);

    const QString text = m_window->appInstance()->qrcodeString();
    QCOMPARE(item(kPanel, "qrcode")->property("qrcode").toString(), text);
    if (text.isEmpty())
        QSKIP("this machine has no IPv4 address besides 127.0.0.1: no pairing code");
    QVERIFY(text.startsWith("https://app.example/get?url="));
    if (QStandardPaths::findExecutable("zbarimg").isEmpty())
        QSKIP("zbarimg is not installed (scripts/deps.sh)");
    QTemporaryDir dir;
    // The grab is retried for up to 10 s, since the panel's first frames may not show the code
    // yet.
    QTRY_COMPARE_WITH_TIMEOUT(zbarDecode(page(kPanel)->grabFramebuffer(), dir.path()), text, 10000);
}

void TestQrcodePanel::autoOpenBoxShowsReceivedPictures()
{
    const QString jpeg = LvTest::firstTestJpeg();
    if (jpeg.isEmpty())
        QSKIP("the third-party pictures are not on this machine (LUMIVUE_TESTDATA)");
    QTRY_VERIFY(item(kPanel, "autoOpenBox"));
    QQuickItem *box = item(kPanel, "autoOpenBox");
    QVERIFY(!box->property("checked").toBool());
    CKSAppSetting *setting = CKSAppSetting::instance();
    // Auto-open starts off, both in the box and in the stored setting.
    QVERIFY(!setting->value("transfer/auto_open", false).toBool());

    CKSAppInstance *session = m_window->appInstance();
    // downloadPath is joined without a separator, so it ends with one.
    const QString folder = session->controllerConfig().downloadPath + "13800138000/";
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(jpeg, folder + "IMG_2.jpg"));
    session->onDownloadFinish("g3", true, folder + "IMG_2.jpg");
    QTest::qWait(200);
    // With auto-open off, a finished download leaves the viewer's file unchanged.
    QVERIFY(m_window->getCurrentFile() != folder + "IMG_2.jpg");

    click(page(kPanel), box);
    QTRY_VERIFY(box->property("checked").toBool());
    // Checking the box writes transfer/auto_open at once, so the next finished download opens its
    // file in the viewer.
    QVERIFY(setting->value("transfer/auto_open", false).toBool());
    session->onDownloadFinish("g4", true, folder + "IMG_2.jpg");
    QTRY_COMPARE(m_window->getCurrentFile(), folder + "IMG_2.jpg");
}

void TestQrcodePanel::closeButtonClosesThePanel()
{
    QTRY_VERIFY(item(kPanel, "qrcodePanelClose"));
    click(page(kPanel), item(kPanel, "qrcodePanelClose"));
    // The panel counts as closed whether its container is gone or only hidden.
    QTRY_VERIFY(!m_window->dialogHost()->container(kPanel) || !m_window->dialogHost()->container(kPanel)->isVisible());
}

LV_QTEST_MAIN_WITHOUT_SECRET_STORE(TestQrcodePanel)

#include "test_qrcodepanel.moc"
