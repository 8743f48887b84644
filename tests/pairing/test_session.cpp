// The transfer side of the session ("appInstance"): the transfer settings
// file, the pairing text, sending the chosen file, taking offers, the
// controller's reports and what arrives. The controller is a recorder of the
// calls the session makes; the real one reaches the session through the same
// interface.

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "itransfercontrol.h"
#include "lvtestfixture.h"
#include "online/cksappinstance.h"
#include "shell/cksappsetting.h"
#include "shell/ckstranslator.h"
#include "transfer/cpairingcode.h"

namespace {

// The downloadappurl written into setting.ini; both the pairing text and
// controllerConfig().downloadAppUrl are expected to start from it.
const char kAppUrl[] = "https://app.example/lumivue/get";

// Records each call as one line of text; answers with the configured results.
class RecordingControl : public ITransferControl
{
public:
    // Each interface call appends one formatted line, so a test compares the whole sequence, in
    // order, against a QStringList; init() clears it before every test.
    QStringList calls;
    // Returned by every call that reports success; init() sets it back to true.
    bool result = true;
    // The guid sendFile hands back for relay sends; the relay row of sendSelectedFile expects it
    // as currentGuid.
    QString newGuid = QStringLiteral("5d9e1c1e-0000-4000-8000-000000000001");

    bool sendFile(const QString &peer, const QString &fileName, const QString &filePath, const QString &fileDesc,
                  const QString &url, bool overDirect, QString &guid) override
    {
        // The guid is recorded as the session passed it in: "guid-direct" for a direct send, empty
        // for a relay one, which leaves a trailing space in the expected line.
        calls << QStringLiteral("send %1 %2 %3 %4 '%5' %6 %7")
                     .arg(peer, fileName, filePath, fileDesc, url, overDirect ? "direct" : "relay", guid);
        // Only relay sends get a new guid; a direct send keeps the guid the session already held.
        if (!overDirect)
            guid = newGuid;
        return result;
    }
    bool answerFileRequest(const QString &guid, const QString &from, bool accept, bool isP2P,
                           const QString &fileName) override
    {
        calls << QStringLiteral("answer %1 %2 %3 %4 %5")
                     .arg(guid, from, accept ? "yes" : "no", isP2P ? "direct" : "relay", fileName);
        return result;
    }
    bool downloadFile(const QString &guid, const QString &from, const QString &url, const QString &fileName) override
    {
        calls << QStringLiteral("download %1 %2 %3 %4").arg(guid, from, url, fileName);
        return result;
    }
    void reconnectRelay(const QString &host, int port) override
    {
        // resetAndReconnect expects the host and port from setting.ini here.
        calls << QStringLiteral("relay %1:%2").arg(host).arg(port);
    }
    void setLocalAddress(const QString &address, int port) override
    {
        // Choosing an address is expected to arrive here with port 9394.
        calls << QStringLiteral("local %1:%2").arg(address).arg(port);
    }
};

} // namespace

// Each test builds its own session through start(); cleanup drops the session first and then the
// settings singleton.
class TestSession : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startsFromTheTransferSettings();
    void pairingTextOffersTheLastAddress();
    void choosingAnotherAddressRebuildsTheText();
    void sendSelectedFile_data();
    void sendSelectedFile();
    void recentTargetsAreKeptInTheFile();
    void offersAreTakenByTheAutoReceiveMode_data();
    void offersAreTakenByTheAutoReceiveMode();
    void answersFollowTheCurrentTransfer();
    void resetAndReconnect();
    void receivedFileSetsTheDot();
    void receivedFileOpens_data();
    void receivedFileOpens();
    void sessionGoesWithTheSettings();

private:
    CKSAppInstance *start(const QByteArray &transferIni = QByteArray());

    std::unique_ptr<LvTestEnvironment> m_env;
    std::unique_ptr<CKSAppInstance> m_app;
    // Outlives every session, which is given its address through setTransferControl; init() resets
    // its fields.
    RecordingControl m_control;
    QString m_appDir;
    // Gives each start() its own program folder: the first call uses "program1", the second
    // "program2".
    int m_starts = 0;
};

