// The main window offscreen against the real reference service: the header's
// login control opens the login dialog, the dialog logs in, the header shows
// the user's name, and logging out brings the control back.

#include <QApplication>
#include <QDir>
#include <QQuickItem>
#include <QQuickWidget>
#include <QtTest>
#include <cmath>
#include <memory>

#include "lvserviceprocess.h"
#include "lvtestfixture.h"
#include "lvtestmain.h"
#include "mainwindow/cksdialoghost.h"
#include "mainwindow/cksmainwindow.h"
#include "online/cksappinstance.h"
#include "shell/cksappsetting.h"
#include "shell/kslog.h"

namespace {

// Filled by collectQmlWarnings and checked at the end of headerShowsLoggedOnName, which runs last.
QStringList g_qmlWarnings;
// Only non-debug messages from the two QML files are kept, and messages are not passed on to the
// previous handler.
void collectQmlWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // This program folder has no skin, so missing pictures are expected (read
    // directly or through the icon provider).
    if (type != QtDebugMsg && (message.contains("KsHeaderBar.qml") || message.contains("KsLoginDlg.qml"))
        && !message.contains("Cannot open") && !message.contains("Failed to get image from provider"))
        g_qmlWarnings << message;
}

// Contrast ratio of two colours as WCAG defines it (1 to 21).
double contrast(const QColor &a, const QColor &b)
{
    // Relative luminance: each channel is linearised (divided by 12.92 below 0.03928, otherwise
    // raised to the power 2.4), then weighted.
    const auto luminance = [](const QColor &c) {
        const auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The 0.05 on both sides bounds the ratio. White against black gives (1 + 0.05) / (0 + 0.05) =
    // 21, and equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast any pixel of rect has against the background: the
// core of a glyph, where anti-aliasing does not blend.
double strongestContrast(const QImage &image, const QRect &rect, const QColor &background)
{
    // Starts at 1, the ratio of a pixel equal to the background. An empty or off-image rect
    // therefore returns 1 and fails any 4.5 check.
    double best = 1;
    // Clipped to the image, so pixelColor is never called outside it.
    const QRect inside = rect.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            best = std::max(best, contrast(image.pixelColor(x, y), background));
    return best;
}

} // namespace

class TestLoginWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void checkBoxTextsReadOnTheDialog_data();
    void checkBoxTextsReadOnTheDialog();
    // Slots run in declaration order, so this test comes last and its final check covers warnings
    // gathered during both tests.
    void headerShowsLoggedOnName();

private:
    QQuickItem *headerItem(const char *name) const;

    std::unique_ptr<LvTestEnvironment> m_env;
    // The reference service runs as its own process for the whole run.
    std::unique_ptr<LvServiceProcess> m_service;
    CKSMainWindow *m_window = nullptr;
    QtMessageHandler m_previousHandler = nullptr;
};

void TestLoginWindow::initTestCase()
{
    // The resources must be registered before the window loads any QML from them.
    Q_INIT_RESOURCE(lvdata);
    Q_INIT_RESOURCE(qml);
    m_env = std::make_unique<LvTestEnvironment>();
    QVERIFY(m_env->isValid());
    m_service = std::make_unique<LvServiceProcess>();
    QVERIFY2(m_service->start(), qPrintable(m_service->errorText()));
    // The display name contains markup, so later checks can tell whether it is shown as plain
    // text.
    QVERIFY(m_service->addUser("dora", "pw-dora-1", "Dora <i>D</i>"));
    const QString appDir = m_env->path("program");
    // The program settings pointing at the service must be written before CKSAppSetting is created
    // from that folder.
    QVERIFY(m_service->writeProgramSetting(appDir));
    CKSAppSetting::createInstance(appDir);
    // Installed before the window exists, so warnings raised while the QML loads are caught; the
    // old handler is kept to restore.
    m_previousHandler = qInstallMessageHandler(collectQmlWarnings);
    m_window = new CKSMainWindow;
    m_window->show();
}

void TestLoginWindow::cleanupTestCase()
{
    // The window goes first, while the handler and log still exist, then the service and the
    // environment.
    delete m_window;
    qInstallMessageHandler(m_previousHandler);
    KSLog::close();
    m_service.reset();
    m_env.reset();
}

QQuickItem *TestLoginWindow::headerItem(const char *name) const
{
    // The root object may still be null while the view loads, so callers poll with QTRY_VERIFY.
    QQuickItem *root = m_window->rootView()->rootObject();
    return root ? root->findChild<QQuickItem *>(name) : nullptr;
}

void TestLoginWindow::checkBoxTextsReadOnTheDialog_data()
{
    QTest::addColumn<QByteArray>("box");
    QTest::addColumn<QString>("text");
    // A null text leaves the agreement box's own label alone, while the remember box is given a
    // text so that glyphs get drawn.
    QTest::newRow("agreement") << QByteArray("loginAgree") << QString();
    QTest::newRow("remember") << QByteArray("loginRemember") << QString("Remember the password");
}

