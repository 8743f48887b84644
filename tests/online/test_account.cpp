// Logging in against the real reference service on 127.0.0.1: password and
// one-time code, the user's information, logout, the automatic login of a
// second start, an ended token, and a service that never answers.

#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <memory>

#include "lvboxcloser.h"
#include "lvserviceprocess.h"
#include "lvtestfixture.h"
#include "lvtestmain.h"
#include "mainwindow/cksmsgbox.h"
#include "online/cksappinstance.h"
#include "online/cloginrequests.h"
#include "online/csecretstore.h"
#include "online/cstartupthread.h"
#include "shell/cksappsetting.h"

namespace {

// Accepts connections and never answers.
class SilentServer : public QTcpServer
{
public:
    // Listens on the loopback address at a port the system picks, so baseUrl() gives the port read
    // after listen; each test makes its own server, so counts never carry over.
    SilentServer() { listen(QHostAddress::LocalHost); }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }
    int accepted = 0;

protected:
    // Each connection goes into a socket parented to the server, so it stays open and unanswered
    // until the server is destroyed; accepted counts them, and tests read it to prove a request
    // was or was not sent.
    void incomingConnection(qintptr handle) override
    {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(handle);
        ++accepted;
    }
};

} // namespace

// Each test gets a fresh program instance from start(), all against the one service that
// initTestCase starts, and cleanup drops the instance and the settings singleton so the next test
// begins with neither.
class TestAccount : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void loginUserFetchesUserInfo();
    void loginUserNeedsNameAndPassword_data();
    void loginUserNeedsNameAndPassword();
    void dialogPasswordLogin();
    void dialogCodeLogin();
    void dialogFailureTexts_data();
    void dialogFailureTexts();
    void logout();
    void autoLoginOnSecondStart();
    void autoLoginSkipped_data();
    void autoLoginSkipped();
    void expiredTokenWarnsOnce();
    void silentServiceKeepsEventLoopTurning();
    void silentServiceEndsStartUpThread();

private:
    CKSAppInstance *start(const QString &backEndUrl, const QByteArray &userIni = QByteArray());
    void dialogLogin(const QString &account, const QString &password);

    std::unique_ptr<LvTestEnvironment> m_env;
    std::unique_ptr<LvServiceProcess> m_service;
    std::unique_ptr<CKSAppInstance> m_app;
    // Numbers the starts, giving each its own program folder (program1, program2, ...), so no
    // settings pass between starts except what userIni brings.
    int m_starts = 0;
};

// The service and its three accounts live for the whole class; if the service fails to start, the
// check reports the service's own error text.
void TestAccount::initTestCase()
{
    m_env = std::make_unique<LvTestEnvironment>();
    QVERIFY(m_env->isValid());
    m_service = std::make_unique<LvServiceProcess>();
    QVERIFY2(m_service->start(), qPrintable(m_service->errorText()));
    QVERIFY(m_service->addUser("alice", "s3cret-A", "Alice <b>A</b>"));
    QVERIFY(m_service->addUser("bob@example.com", "hunter2"));
    QVERIFY(m_service->addUser("carol", "pw-carol", "Carol"));
}

// The instance goes first, then the settings singleton that start() handed to it.
void TestAccount::cleanup()
{
    m_app.reset();
    CKSAppSetting::destroyInstance();
}

// Released in the reverse of the order initTestCase made them.
void TestAccount::cleanupTestCase()
{
    m_service.reset();
    m_env.reset();
}

// A start of the program installed for the service at backEndUrl, with a
// user settings file when one is given (as an earlier run left it).
CKSAppInstance *TestAccount::start(const QString &backEndUrl, const QByteArray &userIni)
{
    // Each call replaces the previous instance, so a pointer from an earlier start() dangles
    // afterwards; autoLoginOnSecondStart reassigns app for that reason.
    m_app.reset();
    CKSAppSetting::destroyInstance();
    const QString appDir = m_env->path(QStringLiteral("program%1").arg(++m_starts));
    LvTest::writeFile(appDir + "/setting/setting.ini", "[transfer]\nBackEndUrl=" + backEndUrl.toUtf8() + "\n");
    // A throwaway singleton is made only to learn the path of the user settings file and is
    // destroyed again, so the file is written before the instance below is created.
    if (!userIni.isEmpty()) {
        const QString file = CKSAppSetting::createInstance(appDir)->getUserSettingFile();
        CKSAppSetting::destroyInstance();
        LvTest::writeFile(file, userIni);
    }
    CKSAppSetting *setting = CKSAppSetting::createInstance(appDir);
    m_app = std::make_unique<CKSAppInstance>(setting);
    return m_app.get();
}

