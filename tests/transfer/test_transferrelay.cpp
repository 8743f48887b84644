// The program's relay client against the real relay server and the phone
// simulator, all on 127.0.0.1.

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "cdirectfilesender.h"
#include "cdirecttransferserver.h"
#include "chistorydbdata.h"
#include "cimclient.h"
#include "crelayclient.h"
#include "lvphoneprocess.h"
#include "lvrelayprocess.h"
#include "lvrelaytestbed.h"
#include "lvtestfixture.h"
#include "lvtransferwaits.h"

using LvTransferTest::waitRegister;

namespace {

// The PC client and every phone simulator sign in with this one account, so an offer or exchange
// sent by one side reaches the other through the relay.
const QString kAccount = QStringLiteral("alice@example.com");

} // namespace

class TestTransferRelay : public QObject
{
    Q_OBJECT
private slots:
    // Sets the local uid before any client exists. A QSKIP here skips every test when the bed
    // finds no pictures.
    void initTestCase();
    void registerStatuses_data();
    void registerStatuses();
    void registersAgainOnTimer();
    void logoutUnregisters();
    void phoneOfferIsAnswered_data();
    void phoneOfferIsAnswered();
    void exchangeLeadsToDirectTransfer();
    void pcOffersThroughRelay();
    void pcSendsDirectAfterExchange();
    void relayRestartRegistersAgain();

private:
    // A relay, and a phone registered through it that receives into out.
    struct ReceivingPhone
    {
        // Members are destroyed in reverse order, so the phone goes first, before its out folder
        // and the relay it is registered with.
        LvRelayProcess relay;
        QTemporaryDir out;
        std::unique_ptr<LvPhoneProcess> phone;
    };
    // False, the failure reported, when either did not come up.
    bool startReceivingPhone(ReceivingPhone &far);

    // Starts relays and supplies the test picture. setUp must have succeeded before startRelay,
    // picture or pictureBytes are used.
    LvRelayTestBed m_bed;
};

void TestTransferRelay::initTestCase()
{
    IMMessage::setLocalUid("PC-TEST");
    if (!m_bed.setUp(kAccount))
        QSKIP("no test pictures (LUMIVUE_TESTDATA)");
}

bool TestTransferRelay::startReceivingPhone(ReceivingPhone &far)
{
    // QTest::qVerify records a failure with this file and line, as QVERIFY does, but returns
    // instead of leaving the calling test. Each caller therefore returns on false itself.
    if (!QTest::qVerify(m_bed.startRelay(far.relay), "startRelay", "", __FILE__, __LINE__))
        return false;
    far.phone = std::make_unique<LvPhoneProcess>(
        QStringList{"receive", "--relay", far.relay.address(), "--account", kAccount, "--out", far.out.path()});
    // The phone prints register 200 once the relay accepts it. Its whole output becomes the
    // failure message when that line never comes.
    return QTest::qVerify(far.phone->waitLine("register 200"), "register 200",
                          qPrintable(far.phone->lines().join('\n')), __FILE__, __LINE__);
}

void TestTransferRelay::registerStatuses_data()
{
    // The token, required and status rows come from the bed, so every relay test shares one table
    // of token cases.
    LvRelayTestBed::addRegisterRows();
}

void TestTransferRelay::registerStatuses()
{
    QFETCH(QString, token);
    QFETCH(bool, required);
    QFETCH(int, status);
    LvRelayProcess relay;
    // With --require-token the relay refuses the rows whose token it does not accept. waitRegister
    // expects success exactly when the row's status is 200.
    QVERIFY(m_bed.startRelay(relay, required ? QStringList{"--require-token"} : QStringList{}));
    CIMClient im;
    CRelayClient client(&im);
    QSignalSpy registered(&client, &CRelayClient::userRegister);
    client.setLogin(kAccount, token);
    client.connectToRelay("127.0.0.1", relay.port());
    QVERIFY(waitRegister(registered, status == 200, status));
}