// The check boxes' labels were drawn in the style's dark window text on the
// dialog's dark background: both the bound colour and the drawn glyphs must
// stand out from the background.
void TestLoginWindow::checkBoxTextsReadOnTheDialog()
{
    QFETCH(QByteArray, box);
    QFETCH(QString, text);
    QTRY_VERIFY(headerItem("headerBar"));
    QVERIFY(QMetaObject::invokeMethod(headerItem("headerBar"), "openLogin"));
    const QString page = "KsLoginDlg.qml";
    // The dialog is loaded asynchronously; both its view and its root object must exist before it
    // is used.
    QTRY_VERIFY(m_window->dialogHost()->view(page) && m_window->dialogHost()->view(page)->rootObject());
    QQuickWidget *view = m_window->dialogHost()->view(page);
    QQuickItem *dialog = view->rootObject();
    // Password mode is where both check boxes are tested.
    QVERIFY(QMetaObject::invokeMethod(dialog, "setMode", Q_ARG(QVariant, "pwd")));
    QQuickItem *checkBox = dialog->findChild<QQuickItem *>(box.constData());
    QVERIFY(checkBox);
    if (!text.isEmpty())
        checkBox->setProperty("text", text);
    QVERIFY(!checkBox->property("text").toString().isEmpty());
    auto *label = checkBox->property("contentItem").value<QQuickItem *>();
    QVERIFY(label);
    const QColor background = dialog->property("color").value<QColor>();
    const QColor bound = label->property("color").value<QColor>();
    // The 4.5 minimum ratio is applied to the colour bound in QML first, before any pixels are
    // looked at.
    QVERIFY2(contrast(bound, background) >= 4.5, qPrintable(QString("%1 on %2").arg(bound.name(), background.name())));

    // The frame is grabbed only after layout has given the label a width and made it visible.
    QTRY_VERIFY(label->width() > 0 && label->isVisible());
    const QImage drawn = view->grabFramebuffer();
    // The grabbed image is in device pixels, so scene coordinates are scaled. With a ratio of 2, a
    // glyph at scene (10, 20) starts at pixel (20, 40).
    const qreal ratio = drawn.devicePixelRatio();
    // Only the glyphs' box: the label's padding holds the check box's indicator.
    const QRectF glyphs(label->property("leftPadding").toReal(), label->property("topPadding").toReal(),
                        label->property("contentWidth").toReal(), label->property("contentHeight").toReal());
    // Requires a real text area, so the pixel scan is not run on an empty box that would pass.
    QVERIFY(glyphs.width() > 10 && glyphs.height() > 5);
    const QRectF area = label->mapRectToScene(glyphs);
    const QRect pixels(QPointF(area.topLeft() * ratio).toPoint(), QPointF(area.bottomRight() * ratio).toPoint());
    // Edge pixels blend into the background, so only the strongest pixel in the glyph box is held
    // to the ratio.
    QVERIFY2(strongestContrast(drawn, pixels, background) >= 4.5, qPrintable(box));
    m_window->closeDialog(page);
    // Waits until the dialog's container is gone, so the next row opens a fresh dialog.
    QTRY_VERIFY(!m_window->dialogHost()->container(page));
}

void TestLoginWindow::headerShowsLoggedOnName()
{
    QTRY_VERIFY(headerItem("headerLogin"));
    QQuickItem *login = headerItem("headerLogin");
    QQuickItem *name = headerItem("headerUserName");
    QVERIFY(name);
    // Starts logged out: the login control shows and the name does not.
    QVERIFY(login->isVisible());
    QVERIFY(!name->isVisible());

    QVERIFY(QMetaObject::invokeMethod(headerItem("headerBar"), "openLogin"));
    const QString page = "KsLoginDlg.qml";
    QTRY_VERIFY(m_window->dialogHost()->view(page) && m_window->dialogHost()->view(page)->rootObject());
    QQuickItem *dialog = m_window->dialogHost()->view(page)->rootObject();
    QVERIFY(QMetaObject::invokeMethod(dialog, "setMode", Q_ARG(QVariant, "pwd")));
    dialog->findChild<QQuickItem *>("loginAccount")->setProperty("text", "dora");
    dialog->findChild<QQuickItem *>("loginPassword")->setProperty("text", "pw-dora-1");
    dialog->findChild<QQuickItem *>("loginAgree")->setProperty("checked", true);
    // The fields are filled through their properties, then the dialog's own login function sends
    // the request to the service.
    QVERIFY(QMetaObject::invokeMethod(dialog, "login"));

    // Up to ten seconds for the round trip to the service.
    QTRY_VERIFY_WITH_TIMEOUT(name->isVisible(), 10000);
    QVERIFY(!login->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(name->property("text").toString(), QString("Dora <i>D</i>"), 10000);
    // The markup in the name must show literally, which the plain-text format ensures.
    QCOMPARE(name->property("textFormat").toInt(), int(Qt::PlainText));
    // A successful login closes the dialog.
    QTRY_VERIFY(!m_window->dialogHost()->container(page));

    // Logging out through the app instance must switch the header back as well.
    m_window->appInstance()->logoutUser();
    QTRY_VERIFY(login->isVisible());
    QVERIFY(!name->isVisible());
    QVERIFY2(g_qmlWarnings.isEmpty(), qPrintable(g_qmlWarnings.join('\n')));
}

LV_QTEST_MAIN_WITHOUT_SECRET_STORE(TestLoginWindow)

#include "test_loginwindow.moc"
