// The transfer controller against the real relay, the reference service and
// the phone simulator, all on 127.0.0.1: a signed-in PC registers, receives
// through the relay (by download) and directly, sends directly and, when the
// phone cannot be reached, by upload, and registers again after a relay
// restart.

#include <QCryptographicHash>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include "chistorydbdata.h"
#include "cmaincontroller.h"
#include "csendfilemodel.h"
#include "ctransferframereader.h"
#include "ctransferupload.h"
#include "lvapiserver.h"
#include "lvpcclient.h"
#include "lvphoneprocess.h"
#include "lvrawpeer.h"
#include "lvrelayprocess.h"
#include "lvserviceprocess.h"
#include "lvtestfixture.h"
#include "lvtransferpicture.h"
#include "lvtransferwaits.h"
#include "serviceclient.h"

using LvTransferTest::unusedPort;
using LvTransferTest::waitRegister;

namespace {

// Checks CMainController with the service started once for the class and a new relay, download
// folder and controller for each test. Phones are played either by the simulator process or by raw
// sockets the test drives frame by frame. makeController shortens every delay, with 300 ms between
// retries, two retries and a 100 ms transfer delay, so failures show within seconds. It also wires
// the controller's list signals to a fresh model, so the model shows exactly what the controller
// announces. Tests that need another upload address, service or register interval reset both and
// call makeController again. Tests that need the account log in first, waiting for a 200 register
// answer.
const QString kAccount = QStringLiteral("alice@example.com");
const QString kPassword = QStringLiteral("pw-alice-1");

} // namespace

class TestTransferController : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sendingNeedsRegistration();
    void registrationNeedsTheAccountsToken();
    void phoneSendsThroughRelay();
    void phoneSendsDirectly();
    void offeredPathsStayInTheAccountFolder();
    void pcSendsDirectly();
    void pcUploadsWhenDirectFails_data();
    void pcUploadsWhenDirectFails();
    void exchangeAnswered404();
    void uploadRetriesThenFails();
    void downloadRetriesThenFails();
    void relayRestartRegistersAgain();
    void logoutUnregistersAndForgets();
    void registerAnswerOnDirectConnectionIsIgnored();
    void bytesAfterDirectFileAreMessages();
    void uploadFinishedWhileRelayDownIsOfferedAfterRegistering();
    void failedUserInfoStopsRegistering();
    void pcSendsBackOverPhonesConnection();
    void phoneLeavesWhileThePcSends();
    void overDirectNeedsAFreeConnection();
    void lateExchangeAnswerOpensAConnectionToSendOver();
    void logoutEndsThePhonesIdleConnection();
    void logoutEndsIdleConnectionsItOpened();
    void logoutLetsAFileUnderWayFinishFirst_data();
    void logoutLetsAFileUnderWayFinishFirst();

private:
    // serviceBase: the account service's address, the reference service's unless given.
    void makeController(const QString &uploadUrl = QString(), const QString &serviceBase = QString());
    bool logIn();
    // Every direct offer is accepted as it comes.
    void acceptDirectOffers();
    QString uploadedUrl();
    QString downloadFolder() const { return m_download->path() + '/' + kAccount; }
    // The model row of guid, -1 when not listed.
    int rowOf(const QString &guid) const;
    QVariant roleOf(const QString &guid, int role) const;
    // A connection the program opened to a phone played by the test, for an
    // exchange answered after its transfer had gone: up, carrying nothing.
    QTcpSocket *openIdleConnectionToPhone(QTcpServer *phonePort, QString *guid);
    // A phone played by peer on a direct connection to our port, half-way
    // through sending "half.jpg" (10 bytes, transfer "half"); offers accepted.
    bool startHalfSentFile(LvRawPeer &peer);

    std::unique_ptr<LvServiceProcess> m_service;
    // Got once in initTestCase and reused by every login, since the service keeps the one account
    // across tests.
    QString m_token;
    QString m_picture;
    QByteArray m_pictureBytes;
    std::unique_ptr<LvRelayProcess> m_relay;
    std::unique_ptr<QTemporaryDir> m_download;
    std::unique_ptr<CMainController> m_controller;
    std::unique_ptr<CSendFileModel> m_model;
    // Set back to a minute by init, so renewals stay out of a test's way;
    // failedUserInfoStopsRegistering lowers it before rebuilding the controller.
    int m_registerIntervalMs = 60000;
};

void TestTransferController::initTestCase()
{
    IMMessage::setLocalUid("PC-CONTROLLER-TEST");
    m_picture = LvTransferTest::smallPicture();
    if (m_picture.isEmpty())
        QSKIP("no test pictures (LUMIVUE_TESTDATA)");
    m_pictureBytes = LvTest::readFile(m_picture);
    m_service = std::make_unique<LvServiceProcess>();
    QVERIFY2(m_service->start(), qPrintable(m_service->errorText()));
    QVERIFY(m_service->addUser(kAccount, kPassword));
    // One service login for the whole class; its token is what the relay checks when the
    // controller registers.
    m_token = ServiceClient(m_service->baseUrl()).login(kAccount, kPassword);
    QVERIFY(!m_token.isEmpty());
}

void TestTransferController::init()
{
    // A new relay per test, so no registration or connection carries over from the last one.
    m_relay = std::make_unique<LvRelayProcess>();
    // The relay checks the PC's token against the service itself; the
    // simulated phones have none.
    QVERIFY(
        m_relay->startRelay({"--token-check-url", m_service->url("/api/v1/pc/getUserInfo"), "--idle-seconds", "30"}));
    m_download = std::make_unique<QTemporaryDir>();
    m_registerIntervalMs = 60000;
    makeController();
}

void TestTransferController::cleanup()
{
    // The model goes before the controller whose signals feed it, and both before the relay and
    // the download folder they were set up with.
    m_model.reset();
    m_controller.reset();
    m_relay.reset();
    m_download.reset();
}

