// The main window offscreen against the real reference service: the header's
// login control opens the login dialog, the dialog logs in, the header shows
// the user's name, and logging out brings the control back.

#include <QApplication>
#include <QDir>
#include <QQuickItem>
#include <QQuickWidget>
#include <QtTest>
#include <memory>

#include "lvserviceprocess.h"
#include "lvtestfixture.h"
#include "mainwindow/cksdialoghost.h"
#include "mainwindow/cksmainwindow.h"
#include "online/cksappinstance.h"
#include "shell/cksappsetting.h"
#include "shell/kslog.h"

namespace {

QStringList g_qmlWarnings;
void collectQmlWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // This program folder has no skin, so missing pictures are expected.
    if (type != QtDebugMsg && (message.contains("KsHeaderBar.qml") || message.contains("KsLoginDlg.qml"))
        && !message.contains("Cannot open"))
        g_qmlWarnings << message;
}

} // namespace

class TestLoginWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void headerShowsLoggedOnName();

private:
    QQuickItem *headerItem(const char *name) const;

    std::unique_ptr<LvTestEnvironment> m_env;
    std::unique_ptr<LvServiceProcess> m_service;
    CKSMainWindow *m_window = nullptr;
    QtMessageHandler m_previousHandler = nullptr;
};

void TestLoginWindow::initTestCase()
{
    Q_INIT_RESOURCE(lvdata);
    Q_INIT_RESOURCE(qml);
    m_env = std::make_unique<LvTestEnvironment>();
    QVERIFY(m_env->isValid());
    m_service = std::make_unique<LvServiceProcess>();
    QVERIFY2(m_service->start(), qPrintable(m_service->errorText()));
    QVERIFY(m_service->addUser("dora", "pw-dora-1", "Dora <i>D</i>"));
    const QString appDir = m_env->path("program");
    QVERIFY(LvTest::writeFile(appDir + "/setting/setting.ini",
                              "[transfer]\nBackEndUrl=" + m_service->baseUrl().toUtf8() + "\n"));
    CKSAppSetting::createInstance(appDir);
    m_previousHandler = qInstallMessageHandler(collectQmlWarnings);
    m_window = new CKSMainWindow;
    m_window->show();
}

void TestLoginWindow::cleanupTestCase()
{
    delete m_window;
    qInstallMessageHandler(m_previousHandler);
    KSLog::close();
    m_service.reset();
    m_env.reset();
}

QQuickItem *TestLoginWindow::headerItem(const char *name) const
{
    QQuickItem *root = m_window->rootView()->rootObject();
    return root ? root->findChild<QQuickItem *>(name) : nullptr;
}

void TestLoginWindow::headerShowsLoggedOnName()
{
    QTRY_VERIFY(headerItem("headerLogin"));
    QQuickItem *login = headerItem("headerLogin");
    QQuickItem *name = headerItem("headerUserName");
    QVERIFY(name);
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
    QVERIFY(QMetaObject::invokeMethod(dialog, "login"));

    QTRY_VERIFY_WITH_TIMEOUT(name->isVisible(), 10000);
    QVERIFY(!login->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(name->property("text").toString(), QString("Dora <i>D</i>"), 10000);
    QCOMPARE(name->property("textFormat").toInt(), int(Qt::PlainText));
    QTRY_VERIFY(!m_window->dialogHost()->container(page));

    m_window->appInstance()->logoutUser();
    QTRY_VERIFY(login->isVisible());
    QVERIFY(!name->isVisible());
    QVERIFY2(g_qmlWarnings.isEmpty(), qPrintable(g_qmlWarnings.join('\n')));
}

int main(int argc, char **argv)
{
    // No desktop secret store here: the session bus points nowhere.
    qputenv("DBUS_SESSION_BUS_ADDRESS",
            "unix:path=" + QDir::tempPath().toUtf8() + "/lumivue-no-bus-"
                + QByteArray::number(QCoreApplication::applicationPid()));
    QApplication app(argc, argv);
    TestLoginWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_loginwindow.moc"