// The spy is attached before the call, so a reply emitted quickly is not missed; a first argument
// of 0 is a successful login.
void TestAccount::dialogLogin(const QString &account, const QString &password)
{
    QSignalSpy replied(m_app.get(), &CKSAppInstance::dialogLoginReplied);
    QVERIFY(m_app->loginByPassword(account, password));
    QVERIFY(replied.wait(10000));
    QCOMPARE(replied.first().at(0).toInt(), 0);
}

void TestAccount::loginUserFetchesUserInfo()
{
    CKSAppInstance *app = start(m_service->baseUrl());
    CKSAppSetting *setting = CKSAppSetting::instance();
    app->setUsername("alice");
    app->setPassword("s3cret-A");
    // loginUser() returns before the reply, so userLogined is still false on the next line; the
    // account number comes later with the user information, hence the separate waits.
    app->loginUser();
    QVERIFY(!app->userLogined()); // asynchronous
    QTRY_VERIFY_WITH_TIMEOUT(app->userLogined(), 10000);
    // The user information follows and names the account.
    QTRY_COMPARE_WITH_TIMEOUT(setting->getAccountNo(), QString("alice"), 10000);
    QTRY_COMPARE(app->loginUserName(), QString("alice"));
    QVERIFY(setting->getUserLogon());
    QCOMPARE(setting->getUserName(), QString("Alice <b>A</b>"));
    QCOMPARE(app->displayName(), QString("Alice <b>A</b>"));
    QVERIFY(setting->getUserId().toLongLong() > 0);
    const QString token = setting->getUserToken();
    // The token is 64 characters long, and after saveSetting its text must not appear in the user
    // settings file.
    QCOMPARE(token.size(), 64);
    setting->saveSetting();
    QVERIFY(!LvTest::readFile(setting->getUserSettingFile()).contains(token.toLatin1()));
    // The pairing code offers the account while logged in, "anonymous" after.
    if (!app->localIPList().isEmpty()) {
        QVERIFY2(app->qrcodeString().endsWith("&account=alice"), qPrintable(app->qrcodeString()));
        app->logoutUser();
        QVERIFY2(app->qrcodeString().endsWith("&account=anonymous"), qPrintable(app->qrcodeString()));
    }
}

void TestAccount::loginUserNeedsNameAndPassword_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::newRow("no password") << "alice"
                                 << "";
    QTest::newRow("no name") << ""
                             << "s3cret-A";
}

// Each row leaves out one of the two fields, and loginUser must send nothing: after 300 ms the
// silent server has accepted no connection.
void TestAccount::loginUserNeedsNameAndPassword()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    SilentServer silent;
    CKSAppInstance *app = start(silent.baseUrl());
    app->setUsername(name);
    app->setPassword(password);
    app->loginUser();
    QTest::qWait(300);
    QCOMPARE(silent.accepted, 0);
}

void TestAccount::dialogPasswordLogin()
{
    CKSAppInstance *app = start(m_service->baseUrl());
    // userLoginedChanged must fire exactly once over the whole dialog login.
    QSignalSpy logined(app, &CKSAppInstance::userLoginedChanged);
    dialogLogin("bob@example.com", "hunter2");
    CKSAppSetting *setting = CKSAppSetting::instance();
    QVERIFY(setting->getUserLogon());
    QCOMPARE(setting->getAccountNo(), QString("bob@example.com"));
    QCOMPARE(setting->getUserFlag(), QString("0"));
    QTRY_VERIFY_WITH_TIMEOUT(app->userLogined(), 10000);
    QCOMPARE(app->loginUserName(), QString("bob@example.com"));
    // With no nick name, displayName falls back to the account.
    QCOMPARE(app->displayName(), QString("bob@example.com")); // no nick name
    QCOMPARE(logined.size(), 1);
}