void TestTransferController::makeController(const QString &uploadUrl, const QString &serviceBase)
{
    ControllerConfig endpoints;
    endpoints.setEndpoints(serviceBase.isEmpty() ? m_service->baseUrl() : serviceBase);
    CTransferConfig config = CMainController::transferConfig(endpoints);
    config.relayHost = "127.0.0.1";
    config.relayPort = m_relay->port();
    config.localAddress = config.listenAddress = "127.0.0.1";
    // Port 0 lets the system pick the direct port, which tests read back through directPort().
    config.p2pPort = 0;
    // Two retries make three tries in all, as downloadRetriesThenFails counts in the service's
    // log.
    config.retryLimit = 2;
    config.downloadPath = m_download->path();
    config.uploadUrl = uploadUrl.isEmpty() ? m_service->url("/api/v1/upload") : uploadUrl;
    // Short delays keep failure and reconnect paths within a few seconds: 300 ms between retries,
    // against a register interval of a minute by default.
    config.retryIntervalMs = 300;
    config.registerIntervalMs = m_registerIntervalMs;
    config.transferRetryDelayMs = 100;
    m_controller = std::make_unique<CMainController>(endpoints, config);
    m_model = std::make_unique<CSendFileModel>();
    // The controller and model live in the test's thread, so these connections deliver at once and
    // the model is current as soon as a controller call returns.
    connect(m_controller.get(), &CMainController::addSendFile, m_model.get(), &CSendFileModel::addSendFile);
    connect(m_controller.get(), &CMainController::addSendFiles, m_model.get(), &CSendFileModel::addSendFiles);
    connect(m_controller.get(), &CMainController::updateSendFile, m_model.get(), &CSendFileModel::updateSendFile);
    connect(m_controller.get(), &CMainController::removeSendFile, m_model.get(), &CSendFileModel::removeSendFile);
    connect(m_controller.get(), &CMainController::clearSendFiles, m_model.get(), &CSendFileModel::clearSendFiles);
}

bool TestTransferController::logIn()
{
    QSignalSpy registered(m_controller.get(), &CMainController::userRegister);
    m_controller->setLogin(kAccount, m_token);
    // True when registration comes back as success with status 200 in time.
    return waitRegister(registered, true, 200);
}

void TestTransferController::sendingNeedsRegistration()
{
    QString guid;
    // Before registration sendFile refuses and lists nothing; once registered, the same call fills
    // guid and adds one row.
    QVERIFY(!m_controller->sendFile(kAccount, "a.jpg", m_picture, "Image file", QString(), false, guid));
    QVERIFY(logIn());
    QVERIFY(m_controller->sendFile(kAccount, "a.jpg", m_picture, "Image file", QString(), false, guid));
    QVERIFY(!guid.isEmpty());
    QCOMPARE(m_model->rowCount(), 1);
}

void TestTransferController::registrationNeedsTheAccountsToken()
{
    QSignalSpy registered(m_controller.get(), &CMainController::userRegister);
    // A token other than the one the login returned: the relay's check fails, the register outcome
    // is false with 401, and no success follows in the next 500 ms.
    m_controller->setLogin(kAccount, "0123456789abcdef0123456789abcdef");
    QVERIFY(waitRegister(registered, false, 401));
    QVERIFY(!waitRegister(registered, true, 200, 500));
}

void TestTransferController::phoneSendsThroughRelay()
{
    QVERIFY(logIn());
    QSignalSpy offers(m_controller.get(), &CMainController::fileSendRequest);
    QSignalSpy finished(m_controller.get(), &CMainController::downloadFinish);
    LvPhoneProcess phone({"send", "--relay", m_relay->address(), "--account", kAccount, "--file", m_picture,
                          "--service", m_service->baseUrl()});
    QVERIFY2(offers.wait(15000), qPrintable(phone.lines().join('\n')));
    // The offer's arguments used here: 0 the guid, 1 the sender, 2 the file name, 5 the download
    // address, 6 whether it came directly.
    const QList<QVariant> offer = offers.at(0);
    const QString guid = offer.at(0).toString();
    QCOMPARE(offer.at(2).toString(), QFileInfo(m_picture).fileName());
    QCOMPARE(offer.at(6).toBool(), false);
    // The offered address points into the service, where the phone put the picture.
    QVERIFY(offer.at(5).toString().startsWith(m_service->baseUrl()));
    // The offer is listed before it is answered.
    QCOMPARE(m_model->rowCount(), 1);
    // Accepted without the direct flag, so the file is fetched from the address the phone offered.
    QVERIFY(m_controller->answerFileRequest(guid, offer.at(1).toString(), true, false, offer.at(2).toString()));
    QVERIFY(finished.wait(15000));
    QCOMPARE(finished.at(0).at(0).toString(), guid);
    QCOMPARE(finished.at(0).at(1).toBool(), true);
    const QString path = finished.at(0).at(2).toString();
    // The saved file sits straight in the account's folder.
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(downloadFolder()).absoluteFilePath());
    QCOMPARE(LvTest::readFile(path), m_pictureBytes);
    QVERIFY(phone.finish());
    QVERIFY(phone.lines().contains("answer 200"));
    // The received row ends with status 3 and result 200, the 200 the phone also logged as its
    // answer.
    QCOMPARE(m_model->data(m_model->index(0), CSendFileModel::StatusRole).toInt(), 3);
    QCOMPARE(m_model->data(m_model->index(0), CSendFileModel::ResultRole).toInt(), 200);
    // The history has it after the next login.
    m_controller->setRegistered(false);
    // The logout comes before the history store under the account folder is opened; the relay
    // transfer is stored with sendtype 0, status 3 and result 200.
    CHistoryDBData history;
    QList<CHistoryRow> rows;
    QVERIFY(history.openAndLoad(downloadFolder() + "/db", &rows));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].guid, guid);
    QCOMPARE(rows[0].status, 3);
    QCOMPARE(rows[0].result, 200);
    QCOMPARE(rows[0].sendtype, 0);
}

void TestTransferController::phoneSendsDirectly()
{
    QVERIFY(logIn());
    QSignalSpy offers(m_controller.get(), &CMainController::fileSendRequest);
    QSignalSpy finished(m_controller.get(), &CMainController::downloadFinish);
    // No address: the phone asks the PC's through the relay, then connects.
    LvPhoneProcess phone({"send", "--relay", m_relay->address(), "--account", kAccount, "--file", m_picture});
    QVERIFY2(offers.wait(15000), qPrintable(phone.lines().join('\n')));
    // This offer is flagged direct, and accepting it with the direct flag gives a row with
    // sendtype 1.
    QCOMPARE(offers.at(0).at(6).toBool(), true);
    const QString guid = offers.at(0).at(0).toString();
    QVERIFY(m_controller->answerFileRequest(guid, kAccount, true, true, offers.at(0).at(2).toString()));
    QVERIFY(finished.wait(15000));
    QCOMPARE(finished.at(0).at(1).toBool(), true);
    const QString path = finished.at(0).at(2).toString();
    QVERIFY(path.startsWith(downloadFolder() + '/'));
    QCOMPARE(LvTest::readFile(path), m_pictureBytes);
    QVERIFY(phone.finish());
    QCOMPARE(m_model->data(m_model->index(0), CSendFileModel::SendTypeRole).toInt(), 1);
    QCOMPARE(m_model->data(m_model->index(0), CSendFileModel::ResultRole).toInt(), 200);
}