void TestSession::initTestCase()
{
    // Made once for the whole run; nothing else runs unless it is valid.
    m_env = std::make_unique<LvTestEnvironment>();
    QVERIFY(m_env->isValid());
}

// A test such as the direct send row changes newGuid, and calls keep piling up unless they are
// cleared here.
void TestSession::init()
{
    m_control.calls.clear();
    m_control.result = true;
    m_control.newGuid = QStringLiteral("5d9e1c1e-0000-4000-8000-000000000001");
}

void TestSession::cleanup()
{
    // The session goes before the settings instance it was built from.
    m_app.reset();
    CKSAppSetting::destroyInstance();
}

// A program installed with a relay and an app address, with a transfer settings
// file as an earlier run left it when one is given.
CKSAppInstance *TestSession::start(const QByteArray &transferIni)
{
    // The old session and settings must be gone before createInstance reads the new program
    // folder.
    m_app.reset();
    CKSAppSetting::destroyInstance();
    m_appDir = m_env->path(QStringLiteral("program%1").arg(++m_starts));
    // setting.ini sets relay relay.example:8384 and the app address; BackEndUrl points to a local
    // address.
    LvTest::writeFile(m_appDir + "/setting/setting.ini",
                      QByteArray("[transfer]\nBackEndUrl=http://127.0.0.1:9\nserverip=relay.example\n"
                                 "serverport=8384\ndownloadappurl=")
                          + kAppUrl + "\n");
    CKSAppSetting *setting = CKSAppSetting::createInstance(m_appDir);
    // Every start of the test shares the application-data folder.
    QFile::remove(setting->getTransferSettingFile());
    // With an empty transferIni no transfer settings file exists, so the session starts from its
    // defaults.
    if (!transferIni.isEmpty())
        LvTest::writeFile(setting->getTransferSettingFile(), transferIni);
    // Clears files received in earlier tests, so downloadPath starts empty.
    QDir(setting->getDownloadPath()).removeRecursively();
    m_app = std::make_unique<CKSAppInstance>(setting);
    m_app->setTransferControl(&m_control);
    return m_app.get();
}