void TestAccount::dialogCodeLogin()
{
    CKSAppInstance *app = start(m_service->baseUrl());
    const QString mobile = "13912345678";
    QSignalSpy code(app, &CKSAppInstance::codeRequested);
    // Text that is not an account is refused at once, before any request.
    QVERIFY(!app->sendCommonCode("not an account"));
    QVERIFY(app->sendCommonCode(mobile));
    QVERIFY(code.wait(10000));
    QCOMPARE(code.first().at(0).toInt(), 0);
    QCOMPARE(code.first().at(1).toInt(), CLoginRequests::kMobileCountdown);
    // The code the service sent is read back through the service process, as a user would read it
    // from the message.
    const QString sent = m_service->lastCode(mobile);
    QCOMPARE(sent.size(), 4);
    // A three-character prefix is refused without a request, as the code has four characters.
    QVERIFY(!app->loginByCode(mobile, sent.left(3))); // four characters
    QSignalSpy replied(app, &CKSAppInstance::dialogLoginReplied);
    QVERIFY(app->loginByCode(mobile, sent));
    // While the code login is pending the instance is busy, and a second login call returns false.
    QVERIFY(app->isLoginBusy());
    QVERIFY(!app->loginByPassword(mobile, "x")); // one login at a time
    QVERIFY(replied.wait(10000));
    QCOMPARE(replied.first().at(0).toInt(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(app->userLogined(), 10000);
    QCOMPARE(app->loginUserName(), mobile);
}

// Each row pairs inputs with the code that dialogLoginReplied must carry; -1 belongs to the row
// where nothing listens.
void TestAccount::dialogFailureTexts_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<int>("code");
    QTest::newRow("wrong password") << "alice"
                                    << "s3cret-B" << true << 115;
    QTest::newRow("unknown account") << "nobody"
                                     << "pw" << true << 115;
    QTest::newRow("bad e-mail") << "bob@"
                                << "pw" << true << 118;
    QTest::newRow("bad mobile") << "1391234"
                                << "pw" << true << 119;
    QTest::newRow("no service") << "alice"
                                << "s3cret-A" << false << -1;
}

void TestAccount::dialogFailureTexts()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(bool, reachable);
    QFETCH(int, code);
    QString url = m_service->baseUrl();
    // A server listens only to borrow a free port; it goes out of scope at the end of this block,
    // so when start() uses the port nothing listens there and the connection is refused.
    if (!reachable) {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        url = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    }
    CKSAppInstance *app = start(url);
    QSignalSpy replied(app, &CKSAppInstance::dialogLoginReplied);
    QVERIFY(app->loginByPassword(account, password));
    QVERIFY(replied.wait(10000));
    QCOMPARE(replied.first().at(0).toInt(), code);
    const QString text = replied.first().at(1).toString();
    QVERIFY(!text.isEmpty());
    // The text in the reply must equal CLoginRequests::loginText for the same code, and a failed
    // login leaves no logon and no token.
    QCOMPARE(text, CLoginRequests::loginText(code));
    QVERIFY(!app->userLogined());
    QVERIFY(!CKSAppSetting::instance()->getUserLogon());
    QVERIFY(CKSAppSetting::instance()->getUserToken().isEmpty());
}

void TestAccount::logout()
{
    CKSAppInstance *app = start(m_service->baseUrl());
    dialogLogin("carol", "pw-carol");
    QTRY_VERIFY_WITH_TIMEOUT(app->userLogined(), 10000);
    CKSAppSetting *setting = CKSAppSetting::instance();
    QSignalSpy loggedOut(setting, &CKSAppSetting::afterUserLogout);
    // logoutUser acts at once: no wait comes before the checks, and afterUserLogout fires exactly
    // once.
    app->logoutUser();
    QVERIFY(!app->userLogined());
    QCOMPARE(app->displayName(), QString());
    QCOMPARE(loggedOut.size(), 1);
    QVERIFY(!setting->getUserLogon());
    QCOMPARE(setting->getUserToken(), QString());
    QCOMPARE(setting->getUserName(), QString());
}

// A second start finds the token an earlier version left in its settings
// file: it moves to the secret store and the start-up thread logs in with it.
void TestAccount::autoLoginOnSecondStart()
{
    CKSAppInstance *app = start(m_service->baseUrl());
    dialogLogin("alice", "s3cret-A");
    const QString token = CKSAppSetting::instance()->getUserToken();
    QVERIFY(!token.isEmpty());

    // The second start gets a user settings file holding the first start's token under [KSSetting]
    // as UserToken.
    app = start(m_service->baseUrl(), "[KSSetting]\nUserToken=" + token.toLatin1() + "\n");
    CKSAppSetting *setting = CKSAppSetting::instance();
    QCOMPARE(setting->getUserToken(), token);
    // The token is read back, but there is no logon until the thread's reply is applied.
    QVERIFY(!setting->getUserLogon());
    CStartUpThread thread;
    // The connection is made before start(), so the reply from the thread cannot be emitted
    // unheard.
    connect(&thread, &CStartUpThread::autoLoginReplied, app, &CKSAppInstance::applyAutoLogin);
    thread.setAutoLogin(setting->getBackEndUrl(), setting->getUserToken(), setting->getAutoLogin());
    QVERIFY(thread.wantsAutoLogin());
    thread.start();
    QTRY_VERIFY_WITH_TIMEOUT(app->userLogined(), 10000);
    QVERIFY(setting->getUserLogon());
    QTRY_COMPARE_WITH_TIMEOUT(app->loginUserName(), QString("alice"), 10000);
    QCOMPARE(app->displayName(), QString("Alice <b>A</b>"));
    QVERIFY(thread.wait(10000));
    // Once the token has moved, its text is no longer in the user settings file.
    QVERIFY(!LvTest::readFile(setting->getUserSettingFile()).contains(token.toLatin1()));
}

