// What the program asks of the running reference service when it starts and
// while it runs: the report, the switches, the message timer and the upgrade
// check at start; the inbox polled, shown and marked read; the user's picture
// in the header; the usage record across a restart; and the upgrade offered
// through the question, installed only on yes.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "lvserviceprocess.h"
#include "lvtestfixture.h"
#include "lvtestmain.h"
#include "mainwindow/cksdialoghost.h"
#include "mainwindow/cksmainwindow.h"
#include "online/cksappinstance.h"
#include "online/conlineservices.h"
#include "online/cstartupthread.h"
#include "online/cusermessagemodel.h"
#include "online/cuserrecordmanage.h"
#include "online/filedownloadcontroller.h"
#include "online/fileupdaterequestcontroller.h"
#include "online/upgradebusinessimp.h"
#include "servicetestkeys.h"
#include "shell/cksappsetting.h"
#include "shell/kslog.h"

namespace {

// Name under which dialogHost()->view() and closeDialog() find the inbox page that
// showMessageInfo() opens.
const char kMessagePage[] = "KsMessage.qml";

// List delegates are items of the view, not QObject children of the page.
QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    // Depth-first, pre-order search that starts with the item itself. It returns the first item
    // whose objectName matches, or nullptr when nothing in the subtree has that name.
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

} // namespace

// One main window and one service process serve every slot, and QtTest runs the slots in the order
// they are declared. startRequests reads what the window sent on start. inboxPolledShownAndRead
// logs in as ivy. avatarInHeader needs that login to still hold before it logs out.
// usageRecordSurvivesRestart replaces the window.
class TestOnlineStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void startRequests();
    void inboxPolledShownAndRead();
    void avatarInHeader();
    void upgradeAskedThenInstalledOnlyOnYes_data();
    void upgradeAskedThenInstalledOnlyOnYes();
    void usageRecordSurvivesRestart();

private:
    void startWindow();
    QJsonObject lastRequest(const QString &path, const QString &name = QString()) const;
    QQuickItem *headerItem(const char *name) const;
    bool login(const QString &account, const QString &password);

    // m_keys holds the signing key pair, the upgrade package and the recording installer script.
    // m_appDir is the program directory the service writes its settings into. m_window is owned
    // here: it is deleted in cleanupTestCase and replaced in usageRecordSurvivesRestart.
    std::unique_ptr<LvTestEnvironment> m_env;
    std::unique_ptr<LvServiceProcess> m_service;
    QTemporaryDir m_keys;
    QString m_appDir;
    CKSMainWindow *m_window = nullptr;
};

void TestOnlineStart::initTestCase()
{
    // Registers the qml resource collection so the window's QML pages can be found from this
    // executable.
    Q_INIT_RESOURCE(qml);
    m_env = std::make_unique<LvTestEnvironment>();
    QVERIFY(m_env->isValid());
    QVERIFY(KSLog::open(m_env->path("log.txt")));
    // The private key goes to the service for signing upgrades. The public key is later given to
    // the upgrade code as its trusted key file.
    QVERIFY(ServiceTestKeys::makeSigningKey(m_keys.filePath("signing.pem"), m_keys.filePath("signing.pub")));
    m_service = std::make_unique<LvServiceProcess>();
    // With --record-requests the service keeps each request it gets, which lastRequest() reads
    // back.
    QVERIFY2(m_service->start({"--record-requests", "--signing-key", m_keys.filePath("signing.pem")}),
             qPrintable(m_service->errorText()));
    // The inbox is polled every five seconds instead of every ten minutes.
    QVERIFY(m_service->admin({"--set-param", "messagetimer", "messagetimer", "seconds", "5"}));
    // stylize is cleared here so startRequests can see that a cleared switch reads as off.
    QVERIFY(m_service->admin({"--set-param", "aifunctions", "aifunctions", "stylize", "0"}));
    const QDir packages(m_service->dataDir() + "/package");
    QVERIFY(QDir().mkpath(packages.path()));
    // The 300x200 picture is served under /package as ivy's avatar. avatarInHeader expects a
    // 128x128 copy, which shows the client resizes it rather than storing it as sent.
    QVERIFY(LvTest::makeImage(300, 200).save(packages.filePath("ivy.png")));
    QVERIFY(m_service->admin(
        {"--add-user", "ivy", "pw-ivy-1", "--nick", "Ivy", "--avatar", m_service->url("/package/ivy.png")}));
    m_appDir = m_env->path("program");
    // The settings written here are what CKSAppSetting reads when it is created from m_appDir, so
    // the window started from that directory sends its requests to this service.
    QVERIFY(m_service->writeProgramSetting(m_appDir));
    // The window starts last, after the user, the timer parameter and the switches exist, so its
    // start-up requests already see them.
    startWindow();
}