void TestTransferController::offeredPathsStayInTheAccountFolder()
{
    QVERIFY(logIn());
    QNetworkAccessManager network;
    auto *upload = new CTransferUpload(&network);
    QSignalSpy uploaded(upload, &CTransferUpload::finished);
    // The picture is uploaded first, so the hand-made offer can carry a real download address.
    upload->start(m_service->url("/api/v1/upload"), m_picture);
    QVERIFY(uploaded.wait(10000));
    QVERIFY(uploaded.at(0).at(0).toBool());
    // A phone made by hand, whose offer puts paths in its seqid and file name.
    QTcpSocket phone;
    phone.connectToHost(QHostAddress::LocalHost, m_relay->port());
    QVERIFY(phone.waitForConnected(5000));
    IMMessage registration;
    registration.method = "register";
    registration.userfrom = registration.userto = kAccount;
    registration.platformfrom = 2;
    // Platform 2 registers this socket at the relay as a phone of the account.
    phone.write(registration.toFrame(0));
    CTransferFrameReader reader;
    QByteArray payload;
    IMMessage answer;
    QVERIFY(QTest::qWaitFor(
        [&] {
            // Each read takes no more than the reader has room for; next() yields a whole frame's
            // payload, which must parse as the register answer.
            reader.append(phone.read(reader.room()));
            return reader.next(&payload) && IMMessage::parse(payload, &answer);
        },
        5000));
    QCOMPARE(answer.status, 200);
    QSignalSpy offers(m_controller.get(), &CMainController::fileSendRequest);
    QSignalSpy finished(m_controller.get(), &CMainController::downloadFinish);
    IMMessage offer = registration;
    offer.method = "send";
    // Both the seqid and the file name climb with ../; the file is still saved by its base name
    // straight in the account folder.
    offer.seqid = "../../../escaped";
    offer.file = "../../outside.jpg";
    offer.filesize = m_pictureBytes.size();
    offer.url = uploaded.at(0).at(1).toString();
    phone.write(offer.toFrame(0));
    // Accepted by the seqid and file name exactly as offered.
    QVERIFY(offers.wait(10000));
    QVERIFY(m_controller->answerFileRequest(offer.seqid, kAccount, true, false, offer.file));
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.at(0).at(2).toString(), downloadFolder() + "/outside.jpg");
    // Walking the whole download folder, hidden files included, finds nothing outside the account
    // folder, so nothing the transfer wrote escaped it.
    QDirIterator it(m_download->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QVERIFY2(file.startsWith(downloadFolder() + '/'), qPrintable(file));
    }
}

void TestTransferController::pcSendsDirectly()
{
    QTemporaryDir out;
    // The phone registers before the login, so it is reachable as soon as the PC sends.
    LvPhoneProcess phone({"receive", "--relay", m_relay->address(), "--account", kAccount, "--out", out.path()});
    QVERIFY2(phone.waitLine("register 200"), qPrintable(phone.lines().join('\n')));
    QVERIFY(logIn());
    QSignalSpy answers(m_controller.get(), &CMainController::fileSendReponse);
    QString guid;
    // The last flag false asks for a new transfer rather than one over a connection already up.
    QVERIFY(m_controller->sendFile(kAccount, QFileInfo(m_picture).fileName(), m_picture, "Image file", QString(), false,
                                   guid));
    QVERIFY(answers.wait(15000));
    QCOMPARE(answers.at(0).at(0).toString(), guid);
    QCOMPARE(answers.at(0).at(1).toInt(), 200);
    const QString name = QFileInfo(m_picture).fileName();
    QVERIFY2(phone.waitLine(QStringLiteral("received %1 %2").arg(name).arg(m_pictureBytes.size())),
             qPrintable(phone.lines().join('\n')));
    QCOMPARE(LvTest::readFile(out.filePath(name)), m_pictureBytes);
    // A direct send shows sendtype 1; an outgoing row ends at status 2.
    QCOMPARE(m_model->data(m_model->index(0), CSendFileModel::SendTypeRole).toInt(), 1);
    QCOMPARE(m_model->data(m_model->index(0), CSendFileModel::StatusRole).toInt(), 2);
}

void TestTransferController::pcUploadsWhenDirectFails_data()
{
    QTest::addColumn<QStringList>("phoneOptions");
    // Two ways the direct send fails: the phone announces a port nothing listens on, or it answers
    // the exchange with 405.
    QTest::newRow("direct port unreachable")
        << QStringList{"--announce", QStringLiteral("127.0.0.1:%1").arg(unusedPort())};
    QTest::newRow("phone answers 405") << QStringList{"--exchange-status", "405"};
}

void TestTransferController::pcUploadsWhenDirectFails()
{
    QFETCH(QStringList, phoneOptions);
    QTemporaryDir out;
    // --fetch lets the phone download a file offered by address.
    LvPhoneProcess phone(
        QStringList{"receive", "--relay", m_relay->address(), "--account", kAccount, "--out", out.path(), "--fetch"}
        + phoneOptions);
    QVERIFY2(phone.waitLine("register 200"), qPrintable(phone.lines().join('\n')));
    QVERIFY(logIn());
    QSignalSpy uploaded(m_controller.get(), &CMainController::uploadFinish);
    QSignalSpy answers(m_controller.get(), &CMainController::fileSendReponse);
    QString guid;
    QVERIFY(m_controller->sendFile(kAccount, QFileInfo(m_picture).fileName(), m_picture, "Image file", QString(), false,
                                   guid));
    // The fallback uploads to the service, whose address the upload reports, then offers it
    // through the relay; sendtype 0 marks that path in the row.
    QVERIFY(uploaded.wait(15000));
    QCOMPARE(uploaded.at(0).at(1).toBool(), true);
    QVERIFY(uploaded.at(0).at(2).toString().startsWith(m_service->baseUrl()));
    QVERIFY(answers.wait(15000));
    QCOMPARE(answers.at(0).at(0).toString(), guid);
    QCOMPARE(answers.at(0).at(1).toInt(), 200);
    const QString name = QFileInfo(m_picture).fileName();
    QVERIFY2(phone.waitLine(QStringLiteral("downloaded %1 %2").arg(name).arg(m_pictureBytes.size())),
             qPrintable(phone.lines().join('\n')));
    QCOMPARE(LvTest::readFile(out.filePath(name)), m_pictureBytes);
    QCOMPARE(m_model->data(m_model->index(0), CSendFileModel::SendTypeRole).toInt(), 0);
    QCOMPARE(m_model->data(m_model->index(0), CSendFileModel::ResultRole).toInt(), 200);
}