void TestSession::startsFromTheTransferSettings()
{
    // "alice::bob" must read back as two entries, with the empty one between the colons dropped,
    // and the out-of-range autoreceive 7 as 2.
    CKSAppInstance *app = start("[transfer]\nrecenttarget=alice::bob\nautoreceive=7\n");
    QCOMPARE(app->recentTarget(), QStringList({"alice", "bob"}));
    QCOMPARE(app->autoReceive(), 2);
    QVERIFY(app->autoOpen());
    QCOMPARE(app->appVersion(), QString("V "));
    QCOMPARE(app->currentSendType(), 0);
    QVERIFY(app->selectFile().isEmpty());
    QVERIFY(app->currentTarget().isEmpty());
    QVERIFY(!app->userIMLogined());
    QVERIFY(!app->newDownload());
    // Both values are written back at once.
    QSettings ini(CKSAppSetting::instance()->getTransferSettingFile(), QSettings::IniFormat);
    QCOMPARE(ini.value("transfer/autoreceive").toInt(), 2);
    QCOMPARE(ini.value("transfer/autoopen").toString(), QString("true"));
    QCOMPARE(QFile(ini.fileName()).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    const ControllerConfig &config = app->controllerConfig();
    QCOMPARE(config.relayHost, QString("relay.example"));
    QCOMPARE(config.relayPort, 8384);
    QCOMPARE(config.p2pPort, 9394);
    QCOMPARE(config.retryLimit, 5);
    QCOMPARE(config.downloadAppUrl, QString(kAppUrl));
    QCOMPARE(config.terminalCode, CKSAppSetting::instance()->getTerminalCode());
    QVERIFY(QFileInfo(config.downloadPath).isDir());
    QCOMPARE(config.localAddress, app->localIPList().value(app->localIPIndex(), "0.0.0.0"));
}

void TestSession::pairingTextOffersTheLastAddress()
{
    CKSAppInstance *app = start();
    const QStringList addresses = CPairingCode::machineAddresses();
    QCOMPARE(app->localIPList(), addresses);
    // The last address is selected by default, and the index is -1 when there is none. Example:
    // with addresses {a, b}, the index is 1 and the text uses b.
    QCOMPARE(app->localIPIndex(), int(addresses.size()) - 1);
    if (addresses.isEmpty()) {
        QVERIFY(app->qrcodeString().isEmpty());
        return;
    }
    // The text is the app address, "?url=", the address with port 9394, and "&account=anonymous".
    QCOMPARE(app->qrcodeString(), QString(kAppUrl) + "?url=" + addresses.last() + ":9394&account=anonymous");
}

void TestSession::choosingAnotherAddressRebuildsTheText()
{
    CKSAppInstance *app = start();
    QSignalSpy index(app, &CKSAppInstance::localIPIndexChanged);
    QSignalSpy text(app, &CKSAppInstance::qrcodeStringChanged);
    // Both indexes are out of range, so neither may emit a signal or reach the controller.
    app->setLocalIPIndex(app->localIPList().size());
    app->setLocalIPIndex(-1);
    QCOMPARE(index.count(), 0);
    QCOMPARE(m_control.calls, QStringList());
    // The default is already the last entry, so index 0 is a change only when there are at least
    // two.
    if (app->localIPList().size() < 2)
        QSKIP("this machine has fewer than two IPv4 addresses besides 127.0.0.1");
    // One change emits both signals once, tells the controller the new address, and updates the
    // text and controllerConfig alike.
    app->setLocalIPIndex(0);
    QCOMPARE(index.count(), 1);
    QCOMPARE(text.count(), 1);
    const QString first = app->localIPList().first();
    QCOMPARE(m_control.calls, QStringList({"local " + first + ":9394"}));
    QVERIFY(app->qrcodeString().contains("?url=" + first + ":9394&"));
    QCOMPARE(app->controllerConfig().localAddress, first);
}

void TestSession::sendSelectedFile_data()
{
    QTest::addColumn<int>("sendType");
    QTest::addColumn<bool>("registered");
    // sendType 1 means a direct connection is up before the send.
    QTest::addColumn<QString>("call"); // empty: the message instead
    QTest::addColumn<QString>("guidAfter");
    // Not registered, yet the file is sent: the direct connection alone suffices, and the guid
    // stays "guid-direct".
    QTest::newRow("direct connection up")
        << 1 << false << "send bob IMG_7.jpg /pics/IMG_7.jpg Image file '' direct guid-direct"
        << "guid-direct";
    QTest::newRow("through the relay") << 0 << true << "send bob IMG_7.jpg /pics/IMG_7.jpg Image file '' relay "
                                       << "5d9e1c1e-0000-4000-8000-000000000001";
    // Neither registered nor connected: no call, no guid, and a message instead.
    QTest::newRow("not registered") << 0 << false << ""
                                    << "";
}

void TestSession::sendSelectedFile()
{
    QFETCH(int, sendType);
    QFETCH(bool, registered);
    QFETCH(QString, call);
    QFETCH(QString, guidAfter);
    CKSAppInstance *app = start();
    app->onUserRegister(registered, registered ? 200 : 0);
    QCOMPARE(app->userIMLogined(), registered);
    // Makes a direct connection: one registered relay send sets currentGuid to "guid-direct",
    // registration is dropped again, and onP2PConnected for that guid sets the send type to 1.
    if (sendType == 1) {
        // A direct connection of the transfer guid-direct came up.
        m_control.newGuid = "guid-direct";
        app->setFilePath("/pics/first.jpg");
        app->setCurrentTarget("bob");
        app->onUserRegister(true, 200);
        app->sendSelectedFile();
        app->onUserRegister(false, 0);
        app->onP2PConnected("guid-direct", true);
        QCOMPARE(app->currentSendType(), 1);
        // Only the send under test is compared.
        m_control.calls.clear();
    }
    QSignalSpy message(app, &CKSAppInstance::showMessageDialog);
    QSignalSpy targets(app, &CKSAppInstance::recentTargetChanged);
    app->setFilePath("/pics/IMG_7.jpg");
    app->setCurrentTarget("bob");
    app->sendSelectedFile();
    if (call.isEmpty()) {
        QCOMPARE(m_control.calls, QStringList());
        // wait is used because the dialog signal may come later than the send; its second argument
        // is the translated text.
        QVERIFY(message.wait(1000));
        QCOMPARE(message.first().at(1).toString(), CKSTranslator::instance()->getString("LANG_LOGINIMSERVERFAILED"));
        QCOMPARE(targets.count(), 0);
        QCOMPARE(app->recentTarget(), QStringList());
    } else {
        QCOMPARE(m_control.calls, QStringList({call}));
        QCOMPARE(app->recentTarget(), QStringList({"bob"}));
        // No dialog may arrive even 300 ms later.
        QVERIFY(!message.wait(300));
    }
    QCOMPARE(app->currentGuid(), guidAfter);
}

void TestSession::recentTargetsAreKeptInTheFile()
{
    CKSAppInstance *app = start("[transfer]\nrecenttarget=n1:n2:n3:n4:n5:n6:n7:n8:n9:n10\n");
    app->onUserRegister(true, 200);
    app->setFilePath("/pics/a.jpg");
    // Starting from n1..n10: sending to n5 moves it to the front; sending to n11 puts it first and
    // drops n10, since the list holds ten; "anonymous" leaves the list unchanged.
    for (const char *target : {"n5", "n11", "anonymous"}) {
        app->setCurrentTarget(target);
        app->sendSelectedFile();
    }
    const QStringList expected{"n11", "n5", "n1", "n2", "n3", "n4", "n6", "n7", "n8", "n9"};
    QCOMPARE(app->recentTarget(), expected);
    QSettings ini(CKSAppSetting::instance()->getTransferSettingFile(), QSettings::IniFormat);
    // Saved joined with ':'.
    QCOMPARE(ini.value("transfer/recenttarget").toString(), expected.join(':'));
    // A second start reads them back.
    m_app.reset();
    // A new session on the same settings must read the list back from the file.
    m_app = std::make_unique<CKSAppInstance>(CKSAppSetting::instance());
    QCOMPARE(m_app->recentTarget(), expected);
}

void TestSession::offersAreTakenByTheAutoReceiveMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("direct");
    QTest::addColumn<QString>("url");
    // atOnce lists the calls right after the offer, later the calls 300 ms after it.
    QTest::addColumn<QStringList>("atOnce");
    QTest::addColumn<QStringList>("later");
    const QString url = "http://files.example/a1.jpg";
    const QString answerDirect = "answer g1 13800138000 yes direct IMG 1.jpg";
    const QString answerRelay = "answer g1 13800138000 yes relay IMG 1.jpg";
    const QString download = "download g1 13800138000 " + url + " IMG 1.jpg";
    // Mode 0 answers at once, and only a relay offer also downloads.
    QTest::newRow("0 direct") << 0 << true << "" << QStringList{answerDirect} << QStringList{answerDirect};
    QTest::newRow("0 relay") << 0 << false << url << QStringList{answerRelay, download}
                             << QStringList{answerRelay, download};
    // Mode 1 holds back a direct offer but takes a relay one at once.
    QTest::newRow("1 direct") << 1 << true << "" << QStringList{} << QStringList{answerDirect};
    QTest::newRow("1 relay") << 1 << false << url << QStringList{answerRelay, download}
                             << QStringList{answerRelay, download};
    // Mode 2 answers nothing at once, takes a relay offer later, and ignores it when no url came
    // with it.
    QTest::newRow("2 relay") << 2 << false << url << QStringList{} << QStringList{answerRelay, download};
    QTest::newRow("2 relay without url") << 2 << false << "" << QStringList{} << QStringList{};
}

