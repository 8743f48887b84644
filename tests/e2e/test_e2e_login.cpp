#include <QDir>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QtTest>
#include <memory>

#include "cwindowmessage.h"
#include "lvprogramrun.h"
#include "lvserviceprocess.h"
#include "lvtestfixture.h"
#include "xserver.h"

// The real program under openbox on a virtual display, against the real
// reference service and a real secret store (gnome-keyring on a private
// session bus): a click on the header's "click login", the account and
// password typed into the login dialog, the header then showing the user
// (picture, name, log-out) instead of the control; a restart logs in by
// itself with the stored token; logging out brings the control back. The
// program runs from a copy of its folder whose settings point at the service.
class TestEndToEndLogin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void loginThroughTheDialogRestartAndLogout();

private:
    bool makeProgramFolder();
    bool startSecretStore();
    bool startProgram();
    bool quitProgram();
    QRect mainWindow() const;
    // The leftmost bright header pixel right of the header's middle: where
    // the user area begins.
    int userAreaLeft(const QImage &shot, const QRect &window) const;
    bool typeText(const QString &text) const { return m_x.xdotool({"type", "--delay", "40", text}); }
    bool key(const QString &name) const { return m_x.xdotool({"key", name}); }
    QByteArray log() const { return LvTest::readFile(m_env->path("tmp/kstmp/LumiVueLog.txt")); }

    XServer m_x;
    std::unique_ptr<LvTestEnvironment> m_env;
    std::unique_ptr<LvServiceProcess> m_service;
    QTemporaryDir m_program;
    std::unique_ptr<QProcess> m_lumivue;
    QProcess m_bus;
    QProcess m_keyring;
    QString m_busAddress;
};