void TestTransferController::exchangeAnswered404()
{
    QTemporaryDir out;
    LvPhoneProcess phone({"receive", "--relay", m_relay->address(), "--account", kAccount, "--out", out.path(),
                          "--exchange-status", "404"});
    QVERIFY2(phone.waitLine("register 200"), qPrintable(phone.lines().join('\n')));
    QVERIFY(logIn());
    QSignalSpy updates(m_controller.get(), &CMainController::updateSendFile);
    QSignalSpy uploaded(m_controller.get(), &CMainController::uploadFinish);
    QString guid;
    QVERIFY(m_controller->sendFile(kAccount, "x.jpg", m_picture, "Image file", QString(), false, guid));
    // A 404 answer ends the transfer with result 404 and, unlike 405, starts no upload.
    QVERIFY(QTest::qWaitFor([&] { return m_model->data(m_model->index(0), CSendFileModel::ResultRole).toInt() == 404; },
                            10000));
    QCOMPARE(uploaded.count(), 0);
}

void TestTransferController::uploadRetriesThenFails()
{
    m_model.reset();
    m_controller.reset();
    // Nothing listens at this upload address, and the phone answers 405, so the upload is the only
    // way left.
    makeController(QStringLiteral("http://127.0.0.1:%1/api/v1/upload").arg(unusedPort()));
    QTemporaryDir out;
    LvPhoneProcess phone({"receive", "--relay", m_relay->address(), "--account", kAccount, "--out", out.path(),
                          "--exchange-status", "405"});
    QVERIFY2(phone.waitLine("register 200"), qPrintable(phone.lines().join('\n')));
    QVERIFY(logIn());
    QSignalSpy uploaded(m_controller.get(), &CMainController::uploadFinish);
    QString guid;
    QVERIFY(m_controller->sendFile(kAccount, "x.jpg", m_picture, "Image file", QString(), false, guid));
    // One uploadFinish after all the retries, not one per try, with failure and result 500; no
    // offer reached the phone.
    QVERIFY(uploaded.wait(10000));
    QCOMPARE(uploaded.count(), 1);
    QCOMPARE(uploaded.at(0).at(0).toString(), guid);
    QCOMPARE(uploaded.at(0).at(1).toBool(), false);
    QCOMPARE(m_model->data(m_model->index(0), CSendFileModel::ResultRole).toInt(), 500);
    QVERIFY(!phone.lines().join(' ').contains("offer"));
}