void TestSession::offersAreTakenByTheAutoReceiveMode()
{
    QFETCH(int, mode);
    QFETCH(bool, direct);
    QFETCH(QString, url);
    QFETCH(QStringList, atOnce);
    QFETCH(QStringList, later);
    CKSAppInstance *app = start();
    QSignalSpy changed(app, &CKSAppInstance::autoReceiveChanged);
    app->setAutoReceive(mode);
    // Mode 2 is the starting value, so only 0 and 1 emit autoReceiveChanged.
    QCOMPARE(changed.count(), mode == 2 ? 0 : 1);
    app->onFileSendRequest("g1", "13800138000", "IMG 1.jpg", 5120, "Image file", url, direct);
    QCOMPARE(m_control.calls, atOnce);
    // Lets any delayed answer run before the second comparison.
    QTest::qWait(300);
    QCOMPARE(m_control.calls, later);
    QSettings ini(CKSAppSetting::instance()->getTransferSettingFile(), QSettings::IniFormat);
    QCOMPARE(ini.value("transfer/autoreceive").toInt(), mode);
}

void TestSession::answersFollowTheCurrentTransfer()
{
    CKSAppInstance *app = start();
    app->onUserRegister(true, 200);
    app->setFilePath("/pics/a.jpg");
    app->setCurrentTarget("bob");
    app->sendSelectedFile();
    const QString guid = app->currentGuid();
    QSignalSpy ended(app, &CKSAppInstance::iphoneSendEnd);
    QSignalSpy sendType(app, &CKSAppInstance::currentSendTypeChanged);
    // Reports for a guid other than the current transfer must change nothing.
    app->onP2PConnected("another", true);
    app->onFileSendReponse("another", 200);
    QCOMPARE(app->currentSendType(), 0);
    QCOMPARE(ended.count(), 0);
    app->onP2PConnected(guid, true);
    QCOMPARE(app->currentSendType(), 1);
    // A 200 response for the current guid emits iphoneSendEnd and takes the send type back to 0,
    // which makes two changes in all.
    app->onFileSendReponse(guid, 200);
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.first(), QList<QVariant>({"iphoneSendEnd", 200}));
    QCOMPARE(app->currentSendType(), 0);
    QCOMPARE(sendType.count(), 2);
    // After a connect and a disconnect report, the send type is 0.
    app->onP2PConnected(guid, true);
    app->onP2PConnected(guid, false);
    QCOMPARE(app->currentSendType(), 0);
    app->onUserUnregister(true, 200);
    QVERIFY(!app->userIMLogined());
}