void TestOnlineStart::startWindow()
{
    // The settings instance must exist before the window, which reads it through
    // CKSAppSetting::instance(). usageRecordSurvivesRestart calls this again on restart.
    CKSAppSetting::createInstance(m_appDir);
    m_window = new CKSMainWindow;
    m_window->show();
}

void TestOnlineStart::cleanupTestCase()
{
    // The window goes first, while the log and the service still exist.
    delete m_window;
    KSLog::close();
    m_service.reset();
    m_env.reset();
}

QJsonObject TestOnlineStart::lastRequest(const QString &path, const QString &name) const
{
    // Every recorded request is scanned and the last match is kept, so the newest request for a
    // path wins. When a name is given it must also equal the query's name. Two queryparambyname
    // calls, for aifunctions and for messagetimer, are told apart this way. The result is empty
    // when nothing matched, which the QTRY loops poll on.
    QJsonObject found;
    for (const QJsonObject &shape : m_service->recordedRequests())
        if (shape.value("path").toString() == path
            && (name.isEmpty() || shape.value("query").toObject().value("name").toString() == name))
            found = shape;
    return found;
}

QQuickItem *TestOnlineStart::headerItem(const char *name) const
{
    // rootObject() is null until the QML has loaded, and this then returns nullptr, so callers
    // retry inside QTRY. findChild walks QObject children, which reaches header items but not list
    // delegates.
    QQuickItem *root = m_window->rootView()->rootObject();
    return root ? root->findChild<QQuickItem *>(name) : nullptr;
}

bool TestOnlineStart::login(const QString &account, const QString &password)
{
    CKSAppInstance *app = m_window->appInstance();
    // A refused loginByPassword returns false at once. Otherwise this waits up to 15 s for
    // userLogined().
    return app->loginByPassword(account, password) && QTest::qWaitFor([app] { return app->userLogined(); }, 15000);
}

void TestOnlineStart::startRequests()
{
    QSignalSpy switches(m_window, &CKSMainWindow::notifySysFuncParamFinished);
    // The upgrade check's fields are read from its query string, while the report below is read
    // from its JSON body.
    QTRY_VERIFY_WITH_TIMEOUT(!lastRequest("/upgradePackage/upgrade").isEmpty(), 15000);
    const QJsonObject upgrade = lastRequest("/upgradePackage/upgrade").value("query").toObject();
    QCOMPARE(upgrade.value("versionNum").toString(), CKSAppSetting::instance()->getSoftWareVersion());
    QCOMPARE(upgrade.value("osType").toString(), FileUpdateRequestController::osType());
    QCOMPARE(upgrade.value("source").toString(), QString("15"));

    QTRY_VERIFY(!lastRequest("/api/v1/common/operationInfo/report").isEmpty());
    const QJsonObject report = lastRequest("/api/v1/common/operationInfo/report").value("body").toObject();
    // The app name is a fixed literal, whereas version and terminal code come from the settings.
    QCOMPARE(report.value("appName").toString(), QString("zePhrola"));
    QCOMPARE(report.value("appVersion").toString(), CKSAppSetting::instance()->getSoftWareVersion());
    QCOMPARE(report.value("terminalCode").toString(), CKSAppSetting::instance()->getTerminalCode());

    const QString params = "/api/v1/common/queryparambyname";
    QTRY_VERIFY(!lastRequest(params, "aifunctions").isEmpty());
    // Both parameter groups are asked for with systype 5.
    QCOMPARE(lastRequest(params, "aifunctions").value("query").toObject().value("systype").toString(), QString("5"));
    QTRY_VERIFY(!lastRequest(params, "messagetimer").isEmpty());
    QCOMPARE(lastRequest(params, "messagetimer").value("query").toObject().value("systype").toString(), QString("5"));
    // The switches have come (maybe before the spy): a set one is on, a cleared one off.
    QTRY_VERIFY(m_window->isFuncEnabled("imageMatting"));
    QVERIFY(!m_window->isFuncEnabled("stylize"));
    QVERIFY(!m_window->isFuncEnabled("noSuchFunction"));
    // The messagetimer value of 5 seconds becomes a 5000 ms poll interval.
    QTRY_COMPARE(m_window->appInstance()->messagePollInterval(), 5000);
    Q_UNUSED(switches)
}