void TestTransferController::downloadRetriesThenFails()
{
    QVERIFY(logIn());
    QSignalSpy offers(m_controller.get(), &CMainController::fileSendRequest);
    QSignalSpy finished(m_controller.get(), &CMainController::downloadFinish);
    // An address under the service's download path that it holds no file for.
    const QString missing = m_service->url("/api/v1/download/0123456789abcdef0123456789abcdef/gone.jpg");
    LvPhoneProcess phone(
        {"send", "--relay", m_relay->address(), "--account", kAccount, "--file", m_picture, "--url", missing});
    QVERIFY(offers.wait(15000));
    const QString guid = offers.at(0).at(0).toString();
    QVERIFY(m_controller->answerFileRequest(guid, kAccount, true, false, "gone.jpg"));
    QVERIFY(finished.wait(15000));
    QCOMPARE(finished.at(0).at(1).toBool(), false);
    // After the retries the download fails with result 502.
    QCOMPARE(m_model->data(m_model->index(0), CSendFileModel::ResultRole).toInt(), 502);
    // Three tries (the first and two retries), and nothing left behind.
    QCOMPARE(m_service->log().count("/api/v1/download/0123456789abcdef"), 3);
    // The failed tries leave no file in the account folder, hidden ones included.
    QCOMPARE(QDir(downloadFolder()).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

void TestTransferController::relayRestartRegistersAgain()
{
    QVERIFY(logIn());
    const quint16 port = m_relay->port();
    QSignalSpy registered(m_controller.get(), &CMainController::userRegister);
    QVERIFY(m_relay->stop());
    // Stopping the relay is reported as a failed registration with status 0.
    QVERIFY(waitRegister(registered, false, 0));
    registered.clear();
    m_relay = std::make_unique<LvRelayProcess>();
    // A new relay on the same port, so the controller's existing settings reach it.
    QVERIFY(m_relay->startRelay(
        {"--token-check-url", m_service->url("/api/v1/pc/getUserInfo"), "--port", QString::number(port)}));
    QCOMPARE(m_relay->port(), port);
    // Within a few retry intervals (300 ms here), well before the register minute.
    QVERIFY(waitRegister(registered, true, 200, 6000));
}

void TestTransferController::logoutUnregistersAndForgets()
{
    QVERIFY(logIn());
    QString guid;
    QVERIFY(m_controller->sendFile(kAccount, "a.jpg", m_picture, "Image file", QString(), false, guid));
    QCOMPARE(m_model->rowCount(), 1);
    QSignalSpy unregistered(m_controller.get(), &CMainController::userUnregister);
    // Logout unregisters at the relay, clears the list and puts the controller back on the
    // anonymous account and its folder; sending is refused again.
    m_controller->setRegistered(false);
    QVERIFY(unregistered.wait(5000));
    QCOMPARE(unregistered.at(0).at(0).toBool(), true);
    QCOMPARE(m_model->rowCount(), 0);
    QCOMPARE(m_controller->account(), QStringLiteral("anonymous"));
    QVERIFY(m_controller->userFolder().endsWith("/anonymous/"));
    QVERIFY(!m_controller->sendFile(kAccount, "a.jpg", m_picture, "Image file", QString(), false, guid));
}

bool TestTransferController::startHalfSentFile(LvRawPeer &peer)
{
    acceptDirectOffers();
    // The phone offers 10 bytes but sends only the first 5, so the connection is in the middle of
    // a file when this returns.
    if (!peer.connectTo(m_controller->directPort()) || peer.offer("half.jpg", 10, "half") != 200)
        return false;
    peer.write("abcde");
    // The first half reaches the program before the test goes on.
    QTest::qWait(200);
    return true;
}

void TestTransferController::acceptDirectOffers()
{
    // The controller is the context object, so the handler goes with it; each rebuilt controller
    // needs this called again.
    connect(m_controller.get(), &CMainController::fileSendRequest, m_controller.get(),
            [this](const QString &guid, const QString &from, const QString &file, int, const QString &, const QString &,
                   bool direct) {
                if (direct)
                    m_controller->answerFileRequest(guid, from, true, true, file);
            });
}

// The picture uploaded to the service: its download address.
QString TestTransferController::uploadedUrl()
{
    QNetworkAccessManager network;
    auto *upload = new CTransferUpload(&network);
    QSignalSpy uploaded(upload, &CTransferUpload::finished);
    upload->start(m_service->url("/api/v1/upload"), m_picture);
    // Empty when the upload fails or takes longer than 10 s.
    return uploaded.wait(10000) && uploaded.at(0).at(0).toBool() ? uploaded.at(0).at(1).toString() : QString();
}

// The relay alone answers "register": the same answer from a phone on a
// direct connection changes nothing, and the connection goes on.
void TestTransferController::registerAnswerOnDirectConnectionIsIgnored()
{
    acceptDirectOffers();
    QSignalSpy registered(m_controller.get(), &CMainController::userRegister);
    QSignalSpy offers(m_controller.get(), &CMainController::fileSendRequest);
    LvRawPeer peer;
    QVERIFY(peer.connectTo(m_controller->directPort()));
    IMMessage request;
    request.method = "register";
    request.userfrom = request.userto = m_controller->account();
    IMMessage answer = IMMessage::responseTo(request, 200, "PHONE-1");
    // A register answer and then an offer in one write: the offer is still read and listed, and no
    // register signal follows within 300 ms.
    peer.write(answer.toFrame(1) + LvRawPeer::offerOf("after.jpg", 3, "after-register").toFrame(1));
    QVERIFY(offers.wait(5000));
    QCOMPARE(offers.at(0).at(0).toString(), QStringLiteral("after-register"));
    QTest::qWait(300);
    QCOMPARE(registered.count(), 0);
    QCOMPARE(m_model->rowCount(), 1);
}

// A direct file ends at its size: what follows is read as the next message.
void TestTransferController::bytesAfterDirectFileAreMessages()
{
    acceptDirectOffers();
    QSignalSpy offers(m_controller.get(), &CMainController::fileSendRequest);
    QSignalSpy finished(m_controller.get(), &CMainController::downloadFinish);
    LvRawPeer peer;
    QVERIFY(peer.connectTo(m_controller->directPort()));
    QCOMPARE(peer.offer("first.jpg", m_pictureBytes.size(), "first"), 200);
    // The file's bytes and the next offer arrive in one write; the controller takes exactly the
    // offered size as the file and parses the rest as a frame.
    peer.write(m_pictureBytes + LvRawPeer::offerOf("second.jpg", 3, "second").toFrame(1));
    // Both must happen: the first file finishes and the second offer is announced.
    QVERIFY(QTest::qWaitFor([&] { return finished.count() == 1 && offers.count() == 2; }, 5000));
    QCOMPARE(finished.at(0).at(0).toString(), QStringLiteral("first"));
    QCOMPARE(finished.at(0).at(1).toBool(), true);
    QCOMPARE(LvTest::readFile(finished.at(0).at(2).toString()), m_pictureBytes);
    QCOMPARE(offers.at(1).at(0).toString(), QStringLiteral("second"));
    IMMessage answer;
    // The program answers the second offer with 200 on the same connection.
    QVERIFY(peer.readMessage(&answer));
    QCOMPARE(answer.seqid, QStringLiteral("second"));
    QCOMPARE(answer.status, 200);
    // Three bytes then complete the second transfer, saved as second.jpg.
    peer.write("xyz");
    QVERIFY(QTest::qWaitFor([&] { return finished.count() == 2; }, 5000));
    QCOMPARE(LvTest::readFile(finished.at(1).at(2).toString()), QByteArray("xyz"));
    QCOMPARE(QFileInfo(finished.at(1).at(2).toString()).fileName(), QStringLiteral("second.jpg"));
}

// The upload ends while the relay is down: the transfer waits unoffered with
// its address, and the next registration (on another relay here) offers it.
void TestTransferController::uploadFinishedWhileRelayDownIsOfferedAfterRegistering()
{
    const QString url = uploadedUrl();
    QVERIFY(!url.isEmpty());
    // The upload form answers the real address, its last half after a pause.
    LvApiServer form;
    LvApiServer::Reply slow;
    slow.body = QJsonDocument(QJsonObject{{"code", 0}, {"data", QJsonObject{{"url", url}}}}).toJson();
    // The reply comes in two pieces 4 s apart, so the relay can be stopped while the upload still
    // runs.
    slow.pieces = 2;
    slow.pauseMs = 4000;
    form.script("/api/v1/upload", slow);
    m_model.reset();
    m_controller.reset();
    makeController(form.baseUrl() + "/api/v1/upload");
    QTemporaryDir out;
    auto phone =
        std::make_unique<LvPhoneProcess>(QStringList{"receive", "--relay", m_relay->address(), "--account", kAccount,
                                                     "--out", out.path(), "--exchange-status", "405"});
    QVERIFY2(phone->waitLine("register 200"), qPrintable(phone->lines().join('\n')));
    QVERIFY(logIn());
    QSignalSpy registered(m_controller.get(), &CMainController::userRegister);
    QSignalSpy uploaded(m_controller.get(), &CMainController::uploadFinish);
    QSignalSpy answers(m_controller.get(), &CMainController::fileSendReponse);
    QString guid;
    QVERIFY(m_controller->sendFile(kAccount, QFileInfo(m_picture).fileName(), m_picture, "Image file", QString(), false,
                                   guid));
    // The upload has begun once the form server has seen a request.
    QVERIFY(QTest::qWaitFor([&] { return !form.requests().isEmpty(); }, 10000));
    QVERIFY(m_relay->stop());
    QVERIFY(waitRegister(registered, false, 0));
    // The first phone goes along with its relay.
    phone.reset();
    QVERIFY(uploaded.wait(10000));
    QCOMPARE(uploaded.at(0).at(1).toBool(), true);
    // The finished upload keeps its address and status -1, and no answer has come, since nothing
    // could be offered without the relay.
    QCOMPARE(m_model->data(m_model->index(0), CSendFileModel::StatusRole).toInt(), -1);
    QCOMPARE(m_model->data(m_model->index(0), CSendFileModel::FileUrlRole).toString(), url);
    QCOMPARE(answers.count(), 0);

    auto relay = std::make_unique<LvRelayProcess>();
    QVERIFY(relay->startRelay({"--token-check-url", m_service->url("/api/v1/pc/getUserInfo")}));
    LvPhoneProcess fetcher(
        {"receive", "--relay", relay->address(), "--account", kAccount, "--out", out.path(), "--fetch"});
    // The fetching phone registers at the new relay first, so the waiting offer has someone to
    // reach.
    QVERIFY2(fetcher.waitLine("register 200"), qPrintable(fetcher.lines().join('\n')));
    registered.clear();
    // Pointed at the new relay's port; the register success that follows sends the waiting offer,
    // which the phone answers with 200 and fetches.
    m_controller->reconnectRelay("127.0.0.1", relay->port());
    QVERIFY(waitRegister(registered, true, 200));
    QVERIFY(answers.wait(15000));
    QCOMPARE(answers.at(0).at(0).toString(), guid);
    QCOMPARE(answers.at(0).at(1).toInt(), 200);
    const QString name = QFileInfo(m_picture).fileName();
    QVERIFY2(fetcher.waitLine(QStringLiteral("downloaded %1 %2").arg(name).arg(m_pictureBytes.size())),
             qPrintable(fetcher.lines().join('\n')));
    QCOMPARE(LvTest::readFile(out.filePath(name)), m_pictureBytes);
}

// The service cannot be reached for the user information: the account counts
// as signed out, so the relay registration is not renewed any more (it was,
// every interval, until the logout), and the logout still unregisters it.
void TestTransferController::failedUserInfoStopsRegistering()
{
    m_model.reset();
    m_controller.reset();
    m_registerIntervalMs = 400;
    // The account service is set to an address nothing listens on, and renewal to every 400 ms, so
    // one renewal is seen before the user information fails.
    makeController(QString(), QStringLiteral("http://127.0.0.1:%1").arg(unusedPort()));
    QVERIFY(logIn());
    QSignalSpy registered(m_controller.get(), &CMainController::userRegister);
    QSignalSpy info(m_controller.get(), &CMainController::userInfo);
    QVERIFY(waitRegister(registered, true, 200, 3000));
    m_controller->getUserInfo(m_token);
    QVERIFY(info.wait(10000));
    // A failed user information request reports false and leaves the controller signed out.
    QCOMPARE(info.at(0).at(0).toBool(), false);
    QVERIFY(!m_controller->isLoggedIn());
    registered.clear();
    // Five register intervals.
    QTest::qWait(2000);
    QCOMPARE(registered.count(), 0);
    QSignalSpy unregistered(m_controller.get(), &CMainController::userUnregister);
    m_controller->setRegistered(false);
    QVERIFY(unregistered.wait(5000));
    QCOMPARE(unregistered.at(0).at(0).toBool(), true);
}

int TestTransferController::rowOf(const QString &guid) const
{
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (m_model->data(m_model->index(row), CSendFileModel::GuidRole).toString() == guid)
            return row;
    return -1;
}

QVariant TestTransferController::roleOf(const QString &guid, int role) const
{
    // For a guid not listed rowOf gives -1, and index(-1) is an invalid index.
    return m_model->data(m_model->index(rowOf(guid)), role);
}

// A phone sends a picture to the program's port and stays connected: the
// program sends one back over that connection, a transfer of its own beside
// the received one, in the list and in the history.
void TestTransferController::pcSendsBackOverPhonesConnection()
{
    QVERIFY(logIn());
    acceptDirectOffers();
    QSignalSpy received(m_controller.get(), &CMainController::downloadFinish);
    QSignalSpy answers(m_controller.get(), &CMainController::fileSendReponse);
    QSignalSpy connections(m_controller.get(), &CMainController::p2pConnected);
    QTemporaryDir out;
    // The phone sends straight to the direct port and stays connected to take a file back.
    LvPhoneProcess phone({"send", "--direct", QStringLiteral("127.0.0.1:%1").arg(m_controller->directPort()),
                          "--account", kAccount, "--file", m_picture, "--stay", "--out", out.path()});
    QVERIFY2(received.wait(15000), qPrintable(phone.lines().join('\n')));
    const QString phoneGuid = received.at(0).at(0).toString();
    QString guid = phoneGuid;
    // Passing the phone's guid with overDirect true sends on its connection; guid comes back as a
    // new transfer's, listed as a second, outgoing row with status 1 and sendtype 1.
    QVERIFY(m_controller->sendFile(kAccount, "back.jpg", m_picture, "Image file", QString(), true, guid));
    QVERIFY(guid != phoneGuid);
    QCOMPARE(m_model->rowCount(), 2);
    QCOMPARE(roleOf(guid, CSendFileModel::StatusRole).toInt(), 1);
    QCOMPARE(roleOf(guid, CSendFileModel::SendTypeRole).toInt(), 1);
    QCOMPARE(roleOf(guid, CSendFileModel::AsReceiverRole).toBool(), false);
    QCOMPARE(roleOf(guid, CSendFileModel::FileNameRole).toString(), QStringLiteral("back.jpg"));
    QVERIFY(answers.wait(15000));
    QCOMPARE(answers.at(0).at(0).toString(), guid);
    // The phone answers the offer with 200 and logs back.jpg at its full size.
    QCOMPARE(answers.at(0).at(1).toInt(), 200);
    QVERIFY2(phone.waitLine(QStringLiteral("received back.jpg %1").arg(m_pictureBytes.size())),
             qPrintable(phone.lines().join('\n')));
    // Counted from here, so a later update for the phone's guid shows that the program saw its
    // connection end.
    QSignalSpy updates(m_controller.get(), &CMainController::updateSendFile);
    QVERIFY(phone.finish());
    QCOMPARE(phone.exitCode(), 0);
    QCOMPARE(LvTest::readFile(out.filePath("back.jpg")), m_pictureBytes);
    QCOMPARE(roleOf(guid, CSendFileModel::StatusRole).toInt(), 2);
    QCOMPARE(roleOf(guid, CSendFileModel::ResultRole).toInt(), 200);
    // The received row keeps status 3 and asreceiver true beside the sent one.
    QCOMPARE(roleOf(phoneGuid, CSendFileModel::StatusRole).toInt(), 3);
    QCOMPARE(roleOf(phoneGuid, CSendFileModel::AsReceiverRole).toBool(), true);
    // The phone's own connection: no signal about connections this program opened.
    QCOMPARE(connections.count(), 0);
    // Once the program has seen the phone go, nothing more goes over its connection.
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (const QList<QVariant> &update : qAsConst(updates))
                if (update.at(0).value<CSendFileItem>().guid == phoneGuid)
                    return true;
            return false;
        },
        5000));
    // With the phone gone, its connection is no longer there to send over: sendFile refuses and
    // lists nothing.
    QVERIFY(!m_controller->sendFile(kAccount, "again.jpg", m_picture, "Image file", QString(), true, guid));
    QCOMPARE(m_model->rowCount(), 2);
    m_controller->setRegistered(false);
    CHistoryDBData history;
    QList<CHistoryRow> rows;
    QVERIFY(history.openAndLoad(downloadFolder() + "/db", &rows));
    QCOMPARE(rows.size(), 2);
    // Both rows are direct, with result 200; the received one ends at status 3, the sent one at 2.
    for (const CHistoryRow &row : qAsConst(rows)) {
        QCOMPARE(row.sendtype, 1);
        QCOMPARE(row.result, 200);
        QCOMPARE(row.status, row.guid == phoneGuid ? 3 : 2);
        QCOMPARE(row.file, QString(row.guid == phoneGuid ? QFileInfo(m_picture).fileName() : "back.jpg"));
    }
}