void TestTransferRelay::registersAgainOnTimer()
{
    LvRelayProcess relay;
    QVERIFY(m_bed.startRelay(relay));
    CIMClient im;
    CRelayClient client(&im);
    // The first interval is the register timer and the second is the retry timer, as
    // relayRestartRegistersAgain shows. At 300 ms, three registrations, each answered 200, fit
    // easily into the 5-second wait.
    client.setIntervals(300, 300);
    QSignalSpy registered(&client, &CRelayClient::userRegister);
    client.setLogin(kAccount, "tok-alice");
    client.connectToRelay("127.0.0.1", relay.port());
    QVERIFY(QTest::qWaitFor([&] { return registered.count() >= 3; }, 5000));
    for (const QList<QVariant> &call : qAsConst(registered))
        QCOMPARE(call.at(1).toInt(), 200);
}

void TestTransferRelay::logoutUnregisters()
{
    LvRelayProcess relay;
    QVERIFY(m_bed.startRelay(relay));
    CIMClient im;
    CRelayClient client(&im);
    client.setIntervals(300, 300);
    QSignalSpy registered(&client, &CRelayClient::userRegister);
    QSignalSpy unregistered(&client, &CRelayClient::userUnregister);
    // An empty token still registers with 200, because this relay runs without --require-token.
    client.setLogin(kAccount, QString());
    client.connectToRelay("127.0.0.1", relay.port());
    QVERIFY(waitRegister(registered, true, 200));
    // Signing out is expected to emit one userUnregister whose first argument is true, and to set
    // the account back to anonymous.
    client.setRegistered(false);
    QVERIFY(unregistered.wait(5000));
    QCOMPARE(unregistered.at(0).at(0).toBool(), true);
    QCOMPARE(client.account(), QStringLiteral("anonymous"));
    // No re-registration once signed out.
    const int before = registered.count();
    // A second spans more than three 300 ms register intervals, so a timer left running after
    // sign-out would have added a registration.
    QTest::qWait(1000);
    QCOMPARE(registered.count(), before);
}

void TestTransferRelay::phoneOfferIsAnswered_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<int>("status");
    // An accepted offer is expected to be answered 200 and a refused one 500. Both the phone's
    // output and the history row must carry that status.
    QTest::newRow("accepted") << true << 200;
    QTest::newRow("refused") << false << 500;
}

void TestTransferRelay::phoneOfferIsAnswered()
{
    QFETCH(bool, accept);
    QFETCH(int, status);
    LvRelayProcess relay;
    QVERIFY(m_bed.startRelay(relay));
    QTemporaryDir db;
    CIMClient im;
    QList<CHistoryRow> rows;
    // History is opened before the offer arrives, so the row written for the offer and its answer
    // can be read back at the end.
    QVERIFY(im.openHistory(db.path(), &rows));
    CRelayClient client(&im);
    QSignalSpy registered(&client, &CRelayClient::userRegister);
    QSignalSpy offers(&client, &CRelayClient::fileSendRequest);
    client.setLogin(kAccount, "tok-alice");
    client.connectToRelay("127.0.0.1", relay.port());
    QVERIFY(waitRegister(registered, true, 200));
    // The quote in the URL checks that it passes through the relay and into the history unchanged.
    // Port 1 is never contacted.
    const QString url = "http://127.0.0.1:1/files/it's.jpg";
    LvPhoneProcess phone(
        {"send", "--relay", relay.address(), "--account", kAccount, "--file", m_bed.picture(), "--url", url});
    QVERIFY(offers.wait(10000));
    // Arguments as read here: 0 guid, 1 account, 2 file name, 3 size, 5 url and 6 a flag that is
    // false for this phone offer. Argument 4 is not checked.
    const QList<QVariant> offer = offers.at(0);
    QCOMPARE(offer.at(1).toString(), kAccount);
    QCOMPARE(offer.at(2).toString(), QFileInfo(m_bed.picture()).fileName());
    QCOMPARE(offer.at(3).toInt(), m_bed.pictureBytes().size());
    QCOMPARE(offer.at(5).toString(), url);
    QCOMPARE(offer.at(6).toBool(), false);
    // The offer stays open until it is answered. Answering removes it, so a second answer with the
    // same guid returns false and sends nothing.
    QCOMPARE(im.openRequestCount(), 1);
    QVERIFY(client.answerFileRequest(offer.at(0).toString(), accept));
    QVERIFY(phone.finish());
    QVERIFY2(phone.lines().contains(QStringLiteral("answer %1").arg(status)), qPrintable(phone.lines().join('\n')));
    QCOMPARE(im.openRequestCount(), 0);
    // A second answer to the same offer sends nothing.
    QVERIFY(!client.answerFileRequest(offer.at(0).toString(), accept));
    im.closeHistory();
    // Reopening loads the rows from the file: status 3, the answer's status as result, the url
    // unchanged and sendtype 0 for an offer received from the phone.
    QVERIFY(im.openHistory(db.path(), &rows));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].guid, offer.at(0).toString());
    QCOMPARE(rows[0].status, 3);
    QCOMPARE(rows[0].result, status);
    QCOMPARE(rows[0].url, url);
    QCOMPARE(rows[0].sendtype, 0);
}