void TestSession::resetAndReconnect()
{
    CKSAppInstance *app = start();
    app->onUserRegister(true, 200);
    app->setFilePath("/pics/a.jpg");
    app->setCurrentTarget("bob");
    app->sendSelectedFile();
    app->onP2PConnected(app->currentGuid(), true);
    // Clears the send type, file, target and guid in one call.
    app->resetCurrentSend();
    QCOMPARE(app->currentSendType(), 0);
    QVERIFY(app->selectFile().isEmpty());
    QVERIFY(app->currentTarget().isEmpty());
    QVERIFY(app->currentGuid().isEmpty());
    m_control.calls.clear();
    // Reconnects to the relay from setting.ini and writes that host and port into the transfer
    // settings file.
    app->reconnectServer();
    QCOMPARE(m_control.calls, QStringList({"relay relay.example:8384"}));
    QSettings ini(CKSAppSetting::instance()->getTransferSettingFile(), QSettings::IniFormat);
    QCOMPARE(ini.value("transfer/serverip").toString(), QString("relay.example"));
    QCOMPARE(ini.value("transfer/serverport").toInt(), 8384);
}

void TestSession::receivedFileSetsTheDot()
{
    CKSAppInstance *app = start();
    QSignalSpy dot(app, &CKSAppInstance::newDownloadChanged);
    QSignalSpy finished(app, &CKSAppInstance::downloadFinish);
    // Even a failed transfer sets the dot, and downloadFinish passes the three arguments on
    // unchanged.
    app->onDownloadFinish("g1", false, "/nowhere/x.jpg");
    QVERIFY(app->newDownload());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first(), QList<QVariant>({"g1", false, "/nowhere/x.jpg"}));
    app->setNewDownload(false);
    QVERIFY(!app->newDownload());
    app->onDownloadFinish("g2", true, "/nowhere/y.jpg");
    QVERIFY(app->newDownload());
    // Three changes: set, cleared by hand, set again.
    QCOMPARE(dot.count(), 3);
}