// The phone takes the offer and goes before the file is through: the
// transfer fails, and the program takes the next phone as before.
void TestTransferController::phoneLeavesWhileThePcSends()
{
    acceptDirectOffers();
    QSignalSpy received(m_controller.get(), &CMainController::downloadFinish);
    QSignalSpy answers(m_controller.get(), &CMainController::fileSendReponse);
    // More than the connection's buffers hold, so the leaving is noticed.
    QTemporaryFile big;
    QVERIFY(big.open());
    QVERIFY(big.write(QByteArray(48 * 1024 * 1024, 'x')) == 48 * 1024 * 1024);
    big.close();
    LvRawPeer peer;
    QVERIFY(peer.connectTo(m_controller->directPort()));
    QCOMPARE(peer.offer("tiny.jpg", 3, "tiny"), 200);
    // The tiny file is received whole before the big one is sent.
    peer.write("abc");
    QVERIFY(received.wait(5000));
    // The tiny file's connection is free once its file is in, so passing its guid sends the big
    // file over it.
    QString guid = "tiny";
    QVERIFY(m_controller->sendFile(kAccount, "big.bin", big.fileName(), "Image file", QString(), true, guid));
    IMMessage offer;
    QVERIFY(peer.readMessage(&offer));
    QCOMPARE(offer.method, QStringLiteral("send"));
    QCOMPARE(offer.seqid, guid);
    QCOMPARE(offer.filesize, 48 * 1024 * 1024);
    // The test accepts the offer as the phone would.
    peer.write(IMMessage::responseTo(offer, 200, "PHONE-1").toFrame(1));
    // Waiting for progress above 0% makes the abort land while the file is being sent.
    QVERIFY(QTest::qWaitFor([&] { return roleOf(guid, CSendFileModel::PercentRole).toString() != "0%"; }, 5000));
    peer.abort();
    // The broken send answers 500 and the row ends at status 2; a new connection is still answered
    // 200 afterwards.
    QVERIFY(answers.wait(10000));
    QCOMPARE(answers.at(0).at(0).toString(), guid);
    QCOMPARE(answers.at(0).at(1).toInt(), 500);
    QCOMPARE(roleOf(guid, CSendFileModel::StatusRole).toInt(), 2);
    QCOMPARE(roleOf(guid, CSendFileModel::ResultRole).toInt(), 500);
    LvRawPeer next;
    QVERIFY(next.connectTo(m_controller->directPort()));
    QCOMPARE(next.offer("next.jpg", 3, "next"), 200);
}