void TestTransferRelay::exchangeLeadsToDirectTransfer()
{
    LvRelayProcess relay;
    QVERIFY(m_bed.startRelay(relay));
    QTemporaryDir download;
    CDirectTransferServer server;
    server.setDownloadFolder(download.path());
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    // The server accepts every offer at once, so the direct transfer runs without anyone
    // answering.
    connect(&server, &CDirectTransferServer::fileOffered, &server,
            [&server](const QString &guid) { server.answer(guid, true); });
    QSignalSpy received(&server, &CDirectTransferServer::fileReceived);
    CIMClient im;
    CRelayClient client(&im);
    // The client is given the direct server's address and port. The phone's exchange is expected
    // to end with the picture arriving as fileReceived, with the saved path at argument 1.
    client.setLocalAddress("127.0.0.1", server.port());
    QSignalSpy registered(&client, &CRelayClient::userRegister);
    client.setLogin(kAccount, "tok-alice");
    client.connectToRelay("127.0.0.1", relay.port());
    QVERIFY(waitRegister(registered, true, 200));
    LvPhoneProcess phone({"send", "--relay", relay.address(), "--account", kAccount, "--file", m_bed.picture()});
    QVERIFY(received.wait(10000));
    QVERIFY(phone.finish());
    QVERIFY2(phone.lines().contains("exchange 200"), qPrintable(phone.lines().join('\n')));
    QCOMPARE(LvTest::readFile(received.at(0).at(1).toString()), m_bed.pictureBytes());
}

void TestTransferRelay::pcOffersThroughRelay()
{
    ReceivingPhone far;
    if (!startReceivingPhone(far))
        return;
    CIMClient im;
    CRelayClient client(&im);
    QSignalSpy registered(&client, &CRelayClient::userRegister);
    QSignalSpy answers(&client, &CRelayClient::fileSendReponse);
    client.setLogin(kAccount, "tok-alice");
    QString guid;
    // Before registering, sendFileOffer must fail. After registering it succeeds and fills guid,
    // and the relayed answer must carry that guid with 200.
    QVERIFY(!client.sendFileOffer(kAccount, "a.jpg", 10, "Image file", "http://x/a.jpg", &guid));
    client.connectToRelay("127.0.0.1", far.relay.port());
    QVERIFY(waitRegister(registered, true, 200));
    QVERIFY(client.sendFileOffer(kAccount, "a.jpg", 10, "Image file", "http://x/a.jpg", &guid));
    QVERIFY(answers.wait(10000));
    QCOMPARE(answers.at(0).at(0).toString(), guid);
    QCOMPARE(answers.at(0).at(1).toInt(), 200);
    // The receiving phone prints the offered name and url once the offer reaches it.
    QVERIFY(far.phone->waitLine("offer a.jpg http://x/a.jpg"));
}