void TestOnlineStart::inboxPolledShownAndRead()
{
    // The message is posted before login, so the first poll after login finds it. A positive id
    // means the service stored it.
    const qint64 first = m_service->postMessage("Welcome <b>Ivy</b>", "First notice", "ivy");
    QVERIFY(first > 0);
    QVERIFY(login("ivy", "pw-ivy-1"));
    CUserMessageModel *inbox = m_window->userMessageModel();
    // Ten seconds leaves room for at least one 5 s poll.
    QTRY_COMPARE_WITH_TIMEOUT(inbox->length(), 1, 10000);
    QCOMPARE(inbox->get(0, "title").toString(), QString("Welcome <b>Ivy</b>"));
    QCOMPARE(inbox->get(0, "describtion").toString(), QString("First notice"));
    QCOMPARE(inbox->get(0, "status").toInt(), 0);
    QVERIFY(CKSAppSetting::instance()->getUserMessageNotRead());
    QTRY_VERIFY(headerItem("headerMessage") && headerItem("headerMessage")->isVisible());
    QTRY_VERIFY(headerItem("headerMessageUnread")->isVisible());

    // A message posted while the program runs comes with the next poll.
    const qint64 second = m_service->postMessage("Second", "Another notice", "ivy");
    // Fifteen seconds spans up to three 5 s polls.
    QTRY_COMPARE_WITH_TIMEOUT(inbox->length(), 2, 15000);
    // The newest message sits at index 0, and maxMessageId() follows the highest id received.
    QCOMPARE(inbox->get(0, "id").toLongLong(), second);
    QCOMPARE(m_window->appInstance()->maxMessageId(), int(second));
    const QJsonObject poll = lastRequest("/api/v1/user/message/getmessagelist").value("body").toObject();
    // The poll that brought the second message carried the first message's id, the highest known
    // at that time.
    QCOMPARE(poll.value("id").toInt(), int(first));

    // Opening the inbox marks the newest shown message, and the older ones, read.
    m_window->showMessageInfo();
    QTRY_VERIFY(m_window->dialogHost()->view(kMessagePage) && m_window->dialogHost()->view(kMessagePage)->rootObject());
    QTRY_VERIFY_WITH_TIMEOUT(!inbox->hasUnread(), 10000);
    QVERIFY(!CKSAppSetting::instance()->getUserMessageNotRead());
    QTRY_VERIFY(!headerItem("headerMessageUnread")->isVisible());
    const QJsonObject viewed = lastRequest("/api/v1/user/message/viewmessage").value("body").toObject();
    // Only the newest id is sent to the service.
    QCOMPARE(viewed.value("id").toInt(), int(second));
    QQuickItem *page = m_window->dialogHost()->view(kMessagePage)->rootObject();
    QQuickItem *title = findItem(page, "messageTitle");
    QVERIFY(title);
    // The title is shown as plain text, so the <b> in the first title appears literally instead of
    // as markup.
    QCOMPARE(title->property("textFormat").toInt(), int(Qt::PlainText));
    // Closed so that later slots start with no dialog open.
    m_window->closeDialog(kMessagePage);
}

void TestOnlineStart::avatarInHeader()
{
    CKSAppInstance *app = m_window->appInstance();
    QVERIFY(app->userLogined());
    // The avatar is fetched after login, so this waits for its file to appear.
    QTRY_VERIFY_WITH_TIMEOUT(!app->avatarFile().isEmpty(), 10000);
    // avatarFile() is a URL string; toLocalFile() turns it into the path on disk.
    const QString stored = QUrl(app->avatarFile()).toLocalFile();
    QVERIFY(stored.startsWith(m_env->appDataPath() + "avatar/"));
    const QImage shown(stored);
    // The 300x200 source is stored at 128x128.
    QCOMPARE(shown.size(), QSize(128, 128));
    QQuickItem *avatar = headerItem("headerAvatar");
    QVERIFY(avatar && avatar->isVisible());
    // The header shows the same URL the app instance holds.
    QCOMPARE(avatar->property("source").toUrl(), QUrl(app->avatarFile()));

    // Logging out empties the inbox and takes the picture away.
    app->logoutUser();
    QTRY_COMPARE(m_window->userMessageModel()->length(), 0);
    QVERIFY(app->avatarFile().isEmpty());
    // On logout the stored picture is deleted and maxMessageId returns to 0.
    QVERIFY(!QFile::exists(stored));
    QCOMPARE(app->maxMessageId(), 0);
    QTRY_VERIFY(!avatar->isVisible());
}

void TestOnlineStart::upgradeAskedThenInstalledOnlyOnYes_data()
{
    // yes is the answer the question callback gives back.
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes starts the installer") << true;
    QTest::newRow("no starts nothing") << false;
}