// overDirect sends only on a transfer whose direct connection is up and free.
void TestTransferController::overDirectNeedsAFreeConnection()
{
    QVERIFY(logIn());
    QSignalSpy lists(m_controller.get(), &CMainController::addSendFile);
    QString guid = "no-such-transfer";
    // An unknown guid is refused, and guid is left as given.
    QVERIFY(!m_controller->sendFile(kAccount, "a.jpg", m_picture, "Image file", QString(), true, guid));
    QCOMPARE(guid, QStringLiteral("no-such-transfer"));
    // A transfer through the relay has no direct connection.
    QVERIFY(m_controller->sendFile(kAccount, "a.jpg", m_picture, "Image file", QString(), false, guid));
    const QString relayGuid = guid;
    // The relay transfer's guid has no connection, so the direct send is refused and guid stays.
    QVERIFY(!m_controller->sendFile(kAccount, "a.jpg", m_picture, "Image file", QString(), true, guid));
    QCOMPARE(guid, relayGuid);
    // A connection that is taking a file from the phone.
    LvRawPeer peer;
    QVERIFY(startHalfSentFile(peer));
    guid = "half";
    QVERIFY(!m_controller->sendFile(kAccount, "a.jpg", m_picture, "Image file", QString(), true, guid));
    // Two rows in all, the relay send and the phone's half file; the refused sends add none.
    QCOMPARE(lists.count(), 2);
    // Nothing but the answer to the phone's own offer came over its connection.
    IMMessage message;
    QVERIFY(!peer.readMessage(&message, 300));
}

// An exchange answered after its transfer has gone (here: a logout and a new
// login in between) still opens the connection: it waits for a file of its
// own, announced by p2pConnected, and its end is announced too.
void TestTransferController::lateExchangeAnswerOpensAConnectionToSendOver()
{
    QTemporaryDir out;
    // The phone answers the exchange after 3 s, long enough for a logout and a new login in
    // between.
    LvPhoneProcess phone({"receive", "--relay", m_relay->address(), "--account", kAccount, "--out", out.path(),
                          "--answer-delay", "3000"});
    QVERIFY2(phone.waitLine("register 200"), qPrintable(phone.lines().join('\n')));
    QVERIFY(logIn());
    QSignalSpy connections(m_controller.get(), &CMainController::p2pConnected);
    QSignalSpy answers(m_controller.get(), &CMainController::fileSendReponse);
    QString exchanged;
    QVERIFY(m_controller->sendFile(kAccount, "first.jpg", m_picture, "Image file", QString(), false, exchanged));
    // The phone has logged the exchange, so it is now holding back its answer.
    QVERIFY(phone.waitLineStarting("exchange from").size() > 0);
    QSignalSpy unregistered(m_controller.get(), &CMainController::userUnregister);
    m_controller->setRegistered(false);
    QVERIFY(unregistered.wait(5000));
    QVERIFY(logIn());
    // The logout cleared the list, so the late answer finds no row.
    QCOMPARE(m_model->rowCount(), 0);
    QVERIFY(connections.wait(10000));
    QString guid = connections.at(0).at(0).toString();
    // p2pConnected carries a new guid, not in the list, and true for a connection that came up.
    QCOMPARE(connections.at(0).at(1).toBool(), true);
    QVERIFY(guid != exchanged);
    QCOMPARE(rowOf(guid), -1);
    // Sending over that guid keeps it and lists it as an outgoing direct row.
    QVERIFY(m_controller->sendFile(kAccount, "over.jpg", m_picture, "Image file", QString(), true, guid));
    QCOMPARE(guid, connections.at(0).at(0).toString());
    QCOMPARE(roleOf(guid, CSendFileModel::StatusRole).toInt(), 1);
    QCOMPARE(roleOf(guid, CSendFileModel::SendTypeRole).toInt(), 1);
    QVERIFY(answers.wait(15000));
    QCOMPARE(answers.at(0).at(1).toInt(), 200);
    QVERIFY2(phone.waitLine(QStringLiteral("received over.jpg %1").arg(m_pictureBytes.size())),
             qPrintable(phone.lines().join('\n')));
    QCOMPARE(LvTest::readFile(out.filePath("over.jpg")), m_pictureBytes);
    // The phone ends after its file: the connection's end is announced.
    QVERIFY(phone.finish());
    // A second p2pConnected, with false, reports the same connection ending.
    QVERIFY(QTest::qWaitFor([&] { return connections.count() == 2; }, 5000));
    QCOMPARE(connections.at(1).at(0).toString(), guid);
    QCOMPARE(connections.at(1).at(1).toBool(), false);
    QCOMPARE(roleOf(guid, CSendFileModel::ResultRole).toInt(), 200);
}

