// The session with the transfer controller it makes, against the real
// reference service, relay and phone simulator on 127.0.0.1: a login through
// the session registers its account at the relay; a picture a phone offers
// through the relay is taken without asking and lands in the account's
// download folder with the "mobile pic" flag set; the chosen file goes to a
// phone; the online functions answer through the controller; logout
// unregisters.

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "cmaincontroller.h"
#include "csendfilemodel.h"
#include "lvphoneprocess.h"
#include "lvrelayprocess.h"
#include "lvserviceprocess.h"
#include "lvtestfixture.h"
#include "lvtransferpicture.h"
#include "lvtransferwaits.h"
#include "mainwindow/cksmsgbox.h"
#include "online/cksappinstance.h"
#include "shell/cksappsetting.h"

namespace {

// Drives a whole session, meaning the app instance, its settings and the transfer controller it
// builds, with a phone simulator started inside each test. initTestCase starts the service with
// one account and a relay that checks tokens at the service's user information address. start()
// writes a settings file into a fresh folder and builds the instance on it. cleanup destroys the
// instance and then the settings singleton, so the next start() begins from nothing. Each test
// logs in through the instance and checks its signals, its list model and its controller.
const QString kAccount = QStringLiteral("dora@example.com");
const QString kPassword = QStringLiteral("pw-dora-7");

} // namespace

class TestSessionTransfer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void phoneOffersThroughRelayAfterLogin();
    void chosenFileGoesToPhone();
    void onlineFunctionsAnswerThroughController();
    void endedTokenUnregisters();

private:
    CKSAppInstance *start();
    bool logIn();

    std::unique_ptr<LvTestEnvironment> m_env;
    std::unique_ptr<LvServiceProcess> m_service;
    std::unique_ptr<LvRelayProcess> m_relay;
    std::unique_ptr<CKSAppInstance> m_app;
    QString m_picture;
    // Numbers the folders start() makes, so each test's settings file is its own.
    int m_starts = 0;
};

void TestSessionTransfer::initTestCase()
{
    m_picture = LvTransferTest::smallPicture();
    // A skip here skips every test of the class.
    if (m_picture.isEmpty())
        QSKIP("no test pictures (LUMIVUE_TESTDATA)");
    m_env = std::make_unique<LvTestEnvironment>();
    QVERIFY(m_env->isValid());
    m_service = std::make_unique<LvServiceProcess>();
    QVERIFY2(m_service->start(), qPrintable(m_service->errorText()));
    QVERIFY(m_service->addUser(kAccount, kPassword, "Dora"));
    m_relay = std::make_unique<LvRelayProcess>();
    QVERIFY(m_relay->startRelay({"--token-check-url", m_service->url("/api/v1/pc/getUserInfo")}));
}

void TestSessionTransfer::cleanup()
{
    // The instance goes before the settings it was built from; destroying the singleton lets the
    // next start() create settings for its own folder.
    m_app.reset();
    CKSAppSetting::destroyInstance();
}

void TestSessionTransfer::cleanupTestCase()
{
    m_relay.reset();
    m_service.reset();
    m_env.reset();
}

// The program installed for the service and the relay, its direct port a free one.
CKSAppInstance *TestSessionTransfer::start()
{
    const QString appDir = m_env->path(QStringLiteral("program%1").arg(++m_starts));
    LvTest::writeFile(appDir + "/setting/setting.ini",
                      QStringLiteral("[transfer]\nBackEndUrl=%1\nserverip=127.0.0.1\nserverport=%2\np2pport=%3\n")
                          .arg(m_service->baseUrl())
                          .arg(m_relay->port())
                          .arg(LvTransferTest::unusedPort())
                          .toUtf8());
    m_app = std::make_unique<CKSAppInstance>(CKSAppSetting::createInstance(appDir));
    return m_app.get();
}

bool TestSessionTransfer::logIn()
{
    m_app->setUsername(kAccount);
    m_app->setPassword(kPassword);
    m_app->loginUser();
    // loginUser only starts the login; the instance counts as logged in once the IM side reports
    // it, within 10 s.
    return QTest::qWaitFor([this] { return m_app->userIMLogined(); }, 10000);
}