void TestSession::receivedFileOpens_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("autoOpen");
    QTest::addColumn<bool>("success");
    QTest::addColumn<bool>("opens");
    // Only a successful transfer of a real picture inside the download folder opens, and only with
    // auto-open on.
    QTest::newRow("picture, auto-open on") << "picture" << true << true << true;
    QTest::newRow("picture, auto-open off") << "picture" << false << true << false;
    QTest::newRow("failed transfer") << "picture" << true << false << false;
    // Script text under a .jpg name is refused, as are picture bytes under a .pdf name, so both
    // the content and the name are checked.
    QTest::newRow("text named .jpg") << "text.jpg" << true << true << false;
    QTest::newRow("document") << "document.pdf" << true << true << false;
    QTest::newRow("editor file") << "project.zmd" << true << true << false;
    QTest::newRow("not a viewer file") << "script.sh" << true << true << false;
    // A link inside the download folder is refused even though it points to a real picture.
    QTest::newRow("link to a picture") << "link" << true << true << false;
    QTest::newRow("missing") << "missing.jpg" << true << true << false;
    QTest::newRow("outside the download folder") << "outside" << true << true << false;
}

void TestSession::receivedFileOpens()
{
    QFETCH(QString, kind);
    QFETCH(bool, autoOpen);
    QFETCH(bool, success);
    QFETCH(bool, opens);
    // A real JPEG from the test data is needed for the picture rows.
    const QString jpeg = LvTest::firstTestJpeg();
    if (jpeg.isEmpty())
        QSKIP("the third-party pictures are not on this machine (LUMIVUE_TESTDATA)");
    CKSAppInstance *app = start();
    // Auto-open is switched through the "transfer/auto_open" setting after the session has
    // started.
    CKSAppSetting::instance()->setValue("transfer/auto_open", autoOpen);
    // Received files go into a folder named after the sender under downloadPath.
    const QString folder = app->controllerConfig().downloadPath + "13800138000/";
    QVERIFY(QDir().mkpath(folder));
    QString path = folder + kind;
    if (kind == "picture") {
        path = folder + "IMG_1.jpg";
        QVERIFY(QFile::copy(jpeg, path));
    } else if (kind == "outside") {
        path = m_env->path("IMG_3.jpg");
        QVERIFY(QFile::copy(jpeg, path));
    } else if (kind == "link") {
        path = folder + "IMG_2.jpg";
        QVERIFY(QFile::link(jpeg, path));
    } else if (kind != "missing.jpg") {
        // "document.pdf" gets JPEG bytes; every other name gets script text.
        QVERIFY(LvTest::writeFile(path, kind == "document.pdf" ? LvTest::readFile(jpeg) : "#!/bin/sh\necho hi\n"));
    }
    QSignalSpy open(app, &CKSAppInstance::openReceivedPicture);
    app->onDownloadFinish("g1", success, path);
    QCOMPARE(open.count(), opens ? 1 : 0);
    if (opens)
        QCOMPARE(open.first().at(0).toString(), path);
}

void TestSession::sessionGoesWithTheSettings()
{
    m_app.reset();
    CKSAppSetting::destroyInstance();
    CKSAppSetting::createInstance(m_env->path("program-global"));
    // The session singleton belongs to the settings instance; two calls give the same object.
    CKSAppInstance *session = CKSAppInstance::instance();
    QCOMPARE(CKSAppInstance::instance(), session);
    session->setArguments({"/pics/a.jpg", "--", "b.png"});
    // Arguments are kept exactly as given, "--" included.
    QCOMPARE(CKSAppInstance::instance()->arguments(), QStringList({"/pics/a.jpg", "--", "b.png"}));
    QSignalSpy gone(session, &QObject::destroyed);
    // Destroying the settings must destroy the session with it.
    CKSAppSetting::destroyInstance();
    QCOMPARE(gone.count(), 1);
    CKSAppSetting::createInstance(m_env->path("program-global"));
    // A session made under new settings starts with no arguments.
    QVERIFY(CKSAppInstance::instance()->arguments().isEmpty());
    // The session is destroyed here; cleanup then destroys the settings.
    CKSAppInstance::destroyInstance();
}

QTEST_MAIN(TestSession)
#include "test_session.moc"