void TestEndToEndLogin::initTestCase()
{
    for (const char *tool : {"Xvfb", "xdotool", "openbox", "dbus-daemon", "gnome-keyring-daemon"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QSKIP("Xvfb, xdotool, openbox, dbus and gnome-keyring are installed by scripts/deps.sh test");
    m_env = std::make_unique<LvTestEnvironment>();
    QVERIFY(QDir().mkpath(m_env->path("tmp")));
    m_service = std::make_unique<LvServiceProcess>();
    QVERIFY2(m_service->start({"--record-requests"}), qPrintable(m_service->errorText()));
    QVERIFY(m_service->addUser("june@example.org", "pw-june-1", "June Abernathy-Lindqvist"));
    QVERIFY(makeProgramFolder());
    QVERIFY(startSecretStore());
    QVERIFY(m_x.start(QSize(1600, 1000)));
    QVERIFY2(m_x.startWindowManager(), "openbox and wmctrl are installed by scripts/deps.sh test");
}

void TestEndToEndLogin::cleanupTestCase()
{
    if (m_lumivue && m_lumivue->state() != QProcess::NotRunning) {
        m_lumivue->kill();
        m_lumivue->waitForFinished();
    }
    // A helper that missed the start-up reports waits for the next start.
    for (int i = 0; i < 20 && CWindowMessage::post("kestrune_kill_msg", 2000, 0) > 0; ++i)
        QTest::qWait(100);
    for (QProcess *process : {&m_keyring, &m_bus}) {
        process->terminate();
        if (!process->waitForFinished(5000))
            process->kill();
    }
}

// A session bus of the test's own with an unlocked keyring in the test's data folder.
bool TestEndToEndLogin::startSecretStore()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", m_env->path("home"));
    QDir().mkpath(m_env->path("home"));
    m_bus.setProcessEnvironment(env);
    m_bus.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
    if (!m_bus.waitForStarted() || !QTest::qWaitFor([this] { return m_bus.canReadLine(); }, 10000))
        return false;
    m_busAddress = QString::fromUtf8(m_bus.readLine()).trimmed();
    env.insert("DBUS_SESSION_BUS_ADDRESS", m_busAddress);
    m_keyring.setProcessEnvironment(env);
    m_keyring.setProcessChannelMode(QProcess::MergedChannels);
    m_keyring.start("gnome-keyring-daemon", {"--foreground", "--unlock", "--components=secrets"});
    if (!m_keyring.waitForStarted())
        return false;
    m_keyring.write("keyring-password-of-the-test");
    m_keyring.closeWriteChannel();
    // Ready once the secret service has its name on the bus.
    return QTest::qWaitFor(
        [&] {
            QProcess ask;
            ask.setProcessEnvironment(env);
            ask.start("dbus-send",
                      {"--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                       "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"});
            return ask.waitForFinished(3000) && ask.readAll().contains("boolean true");
        },
        10000);
}

// The program copied with its settings pointing at the service.
bool TestEndToEndLogin::makeProgramFolder()
{
    if (LvProgramRun::copyProgram(m_program.path(), {{"transfer/BackEndUrl", m_service->baseUrl()}}).isEmpty())
        return false;
    // The dialog opens on the password page.
    QDir().mkpath(m_env->appDataPath());
    QSettings user(m_env->appDataPath() + "config_chs.ini", QSettings::IniFormat);
    user.setValue("KSSetting/LoginModel", "pwd");
    user.sync();
    return user.status() == QSettings::NoError;
}

bool TestEndToEndLogin::startProgram()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", m_x.display());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("TMPDIR", m_env->path("tmp"));
    env.insert("DBUS_SESSION_BUS_ADDRESS", m_busAddress);
    m_lumivue = std::make_unique<QProcess>();
    m_lumivue->setProcessEnvironment(env);
    m_lumivue->setProcessChannelMode(QProcess::MergedChannels);
    m_lumivue->start(m_program.filePath("lumivue"), QStringList());
    if (!m_lumivue->waitForStarted())
        return false;
    if (!QTest::qWaitFor([this] { return log().contains("CKSMainWindow init finished"); }, 20000))
        return false;
    // Give the pages time to draw.
    QTest::qWait(2500);
    return mainWindow().isValid();
}

QRect TestEndToEndLogin::mainWindow() const
{
    QRect largest;
    for (const QRect &window : m_x.windowsOf(m_lumivue->processId()))
        if (qint64(window.width()) * window.height() > qint64(largest.width()) * largest.height())
            largest = window;
    return largest;
}

int TestEndToEndLogin::userAreaLeft(const QImage &shot, const QRect &window) const
{
    const double r = m_x.size().width() / 1920.0;
    const int headerHeight = int(45 * m_x.size().height() / 1080.0);
    // The header's buttons (language, keys and the three window buttons: 40
    // design pixels each, 4 apart, 8 from the edge) are left out.
    const int right = window.right() - int(228 * r) + 2;
    const int left = window.left() + window.width() * 3 / 4;
    for (int x = left; x < right; ++x)
        for (int y = window.top() + 4; y < window.top() + headerHeight - 4; ++y)
            if (qGray(shot.pixel(x, y)) > 150)
                return x;
    return right;
}

bool TestEndToEndLogin::quitProgram()
{
    return m_x.xdotool({"search", "--sync", "--onlyvisible", "--limit", "1", "--pid",
                        QString::number(m_lumivue->processId()), "--name", "Lumi Vue", "windowfocus", "--sync"})
        && m_x.xdotool({"key", "--clearmodifiers", "ctrl+q"}) && m_lumivue->waitForFinished(15000)
        && m_lumivue->exitStatus() == QProcess::NormalExit && m_lumivue->exitCode() == 0;
}

void TestEndToEndLogin::loginThroughTheDialogRestartAndLogout()
{
    QVERIFY2(startProgram(), m_lumivue->readAll().right(4000).constData());
    const QRect window = mainWindow();
    const double r = m_x.size().width() / 1920.0;
    const double hr = m_x.size().height() / 1080.0;
    const int headerMiddle = window.top() + int(45 * hr) / 2;
    const int controlsRight = window.right() - int(228 * r);
    const int controlLeft = userAreaLeft(m_x.screenshot("e2e-login-1-start.png"), window);
    QVERIFY2(controlLeft < controlsRight - 20, "no login control in the header");

    // The dialog: 420 x 480 design pixels in the middle of the window, the
    // fields below the page titles, 24 in from its edges. It is up when its
    // corner shows the dialog's own grey instead of the viewer's.
    const QRect dialog(window.left() + (window.width() - int(420 * r)) / 2,
                       window.top() + (window.height() - int(480 * hr)) / 2, int(420 * r), int(480 * hr));
    const QPoint corner(dialog.left() + int(8 * r), dialog.bottom() - int(8 * hr));
    const int viewerGrey = qGray(m_x.screenshot().pixel(corner));
    // "click login" ends where the window buttons begin.
    QVERIFY(m_x.click(QPoint((controlLeft + controlsRight) / 2, headerMiddle)));
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(qGray(m_x.screenshot().pixel(corner)) - viewerGrey) >= 5, 15000);
    QTest::qWait(300);
    m_x.screenshot("e2e-login-2-dialog.png");
    const int fieldsTop = dialog.top() + int(24 * r) + 22 + int(12 * hr);
    QVERIFY(m_x.click(QPoint(dialog.center().x(), fieldsTop + 20)));
    QVERIFY(typeText("june@example.org"));
    QVERIFY(key("Tab"));
    QVERIFY(typeText("pw-june-1"));
    // Past the remember box to the agreement, ticked; then the login button.
    QVERIFY(key("Tab"));
    QVERIFY(key("Tab"));
    QVERIFY(key("space"));
    QVERIFY(key("Tab"));
    m_x.screenshot("e2e-login-3-filled.png");
    QVERIFY(key("space"));

    // The header shows the user: picture, name and log-out take the control's place.
    QTRY_VERIFY_WITH_TIMEOUT(userAreaLeft(m_x.screenshot(), window) < controlLeft - 100, 15000);
    m_x.screenshot("e2e-login-4-logged-on.png");
    QByteArray output = m_lumivue->readAll();
    QTRY_VERIFY_WITH_TIMEOUT((output += m_lumivue->readAll()).contains("strLoginName= \"june@example.org\""), 10000);
    QVERIFY(quitProgram());
    // The token went to the secret store, never into a settings file.
    for (const QFileInfo &file : QDir(m_env->appDataPath()).entryInfoList({"*.ini"}, QDir::Files))
        QVERIFY2(!LvTest::readFile(file.absoluteFilePath()).toLower().contains("token="), qPrintable(file.fileName()));

    // A new start logs in by itself.
    QVERIFY2(startProgram(), m_lumivue->readAll().right(4000).constData());
    QTRY_VERIFY_WITH_TIMEOUT(userAreaLeft(m_x.screenshot(), window) < controlLeft - 100, 15000);
    m_x.screenshot("e2e-login-5-automatic.png");
    int userInfoAsked = 0;
    for (const QJsonObject &shape : m_service->recordedRequests())
        userInfoAsked += shape.value("path").toString() == "/api/v1/pc/getUserInfo" ? 1 : 0;
    QVERIFY(userInfoAsked >= 2);

    // "Log out" ends where the window buttons begin.
    QVERIFY(m_x.click(QPoint(controlsRight - int(12 * r), headerMiddle)));
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(userAreaLeft(m_x.screenshot(), window) - controlLeft) <= 3, 10000);
    m_x.screenshot("e2e-login-6-logged-out.png");
    QVERIFY(quitProgram());

    // Logged out stays logged out.
    QVERIFY2(startProgram(), m_lumivue->readAll().right(4000).constData());
    QTest::qWait(2000);
    QVERIFY(qAbs(userAreaLeft(m_x.screenshot("e2e-login-7-restart-logged-out.png"), window) - controlLeft) <= 3);
    QVERIFY(quitProgram());
}

QTEST_GUILESS_MAIN(TestEndToEndLogin)
#include "test_e2e_login.moc"