void TestAccount::autoLoginSkipped_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("autoLogin");
    QTest::newRow("switched off") << "some-token"
                                  << "n";
    QTest::newRow("no token") << ""
                              << "y";
}

// A switch of "n" or an empty token makes wantsAutoLogin false; the thread then ends without a
// request, and processEvents delivers any signal queued from the thread before the spy is counted.
void TestAccount::autoLoginSkipped()
{
    QFETCH(QString, token);
    QFETCH(QString, autoLogin);
    SilentServer silent;
    CStartUpThread thread;
    QSignalSpy replied(&thread, &CStartUpThread::autoLoginReplied);
    thread.setAutoLogin(silent.baseUrl(), token, autoLogin);
    QVERIFY(!thread.wantsAutoLogin());
    thread.start();
    QVERIFY(thread.wait(5000));
    QCoreApplication::processEvents();
    QCOMPARE(replied.size(), 0);
    QCOMPARE(silent.accepted, 0);
}

// Two requests meet the ended token: the user is logged out and told once.
void TestAccount::expiredTokenWarnsOnce()
{
    CKSAppInstance *app = start(m_service->baseUrl());
    dialogLogin("carol", "pw-carol");
    QTRY_VERIFY_WITH_TIMEOUT(app->userLogined(), 10000);
    // The service's admin command ends the account's tokens, so both getUserInfo calls below meet
    // the ended token.
    QVERIFY(m_service->admin({"--expire-tokens", "carol"}));
    QSignalSpy messages(app, &CKSAppInstance::showMessageDialog);
    // The closer exists before the requests, so its 20 ms timer closes the warning box instead of
    // leaving it modal; shown must reach 1 and still be 1 after 500 ms more.
    LvBoxCloser closer;
    app->getUserInfo();
    app->getUserInfo();
    QTRY_VERIFY_WITH_TIMEOUT(!CKSAppSetting::instance()->getUserLogon(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(closer.shown, 1, 10000);
    QTest::qWait(500);
    QCOMPARE(closer.shown, 1);
    QVERIFY(!app->userLogined());
    QCOMPARE(CKSAppSetting::instance()->getUserToken(), QString());
    QCOMPARE(messages.size(), 0); // no second "login failed" on top of the warning
}

void TestAccount::silentServiceKeepsEventLoopTurning()
{
    // Two logins to a server that never answers: the 10 ms ticker must reach 20 ticks, at least
    // 200 ms of a turning event loop, while both connections are accepted and the login stays
    // busy.
    SilentServer silent;
    CKSAppInstance *app = start(silent.baseUrl());
    app->setUsername("alice");
    app->setPassword("s3cret-A");
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10);
    app->loginUser();
    QVERIFY(app->loginByPassword("alice", "s3cret-A"));
    QTRY_COMPARE_WITH_TIMEOUT(silent.accepted, 2, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 20, 5000);
    QVERIFY(!app->userLogined());
    QVERIFY(app->isLoginBusy());
}

void TestAccount::silentServiceEndsStartUpThread()
{
    SilentServer silent;
    CStartUpThread thread;
    QSignalSpy replied(&thread, &CStartUpThread::autoLoginReplied);
    thread.setAutoLogin(silent.baseUrl(), "some-token", "y");
    // With a 400 ms silence timeout the thread reports -1; ticks of at least 10 show the loop
    // turned for 100 ms or more meanwhile.
    thread.setSilenceTimeout(400);
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10);
    thread.start();
    QVERIFY(replied.wait(10000));
    QCOMPARE(replied.first().at(0).toInt(), -1);
    QVERIFY(ticks >= 10);
    QVERIFY(thread.wait(5000));

    // Asked to end (as at exit), it does at once.
    CStartUpThread second;
    second.setAutoLogin(silent.baseUrl(), "some-token", "y");
    second.start();
    // The count includes the first thread's connection, so 2 means the second thread's request is
    // in flight before it is interrupted.
    QTRY_COMPARE_WITH_TIMEOUT(silent.accepted, 2, 5000);
    second.requestInterruption();
    QVERIFY(second.wait(5000));
}

LV_QTEST_MAIN_WITHOUT_SECRET_STORE(TestAccount)

#include "test_account.moc"