void TestTransferRelay::pcSendsDirectAfterExchange()
{
    ReceivingPhone far;
    if (!startReceivingPhone(far))
        return;
    CIMClient im;
    CRelayClient client(&im);
    QSignalSpy registered(&client, &CRelayClient::userRegister);
    QSignalSpy exchanged(&client, &CRelayClient::exchangeAnswered);
    client.setLogin(kAccount, QString());
    client.connectToRelay("127.0.0.1", far.relay.port());
    QVERIFY(waitRegister(registered, true, 200));
    // The address and port passed here are not used for the transfer below. The sender connects to
    // arguments 2 and 3 of exchangeAnswered instead.
    QVERIFY(client.sendExchange(kAccount, "127.0.0.1", 9, nullptr));
    QVERIFY(exchanged.wait(10000));
    QCOMPARE(exchanged.at(0).at(1).toInt(), 200);
    CDirectFileSender sender;
    QSignalSpy connected(&sender, &CDirectFileSender::connected);
    QSignalSpy sent(&sender, &CDirectFileSender::fileSent);
    sender.connectTo(exchanged.at(0).at(2).toString(), quint16(exchanged.at(0).at(3).toUInt()));
    QVERIFY(connected.wait(5000));
    QString seqid;
    // buildSendRequest returns the offer bytes and fills seqid. The same seqid goes to offerFile
    // along with those bytes and the file.
    const QByteArray offer = im.buildSendRequest(kAccount, kAccount, QFileInfo(m_bed.picture()).fileName(),
                                                 m_bed.pictureBytes().size(), "Image file", QString(), true, &seqid);
    QVERIFY(sender.offerFile(seqid, offer, m_bed.picture(), m_bed.pictureBytes().size()));
    QVERIFY(sent.wait(10000));
    // Argument 1 of fileSent is the success flag. The phone must then report the name and byte
    // count, and the received file must match byte for byte.
    QCOMPARE(sent.at(0).at(1).toBool(), true);
    const QString name = QFileInfo(m_bed.picture()).fileName();
    QVERIFY(far.phone->waitLine(QStringLiteral("received %1 %2").arg(name).arg(m_bed.pictureBytes().size())));
    QCOMPARE(LvTest::readFile(far.out.filePath(name)), m_bed.pictureBytes());
}

void TestTransferRelay::relayRestartRegistersAgain()
{
    auto relay = std::make_unique<LvRelayProcess>();
    QVERIFY(m_bed.startRelay(*relay));
    const quint16 port = relay->port();
    CIMClient im;
    CRelayClient client(&im);
    // The register timer is a minute long and the retry timer is 300 ms, so a registration within
    // 3 seconds of the restart can only come from the retry path.
    client.setIntervals(60000, 300);
    QSignalSpy registered(&client, &CRelayClient::userRegister);
    client.setLogin(kAccount, "tok-alice");
    client.connectToRelay("127.0.0.1", port);
    QVERIFY(waitRegister(registered, true, 200));
    QVERIFY(relay->stop());
    // Losing the relay is expected to show up as a failed registration with status 0.
    QVERIFY(waitRegister(registered, false, 0));
    // Cleared so the earlier signals cannot satisfy the next wait.
    registered.clear();
    relay = std::make_unique<LvRelayProcess>();
    // The new relay is forced onto the old port, because the client keeps reconnecting to the port
    // it was first given.
    QVERIFY(m_bed.startRelay(*relay, {"--port", QString::number(port)}));
    QCOMPARE(relay->port(), port);
    // Within a few retry intervals, not the minute of the register timer.
    QVERIFY(waitRegister(registered, true, 200, 3000));
}

QTEST_GUILESS_MAIN(TestTransferRelay)
#include "test_transferrelay.moc"