// A phone connected to the program's port stays only as long as the account
// it came for: the logout ends its connection.
void TestTransferController::logoutEndsThePhonesIdleConnection()
{
    QVERIFY(logIn());
    acceptDirectOffers();
    QSignalSpy received(m_controller.get(), &CMainController::downloadFinish);
    QSignalSpy offers(m_controller.get(), &CMainController::fileSendRequest);
    LvRawPeer peer;
    QVERIFY(peer.connectTo(m_controller->directPort()));
    QCOMPARE(peer.offer("first.jpg", 3, "first"), 200);
    peer.write("abc");
    QVERIFY(received.wait(5000));
    m_controller->setRegistered(false);
    // Well before the connection's own 15 s limit for a message.
    QVERIFY(peer.waitClosed(5000));
    // Only the first offer came before the connection closed.
    QCOMPARE(offers.count(), 1);
}

QTcpSocket *TestTransferController::openIdleConnectionToPhone(QTcpServer *phonePort, QString *guid)
{
    // Port 0 lets the system pick the phone's port, which goes out later in the exchange answer.
    if (!phonePort->listen(QHostAddress::LocalHost, 0))
        return nullptr;
    // The phone side is an LvPcClient on the relay, registered with platform 2 like a phone.
    LvPcClient phone(kAccount);
    if (!phone.connectRelay(m_relay->port()))
        return nullptr;
    IMMessage registration = phone.makeRequest("register");
    registration.platformfrom = 2;
    phone.send(registration);
    IMMessage answer;
    QString exchanged;
    // A failed step returns nullptr, which the callers' QVERIFY turns into a test failure.
    if (!phone.waitAnswer(registration.seqid, &answer) || answer.status != 200 || !logIn()
        || !m_controller->sendFile(kAccount, "first.jpg", m_picture, "Image file", QString(), false, exchanged))
        return nullptr;
    IMMessage exchange;
    // The controller's send begins with an exchange request through the relay, which this phone
    // holds unanswered.
    if (!phone.waitRequest("exchange", &exchange))
        return nullptr;
    // The transfer goes with a logout; the next login brings the answer.
    QSignalSpy unregistered(m_controller.get(), &CMainController::userUnregister);
    m_controller->setRegistered(false);
    if (!unregistered.wait(5000) || !logIn())
        return nullptr;
    QSignalSpy connections(m_controller.get(), &CMainController::p2pConnected);
    IMMessage response = IMMessage::responseTo(exchange, 200, "PHONE-1");
    // The exchange answer carries the port the test listens on, so the controller connects to it.
    response.ipaddr = "127.0.0.1";
    response.ipport = phonePort->serverPort();
    phone.send(response);
    if (!connections.wait(10000) || !connections.at(0).at(1).toBool()
        || !QTest::qWaitFor([&] { return phonePort->hasPendingConnections(); }, 5000))
        return nullptr;
    *guid = connections.at(0).at(0).toString();
    // The socket is a child of the QTcpServer and goes with it.
    return phonePort->nextPendingConnection();
}

// A connection the program opened to a phone of the account, waiting for a
// file to send, ends with the logout.
void TestTransferController::logoutEndsIdleConnectionsItOpened()
{
    QTcpServer phonePort;
    QString guid;
    QTcpSocket *connection = openIdleConnectionToPhone(&phonePort, &guid);
    QVERIFY(connection);
    m_controller->setRegistered(false);
    // The logout closes the connection, and nothing was sent on it first.
    QVERIFY(QTest::qWaitFor([&] { return connection->state() == QAbstractSocket::UnconnectedState; }, 5000));
    QVERIFY(connection->readAll().isEmpty());
}

// A file already under way when the user logs out, either way, goes through
// whole; its connection ends after it.
void TestTransferController::logoutLetsAFileUnderWayFinishFirst_data()
{
    QTest::addColumn<bool>("programSends");
    QTest::newRow("phone sends on its connection") << false;
    QTest::newRow("program sends on its own connection") << true;
}

void TestTransferController::logoutLetsAFileUnderWayFinishFirst()
{
    QFETCH(bool, programSends);
    // Phone sends: the second half arrives after the logout, and the file is saved whole before
    // the connection closes.
    if (!programSends) {
        QVERIFY(logIn());
        LvRawPeer peer;
        QVERIFY(startHalfSentFile(peer));
        m_controller->setRegistered(false);
        peer.write("fghij");
        QVERIFY(peer.waitClosed(5000));
        // Five bytes before the logout and five after make up the whole file.
        QCOMPARE(LvTest::readFile(downloadFolder() + "/half.jpg"), QByteArray("abcdefghij"));
        return;
    }
    QTcpServer phonePort;
    QString guid;
    QTcpSocket *connection = openIdleConnectionToPhone(&phonePort, &guid);
    QVERIFY(connection);
    // Sends over the idle connection by its guid.
    QVERIFY(m_controller->sendFile(kAccount, "over.jpg", m_picture, "Image file", QString(), true, guid));
    CTransferFrameReader reader;
    QByteArray payload;
    IMMessage offer;
    QVERIFY(QTest::qWaitFor(
        [&] {
            // Reads the program's offer frame off the connection.
            reader.append(connection->read(reader.room()));
            return reader.next(&payload) && IMMessage::parse(payload, &offer);
        },
        5000));
    QCOMPARE(offer.file, QStringLiteral("over.jpg"));
    // The phone takes the offer only after the logout.
    m_controller->setRegistered(false);
    QTest::qWait(200);
    // 200 ms after the logout the connection is still up, waiting on the offer.
    QCOMPARE(connection->state(), QAbstractSocket::ConnectedState);
    // The test accepts only now, as the phone, after the logout.
    connection->write(IMMessage::responseTo(offer, 200, "PHONE-1").toFrame(1));
    // Bytes the reader already took past the offer frame belong to the file, so they start the
    // collected data.
    QByteArray bytes = reader.takeBuffered();
    QVERIFY(QTest::qWaitFor(
        [&] {
            bytes += connection->readAll();
            return connection->state() == QAbstractSocket::UnconnectedState;
        },
        10000));
    // The file must arrive whole, with the connection closing only after it.
    bytes += connection->readAll();
    QCOMPARE(bytes, m_pictureBytes);
}

QTEST_GUILESS_MAIN(TestTransferController)
#include "test_transfercontroller.moc"