void TestSessionTransfer::phoneOffersThroughRelayAfterLogin()
{
    CKSAppInstance *app = start();
    // Before any login the controller works under the anonymous account.
    QCOMPARE(app->controller()->account(), QStringLiteral("anonymous"));
    QVERIFY(logIn());
    QVERIFY(app->userLogined());
    QCOMPARE(app->controller()->account(), kAccount);
    QVERIFY(app->controller()->isLoggedIn());

    QSignalSpy finished(app, &CKSAppInstance::downloadFinish);
    LvPhoneProcess phone({"send", "--relay", m_relay->address(), "--account", kAccount, "--file", m_picture,
                          "--service", m_service->baseUrl()});
    // Taken without asking (auto-receive 2: after 100 ms) and fetched from the service.
    QVERIFY2(finished.wait(20000), qPrintable(phone.lines().join('\n')));
    // downloadFinish carries success in its second argument and the saved path in its third.
    QCOMPARE(finished.at(0).at(1).toBool(), true);
    const QString path = finished.at(0).at(2).toString();
    // The file lands under the download path in a folder named after the account, keeping the
    // phone's file name.
    QCOMPARE(path, CKSAppSetting::instance()->getDownloadPath() + kAccount + "/" + QFileInfo(m_picture).fileName());
    QCOMPARE(LvTest::readFile(path), LvTest::readFile(m_picture));
    QVERIFY(app->newDownload());
    // The phone logs the 200 it got in answer to its offer, and the single row shows the same
    // result.
    QVERIFY(phone.waitLine("answer 200"));
    QCOMPARE(app->sendFileModel()->rowCount(), 1);
    QCOMPARE(app->sendFileModel()->data(app->sendFileModel()->index(0), CSendFileModel::ResultRole).toInt(), 200);

    QSignalSpy unregistered(app->controller(), &CMainController::userUnregister);
    // Logout ends the IM login and makes the controller anonymous before it returns; the relay's
    // unregister answer comes later as a signal, and by then the list is empty.
    app->logoutUser();
    QVERIFY(!app->userIMLogined());
    QCOMPARE(app->controller()->account(), QStringLiteral("anonymous"));
    QVERIFY(unregistered.wait(5000));
    QCOMPARE(unregistered.at(0).at(0).toBool(), true);
    QCOMPARE(app->sendFileModel()->rowCount(), 0);
}

void TestSessionTransfer::chosenFileGoesToPhone()
{
    CKSAppInstance *app = start();
    QTemporaryDir out;
    LvPhoneProcess phone({"receive", "--relay", m_relay->address(), "--account", kAccount, "--out", out.path()});
    // The phone registers at the relay before the PC logs in, so it is there to be offered the
    // file.
    QVERIFY2(phone.waitLine("register 200"), qPrintable(phone.lines().join('\n')));
    QVERIFY(logIn());
    QSignalSpy ended(app, &CKSAppInstance::iphoneSendEnd);
    app->setFilePath(m_picture);
    app->setCurrentTarget(kAccount);
    // sendSelectedFile sends the file and target set above, records a current guid and puts the
    // target first among the recent ones.
    app->sendSelectedFile();
    QVERIFY(!app->currentGuid().isEmpty());
    QCOMPARE(app->recentTarget().value(0), kAccount);
    QVERIFY2(ended.wait(15000), qPrintable(phone.lines().join('\n')));
    // The signal names the event in its first argument and carries the result, 200, in its second.
    QCOMPARE(ended.at(0).at(0).toString(), QStringLiteral("iphoneSendEnd"));
    QCOMPARE(ended.at(0).at(1).toInt(), 200);
    const QString name = QFileInfo(m_picture).fileName();
    const QByteArray bytes = LvTest::readFile(m_picture);
    QVERIFY2(phone.waitLine(QStringLiteral("received %1 %2").arg(name).arg(bytes.size())),
             qPrintable(phone.lines().join('\n')));
    QCOMPARE(LvTest::readFile(out.filePath(name)), bytes);
}

void TestSessionTransfer::onlineFunctionsAnswerThroughController()
{
    CKSAppInstance *app = start();
    QVERIFY(logIn());
    QSignalSpy styles(app, &CKSAppInstance::replyAIGCStyleList);
    app->doGetAIGCStyleList();
    QVERIFY(styles.wait(10000));
    // A status of 0 and a non-empty list in the third argument show that the style list came back
    // through the controller.
    QCOMPARE(styles.at(0).at(0).toInt(), 0);
    QVERIFY(!styles.at(0).at(2).toJsonArray().isEmpty());
    QSignalSpy updated(app, &CKSAppInstance::updateUserInfo);
    app->getUserInfo();
    QVERIFY(updated.wait(10000));
    QCOMPARE(updated.at(0).at(0).toString(), kAccount);
    QCOMPARE(updated.at(0).at(1).toBool(), true);
    QCOMPARE(updated.at(0).at(2).toString(), CKSAppSetting::instance()->getDownloadPath() + kAccount + "/file/");
}

// An ended token found by the user information logs the user out (after the
// warning box): the account leaves the relay and the transfer is anonymous again.
void TestSessionTransfer::endedTokenUnregisters()
{
    CKSAppInstance *app = start();
    QVERIFY(logIn());
    // The service ends the account's tokens, so the next user information request finds the login
    // ended.
    QVERIFY(m_service->admin({"--expire-tokens", kAccount}));
    QSignalSpy unregistered(app->controller(), &CMainController::userUnregister);
    QTimer closer;
    // The warning box waits for a click; every 20 ms any visible one is pressed OK so the logout
    // can go on.
    connect(&closer, &QTimer::timeout, [] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<CKSMsgBox *>(widget);
            if (box && box->isVisible())
                box->OnButtonOK();
        }
    });
    closer.start(20);
    app->getUserInfo();
    QVERIFY(unregistered.wait(10000));
    QVERIFY(!app->userIMLogined());
    QCOMPARE(app->controller()->account(), QStringLiteral("anonymous"));
}

QTEST_MAIN(TestSessionTransfer)
#include "test_sessiontransfer.moc"