// The start-up thread's check through to the question, with a running build
// the service's offer replaces.
void TestOnlineStart::upgradeAskedThenInstalledOnlyOnYes()
{
    QFETCH(bool, yes);
    // A 200000-byte filler package. Its build, 30500, is higher than the running 30424, with the
    // first three parts equal.
    const QString package = m_keys.filePath("lumivue-2.5.1.30500.deb");
    QVERIFY(LvTest::writeFile(package, QByteArray(200000, 'p')));
    // The offer is signed with the private key. The readme text must turn up in the question.
    QVERIFY(m_service->admin({"--publish-upgrade", package, "2.5.1.30500", "--os",
                              FileUpdateRequestController::osType(), "--readme", "Faster start", "--notes",
                              "Faster start", "--signing-key", m_keys.filePath("signing.pem")}));
    const QString recorder = m_keys.filePath("installer");
    // The script writes each argument on its own line to <script>.args. Whether that file exists
    // shows whether the installer ran, and its content shows with what.
    QVERIFY(LvTest::writeFile(recorder, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n"));
    QVERIFY(QFile::setPermissions(recorder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Leftovers from the previous data row are removed, as is the app data upgrade folder, so each
    // row starts with neither.
    QFile::remove(recorder + ".args");
    QDir(m_env->appDataPath() + "upgrade").removeRecursively();

    FileDownloadController downloads;
    // This services object runs as build 2.5.1.30424, apart from the window.
    COnlineServices services(CKSAppSetting::instance(), &downloads, "2.5.1.30424");
    // Trusts the public half of the key the offer was signed with.
    services.upgrade()->setTrustedKeyFile(m_keys.filePath("signing.pub"));
    services.setInstallerProgram(recorder);
    QStringList asked;
    // Instead of a dialog, the callback records the title and text and returns the row's answer.
    services.setQuestion([&](const QString &title, const QString &text) {
        asked << title << text;
        return yes;
    });
    QSignalSpy answered(&services, &COnlineServices::upgradeAnswered);
    CStartUpThread thread;
    thread.setUpgradeCheck(CKSAppSetting::instance()->getUpgradeUrl(), "2.5.1.30424",
                           FileUpdateRequestController::osType());
    // The thread's answer signal is connected to the services' onUpgradeAnswer before the thread
    // starts.
    connect(&thread, &CStartUpThread::upgradeAnswered, &services, &COnlineServices::onUpgradeAnswer);
    thread.start();
    // Thirty seconds leaves time for the check, the download and the question.
    QTRY_COMPARE_WITH_TIMEOUT(answered.count(), 1, 30000);
    QVERIFY(thread.wait(5000));
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked.at(0), QString("upgrade title"));
    QVERIFY2(asked.at(1).contains("2.5.1.30500") && asked.at(1).contains("Faster start"), qPrintable(asked.at(1)));
    // Both signal arguments follow the answer, true on yes and false on no.
    QCOMPARE(answered.first().at(0).toBool(), yes);
    QCOMPARE(answered.first().at(1).toBool(), yes);
    const QString installed = services.upgrade()->packagePath();
    if (yes) {
        QTRY_VERIFY(QFile::exists(recorder + ".args"));
        // On yes the installer got exactly one argument: the path of the downloaded package.
        QCOMPARE(LvTest::readFile(recorder + ".args"), (installed + "\n").toUtf8());
    } else {
        // On no there is no event to wait for, so after a short pause the check is that no .args
        // file appeared.
        QTest::qWait(300);
        QVERIFY(!QFile::exists(recorder + ".args"));
    }
}

void TestOnlineStart::usageRecordSurvivesRestart()
{
    // A nested map plus a plain string, to check that both come back from the file unchanged.
    const QVariantMap record{{"localpic", QVariantMap{{"curdir", m_env->root()}}}, {"panel", "online_photo"}};
    m_window->setUserOperRecord(record);
    // The record file is found from the app data path, with false passed to getAppDataPath.
    const QString file = CUserRecordManage::recordFile(CKSAppSetting::instance()->getAppDataPath(false));
    // The write happens later, so the file is polled until it holds the record.
    QTRY_COMPARE(CUserRecordManage::load(file), record);
    // A change just before the end is written as the window goes.
    QVariantMap last = record;
    last.insert("panel", "localpic");
    m_window->setUserOperRecord(last);
    // Deleting the window writes the pending change before it returns, so the file can be read
    // right after.
    delete m_window;
    m_window = nullptr;
    QCOMPARE(CUserRecordManage::load(file), last);
    // A fresh settings instance and window read the record back from the file.
    startWindow();
    QCOMPARE(m_window->getUserOperRecord(), last);
}

LV_QTEST_MAIN_WITHOUT_SECRET_STORE(TestOnlineStart)

#include "test_onlinestart.moc"
