// The relay and the phone simulator, both real processes on 127.0.0.1, with
// the PC's side played by the test through the message library.

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <qrcodegen/qrcodegen.hpp>

#include "ctransferframe.h"
#include "lvpcclient.h"
#include "lvphoneprocess.h"
#include "lvrelayprocess.h"
#include "lvrelaytestbed.h"
#include "lvtestfixture.h"

namespace {

// The account every test uses; setUp gives it the token "tok-alice".
const QString kAccount = QStringLiteral("alice@example.com");

// The pairing code drawn as the PC draws it, 8 pixels a module, with a
// margin so a reader finds it.
bool writeQrPicture(const QString &text, const QString &path)
{
    // Encoded with the highest error correction.
    const qrcodegen::QrCode code =
        qrcodegen::QrCode::encodeText(text.toUtf8().constData(), qrcodegen::QrCode::Ecc::HIGH);
    const int scale = 8, margin = 4;
    // For a code of 25 modules, the side is (25 + 2 × 4) × 8 = 264 pixels.
    const int side = (code.getSize() + 2 * margin) * scale;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < side; ++y) {
        uchar *row = image.scanLine(y);
        for (int x = 0; x < side; ++x) {
            // Pixels inside the margin give module coordinates below 0 or at least the code's size
            // and stay white.
            const int mx = x / scale - margin, my = y / scale - margin;
            if (mx >= 0 && my >= 0 && mx < code.getSize() && my < code.getSize() && code.getModule(mx, my))
                row[x] = 0;
        }
    }
    // The format follows the file's suffix.
    return image.save(path);
}

} // namespace

// Each test function starts its own relay and phone processes. Only m_bed, with its token service
// and picture, lasts across them.
class TestRelay : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void registerStatuses_data();
    void registerStatuses();
    void signedInPcCannotBeTakenOver();
    void phoneToPc_data();
    void phoneToPc();
    void nobodyToReach();
    void pairingCodeToDirect_data();
    void pairingCodeToDirect();
    void pcToPhone_data();
    void pcToPhone();
    void phoneRefusesExchange();
    void hostilePhone_data();
    void hostilePhone();
    void wrongAccount();
    void connectionsPerAddress();
    void twoInstancesThroughRedis();
    void pcMovesBetweenInstances();
    void brokenHandOverIsDropped();

private:
    LvRelayTestBed m_bed;
};

void TestRelay::initTestCase()
{
    // Skipping in initTestCase skips every test function.
    if (!m_bed.setUp(kAccount))
        QSKIP("no test pictures (LUMIVUE_TESTDATA)");
}

void TestRelay::registerStatuses_data()
{
    LvRelayTestBed::addRegisterRows();
}

void TestRelay::registerStatuses()
{
    QFETCH(QString, token);
    QFETCH(bool, required);
    QFETCH(int, status);
    LvRelayProcess relay;
    QVERIFY(m_bed.startRelay(relay, required ? QStringList{"--require-token"} : QStringList{}));
    LvPcClient pc(kAccount);
    QVERIFY(pc.connectRelay(relay.port()));
    QCOMPARE(pc.registerAccount(token), status);
    // A phone reaches the PC only when it is registered, and where tokens are
    // required a phone without one is refused too.
    LvPhoneProcess phone(
        {"send", "--relay", relay.address(), "--account", kAccount, "--file", m_bed.picture(), "--url", "http://x/y"});
    IMMessage offer;
    // Only a registered PC in a row without the requirement is asked; with the requirement the
    // phone, which sends no token, is refused at its own register.
    if (status == 200 && !required) {
        QVERIFY(pc.waitRequest("send", &offer));
        pc.answer(offer, 200);
    }
    QVERIFY(phone.finish());
    // Without the requirement, a registered PC answers 200 and an unregistered account leaves the
    // relay answering 404.
    const QString expected = required ? "register 401" : status == 200 ? "answer 200" : "answer 404";
    QVERIFY2(phone.lines().contains(expected), qPrintable(phone.lines().join('|')));
}

void TestRelay::signedInPcCannotBeTakenOver()
{
    LvRelayProcess relay;
    QVERIFY(m_bed.startRelay(relay));
    // The intruder uses the same account on a second connection.
    LvPcClient pc(kAccount), intruder(kAccount);
    QVERIFY(pc.connectRelay(relay.port()));
    QCOMPARE(pc.registerAccount("tok-alice"), 200);
    QVERIFY(intruder.connectRelay(relay.port()));
    // Without a token, the second registration is refused with 403 while the first PC holds the
    // account.
    QCOMPARE(intruder.registerAccount(), 403);
    // The phone still reaches the real PC.
    LvPhoneProcess phone(
        {"send", "--relay", relay.address(), "--account", kAccount, "--file", m_bed.picture(), "--url", "http://x/y"});
    IMMessage offer;
    QVERIFY(pc.waitRequest("send", &offer));
    pc.answer(offer, 200);
    QVERIFY(phone.finish());
    QVERIFY(phone.lines().contains("answer 200"));
}

void TestRelay::phoneToPc_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("pcStatus");
    QTest::addColumn<QStringList>("expected");
    // An empty url makes the phone ask to exchange first; a url makes it send an offer carrying
    // that url. pcStatus is what the PC answers.
    QTest::newRow("exchange, then direct") << "" << 200 << QStringList{"register 200", "exchange 200", "answer 200"};
    QTest::newRow("exchange refused: upload") << "" << 405 << QStringList{"exchange 405"};
    QTest::newRow("offer by address") << "http://files.test/p.jpg" << 200 << QStringList{"answer 200"};
    QTest::newRow("offer refused") << "http://files.test/p.jpg" << 500 << QStringList{"answer 500"};
}

void TestRelay::phoneToPc()
{
    QFETCH(QString, url);
    QFETCH(int, pcStatus);
    QFETCH(QStringList, expected);
    LvRelayProcess relay;
    QVERIFY(m_bed.startRelay(relay));
    LvPcClient pc(kAccount);
    // Listening before registering puts the direct port into the register and the exchange answer.
    pc.listenDirect();
    QVERIFY(pc.connectRelay(relay.port()));
    QCOMPARE(pc.registerAccount("tok-alice"), 200);
    QStringList arguments{"send", "--relay", relay.address(), "--account", kAccount, "--file", m_bed.picture()};
    if (!url.isEmpty())
        arguments << "--url" << url;
    LvPhoneProcess phone(arguments);
    IMMessage request;
    QVERIFY(pc.waitRequest(url.isEmpty() ? "exchange" : "send", &request));
    QCOMPARE(request.userfrom, kAccount);
    QCOMPARE(request.url, url);
    pc.answer(request, pcStatus);
    // Only an accepted exchange leads to the direct connection.
    if (url.isEmpty() && pcStatus == 200) {
        IMMessage offer;
        QByteArray bytes;
        QVERIFY(pc.receiveDirect(&offer, &bytes));
        // The offer carries the file's name without its folder.
        QCOMPARE(offer.file, QFileInfo(m_bed.picture()).fileName());
        QCOMPARE(bytes, m_bed.pictureBytes());
    }
    QVERIFY(phone.finish());
    for (const QString &line : expected)
        QVERIFY2(phone.lines().contains(line), qPrintable(phone.lines().join('|')));
    // The phone exits with 0 only when the PC accepted.
    QCOMPARE(phone.exitCode(), pcStatus == 200 ? 0 : 1);
}

void TestRelay::nobodyToReach()
{
    LvRelayProcess relay;
    QVERIFY(m_bed.startRelay(relay));
    LvPcClient pc(kAccount);
    QVERIFY(pc.connectRelay(relay.port()));
    QCOMPARE(pc.registerAccount(), 200);
    // Sent on the same connection, so the account is left with no PC.
    IMMessage unregistration = pc.makeRequest("unregister");
    pc.send(unregistration);
    IMMessage answer;
    QVERIFY(pc.waitAnswer(unregistration.seqid, &answer));
    QCOMPARE(answer.status, 200);
    LvPhoneProcess phone({"send", "--relay", relay.address(), "--account", kAccount, "--file", m_bed.picture()});
    QVERIFY(phone.finish());
    // With no PC registered, the phone's exchange is answered with 404.
    QVERIFY2(phone.lines().contains("exchange 404"), qPrintable(phone.lines().join('|')));
}

void TestRelay::pairingCodeToDirect_data()
{
    QTest::addColumn<bool>("asPicture");
    QTest::newRow("text") << false;
    QTest::newRow("picture") << true;
}

void TestRelay::pairingCodeToDirect()
{
    QFETCH(bool, asPicture);
    // Only the picture row needs zbarimg.
    if (asPicture && QStandardPaths::findExecutable("zbarimg").isEmpty())
        QSKIP("zbarimg is not installed (scripts/deps.sh test)");
    LvPcClient pc(kAccount);
    const quint16 port = pc.listenDirect();
    // The code carries the PC's direct address and the account, so the phone connects straight to
    // the PC without a relay.
    const QString text =
        QStringLiteral("https://app.example/lumivue?url=127.0.0.1:%1&account=%2").arg(port).arg(kAccount);
    QTemporaryDir dir;
    QStringList arguments{"send", "--file", m_bed.picture()};
    if (asPicture) {
        QVERIFY(writeQrPicture(text, dir.filePath("qr.png")));
        arguments << "--qr-png" << dir.filePath("qr.png");
    } else {
        arguments << "--qr" << text;
    }
    LvPhoneProcess phone(arguments);
    IMMessage offer;
    QByteArray bytes;
    QVERIFY(pc.receiveDirect(&offer, &bytes));
    QCOMPARE(offer.userfrom, kAccount);
    QCOMPARE(offer.filesize, qint32(m_bed.pictureBytes().size()));
    QCOMPARE(bytes, m_bed.pictureBytes());
    QVERIFY(phone.finish());
    QCOMPARE(phone.exitCode(), 0);
}

void TestRelay::pcToPhone_data()
{
    QTest::addColumn<QString>("offered");
    QTest::addColumn<QStringList>("expected"); // the names in the folder after two sends
    // QDir sorts by name, and ' ' sorts before '.', so "p (1).jpg" comes before "p.jpg"; "passwd"
    // comes before "passwd (1)" as its prefix.
    QTest::newRow("plain") << "p.jpg" << QStringList{"p (1).jpg", "p.jpg"};
    QTest::newRow("parent folders") << "../../escape.jpg" << QStringList{"escape (1).jpg", "escape.jpg"};
    // Only the last part of the path is kept.
    QTest::newRow("absolute") << "/etc/passwd" << QStringList{"passwd", "passwd (1)"};
    QTest::newRow("back slashes") << "..\\..\\win.jpg" << QStringList{"win (1).jpg", "win.jpg"};
    QTest::newRow("drive") << "C:\\x\\d.jpg" << QStringList{"d (1).jpg", "d.jpg"};
    // Control characters are removed from the name.
    QTest::newRow("controls") << QString("a\x01\x1f"
                                         "b.jpg")
                              << QStringList{"ab (1).jpg", "ab.jpg"};
    // A name made only of dots becomes "received".
    QTest::newRow("dots only") << "..." << QStringList{"received", "received (1)"};
}

void TestRelay::pcToPhone()
{
    QFETCH(QString, offered);
    QFETCH(QStringList, expected);
    LvRelayProcess relay;
    QVERIFY(m_bed.startRelay(relay));
    QTemporaryDir home;
    // The folder sits two levels below home, so a name that climbed out with ../.. would land in
    // home, which the last checks look at.
    const QString out = home.filePath("phone/download");
    LvPhoneProcess phone({"receive", "--relay", relay.address(), "--account", kAccount, "--out", out, "--count", "2"});
    // The phone must be registered before the PC asks it to exchange.
    QVERIFY(phone.waitLine("register 200"));
    LvPcClient pc(kAccount);
    QVERIFY(pc.connectRelay(relay.port()));
    QCOMPARE(pc.registerAccount("tok-alice"), 200);
    for (int i = 0; i < 2; ++i) {
        const IMMessage exchange = pc.makeRequest("exchange");
        pc.send(exchange);
        IMMessage answer;
        QVERIFY(pc.waitAnswer(exchange.seqid, &answer));
        QCOMPARE(answer.status, 200);
        // The answer carries the phone's direct address. 200 comes back only after the whole file
        // has been written out.
        QCOMPARE(pc.sendDirect(answer.ipaddr, answer.ipport, offered, m_bed.pictureBytes()), 200);
    }
    // The phone ends while the PC's last connection is still open.
    QVERIFY(phone.finish());
    QCOMPARE(phone.exitCode(), 0);
    // Hidden files are listed too, so a name turned into a dot-file would show up.
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), expected);
    for (const QString &name : expected)
        QCOMPARE(LvTest::readFile(out + "/" + name), m_bed.pictureBytes());
    // Nothing was written outside the folder.
    QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"phone"});
    QCOMPARE(QDir(home.filePath("phone")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"download"});
}

void TestRelay::phoneRefusesExchange()
{
    LvRelayProcess relay;
    QVERIFY(m_bed.startRelay(relay));
    QTemporaryDir home;
    LvPhoneProcess phone({"receive", "--relay", relay.address(), "--account", kAccount, "--out", home.path(),
                          "--exchange-status", "405"});
    QVERIFY(phone.waitLine("register 200"));
    LvPcClient pc(kAccount);
    QVERIFY(pc.connectRelay(relay.port()));
    QCOMPARE(pc.registerAccount(), 200);
    const IMMessage exchange = pc.makeRequest("exchange");
    pc.send(exchange);
    IMMessage answer;
    QVERIFY(pc.waitAnswer(exchange.seqid, &answer));
    QCOMPARE(answer.status, 405);
    QCOMPARE(answer.origmethod, QString("exchange"));
}

void TestRelay::hostilePhone_data()
{
    QTest::addColumn<QString>("mode");
    // Each row's window is how long after its start the simulator reports the relay closing the
    // connection.
    QTest::addColumn<double>("atLeast"); // seconds before the relay closes the connection
    QTest::addColumn<double>("atMost");
    // Oversized and garbage input is closed within 1.5 s. The slow sender is held between 1.8 and
    // 4 s, around the idle timeout given below.
    QTest::newRow("oversized message") << "oversize" << 0.0 << 1.5;
    QTest::newRow("garbage") << "garbage" << 0.0 << 1.5;
    QTest::newRow("slow sender") << "slowloris" << 1.8 << 4.0;
}

void TestRelay::hostilePhone()
{
    QFETCH(QString, mode);
    QFETCH(double, atLeast);
    QFETCH(double, atMost);
    LvRelayProcess relay;
    QVERIFY(m_bed.startRelay(relay, {"--idle-seconds", "2"}));
    LvPhoneProcess phone(
        {"hostile", "--mode", mode, "--target", relay.address(), "--account", kAccount, "--seconds", "8"});
    QVERIFY(phone.finish());
    // The simulator's first line reports when the relay closed.
    const QString line = phone.lines().value(0);
    QVERIFY2(line.startsWith("closed after "), qPrintable(line));
    // For "closed after 2.03", the third word gives 2.03.
    const double seconds = line.section(' ', 2, 2).toDouble();
    QVERIFY2(seconds >= atLeast && seconds <= atMost, qPrintable(line));
    // And the relay still serves everybody else.
    LvPcClient pc(kAccount);
    QVERIFY(pc.connectRelay(relay.port()));
    QCOMPARE(pc.registerAccount(), 200);
}

void TestRelay::wrongAccount()
{
    LvRelayProcess relay;
    QVERIFY(m_bed.startRelay(relay));
    LvPcClient pc(kAccount);
    QVERIFY(pc.connectRelay(relay.port()));
    QCOMPARE(pc.registerAccount("tok-alice"), 200);
    LvPhoneProcess phone({"hostile", "--mode", "wrong-account", "--target", relay.address(), "--account", kAccount});
    QVERIFY(phone.finish());
    // Exactly two lines, both 403.
    QCOMPARE(phone.lines(), (QStringList{"answer 403", "answer 403"}));
    IMMessage leaked;
    // Nothing the phone sent reaches the PC within 500 ms.
    QVERIFY(!pc.waitMessage(&leaked, 500));
}

void TestRelay::connectionsPerAddress()
{
    LvRelayProcess relay;
    QVERIFY(m_bed.startRelay(relay, {"--max-per-address", "5"}));
    QList<QTcpSocket *> sockets;
    // Eight connections, three more than the cap of 5.
    for (int i = 0; i < 8; ++i) {
        auto *socket = new QTcpSocket(this);
        socket->connectToHost(QHostAddress::LocalHost, relay.port());
        sockets.append(socket);
    }
    QVERIFY(QTest::qWaitFor(
        [&] {
            return std::count_if(sockets.begin(), sockets.end(),
                                 [](QTcpSocket *s) { return s->state() == QAbstractSocket::ConnectedState; })
                == 5;
        },
        5000));
    // Another 300 ms, so a connection accepted late or closed late would still change the count.
    QTest::qWait(300);
    QCOMPARE(std::count_if(sockets.begin(), sockets.end(),
                           [](QTcpSocket *s) { return s->state() == QAbstractSocket::ConnectedState; }),
             5);
    qDeleteAll(sockets);
    LvPcClient pc(kAccount);
    // Retried because the relay may not have seen the deleted sockets close yet. Each connectRelay
    // aborts the previous attempt.
    QVERIFY(QTest::qWaitFor([&] { return pc.connectRelay(relay.port()) && pc.registerAccount() == 200; }, 5000));
}

void TestRelay::twoInstancesThroughRedis()
{
    // Declared before the skip. Their destructors stop only servers that are running.
    LvRelayProcess redis, a, b;
    if (QStandardPaths::findExecutable("redis-server").isEmpty())
        QSKIP("redis-server is not installed (scripts/deps.sh test)");
    QVERIFY(redis.startRedis());
    QVERIFY(m_bed.startRelay(a, {"--redis", redis.address(), "--instance-id", "A"}));
    QVERIFY(m_bed.startRelay(b, {"--redis", redis.address(), "--instance-id", "B"}));

    // A phone on A reaches the PC on B, and the file goes straight across.
    LvPcClient pc(kAccount);
    pc.listenDirect();
    QVERIFY(pc.connectRelay(b.port()));
    QCOMPARE(pc.registerAccount("tok-alice"), 200);
    {
        LvPhoneProcess phone({"send", "--relay", a.address(), "--account", kAccount, "--file", m_bed.picture()});
        IMMessage exchange, offer;
        QByteArray bytes;
        QVERIFY(pc.waitRequest("exchange", &exchange));
        pc.answer(exchange, 200);
        QVERIFY(pc.receiveDirect(&offer, &bytes));
        QCOMPARE(bytes, m_bed.pictureBytes());
        QVERIFY(phone.finish());
        QVERIFY2(phone.lines().contains("exchange 200"), qPrintable(phone.lines().join('|')));
    }

    // The PC moves to A; when A stops, the PC registers on B again and the
    // phones on B reach it there.
    QVERIFY(pc.connectRelay(a.port()));
    QCOMPARE(pc.registerAccount("tok-alice"), 200);
    QVERIFY(a.stop());
    // Stopping A closes the PC's connection to it.
    QVERIFY(QTest::qWaitFor([&] { return !pc.isConnected(); }, 5000));
    {
        LvPhoneProcess phone(
            {"send", "--relay", b.address(), "--account", kAccount, "--file", m_bed.picture(), "--url", "http://x/y"});
        QVERIFY(phone.finish());
        // Once A is gone, B has no PC to reach for the account and answers 404.
        QVERIFY2(phone.lines().contains("answer 404"), qPrintable(phone.lines().join('|')));
    }
    QVERIFY(pc.connectRelay(b.port()));
    QCOMPARE(pc.registerAccount("tok-alice"), 200);
    LvPhoneProcess phone(
        {"send", "--relay", b.address(), "--account", kAccount, "--file", m_bed.picture(), "--url", "http://x/y"});
    IMMessage offer;
    QVERIFY(pc.waitRequest("send", &offer));
    QCOMPARE(offer.url, QString("http://x/y"));
    pc.answer(offer, 200);
    QVERIFY(phone.finish());
    QVERIFY(phone.lines().contains("answer 200"));
}

// Instances keep a copy of an account's registrations: a PC that moves must be
// reached at once where it went, also by a phone that stayed connected to an
// instance holding the copy.
void TestRelay::pcMovesBetweenInstances()
{
    LvRelayProcess redis, a, b, c;
    if (QStandardPaths::findExecutable("redis-server").isEmpty())
        QSKIP("redis-server is not installed (scripts/deps.sh test)");
    QVERIFY(redis.startRedis());
    QVERIFY(m_bed.startRelay(a, {"--redis", redis.address(), "--instance-id", "A"}));
    QVERIFY(m_bed.startRelay(b, {"--redis", redis.address(), "--instance-id", "B"}));
    QVERIFY(m_bed.startRelay(c, {"--redis", redis.address(), "--instance-id", "C"}));
    // The second client plays the phone, marked by platformfrom 2 and its own uid.
    LvPcClient pc(kAccount), phone(kAccount);
    const auto phoneRequest = [&phone](const QString &method) {
        IMMessage m = phone.makeRequest(method);
        m.platformfrom = 2;
        m.uidfrom = "PHONE-1";
        m.file = "p.jpg";
        m.url = "http://x/y";
        phone.send(m);
        return m.seqid;
    };
    // Returns 0 when the PC gets no send or the phone gets no answer within 5 s.
    const auto offer = [&] {
        const QString seqid = phoneRequest("send");
        IMMessage request, answer;
        if (!pc.waitRequest("send", &request, 5000))
            return 0;
        pc.answer(request, 200);
        return phone.waitAnswer(seqid, &answer, 5000) ? answer.status : 0;
    };
    QVERIFY(pc.connectRelay(a.port()));
    QCOMPARE(pc.registerAccount("tok-alice"), 200);
    QVERIFY(phone.connectRelay(c.port()));
    IMMessage registered;
    // The phone registers on C and stays connected there for every offer below.
    QVERIFY(phone.waitAnswer(phoneRequest("register"), &registered, 5000));
    QCOMPARE(registered.status, 200);
    QCOMPARE(offer(), 200);
    // From A to B, A still running.
    QVERIFY(pc.connectRelay(b.port()));
    QCOMPARE(pc.registerAccount("tok-alice"), 200);
    QCOMPARE(offer(), 200);
    // Back to A: a new connection there, not the one C saw before.
    QVERIFY(pc.connectRelay(a.port()));
    QCOMPARE(pc.registerAccount("tok-alice"), 200);
    QCOMPARE(offer(), 200);
}

// What arrives on an instance's channel is checked before it is believed:
// batches that do not add up, unknown kinds, connections that do not exist,
// messages that are no messages or would break the client's framing.
void TestRelay::brokenHandOverIsDropped()
{
    LvRelayProcess redis, a, b;
    if (QStandardPaths::findExecutable("redis-server").isEmpty()
        || QStandardPaths::findExecutable("redis-cli").isEmpty())
        QSKIP("redis-server is not installed (scripts/deps.sh test)");
    QVERIFY(redis.startRedis());
    QVERIFY(m_bed.startRelay(a, {"--redis", redis.address(), "--instance-id", "A"}));
    QVERIFY(m_bed.startRelay(b, {"--redis", redis.address(), "--instance-id", "B"}));
    LvPcClient pc(kAccount);
    QVERIFY(pc.connectRelay(a.port()));
    QCOMPARE(pc.registerAccount("tok-alice"), 200);
    IMMessage offer = pc.makeRequest("send");
    offer.platformfrom = 2;
    offer.file = "p.jpg";
    const QByteArray json = offer.toJson(0);
    const QByteArray answer = IMMessage::responseTo(offer, 200, "X").toJson(0);
    // Valid messages whose text would end the client's frame early.
    const QByteArray markedAnswer = IMMessage::responseTo(offer, 200, CTransferFrame::kEnd).toJson(0);
    offer.url = CTransferFrame::kBegin;
    const QByteArray markedRequest = offer.toJson(0);
    // Prefixes an envelope with its length and a colon: item("abc") is "3:abc".
    const auto item = [](const QByteArray &envelope) { return QByteArray::number(envelope.size()) + ':' + envelope; };
    // Lengths that do not match or cannot be read, unknown kinds, malformed headers, truncated
    // JSON, a request where an answer belongs and the reverse, and the marker-bearing messages.
    const QList<QByteArray> hostile{
        "",
        "garbage",
        "5:abc",
        "-3:abc",
        "999999999999:abc",
        ":",
        item("abc"),
        item("answer 1"),
        item("answer 1\n"),
        item("answer 1\n{}"),
        item("answer 1\n" + answer.left(answer.size() - 3)),
        item("answer x\n" + answer),
        item("answer 1 2\n" + answer),
        item("answer 1\n" + json),
        item("hello 1\n" + answer),
        item("request 1 0 B\n" + json),
        item("request 1 99\n" + json),
        item("request x 99 B\n" + json),
        item("request 1 99 B\n" + json.left(json.size() - 3)),
        item("request 1 99 B\n" + answer),
        item("answer 1\n" + markedAnswer),
        item("request 1 99 B\n" + markedRequest),
    };
    for (const QByteArray &payload : hostile) {
        QProcess cli;
        // Each payload goes straight onto A's channel in Redis.
        cli.start("redis-cli", {"-p", QString::number(redis.port()), "PUBLISH", "lumivue:relay:instance:A", payload});
        QVERIFY(cli.waitForFinished(5000));
        // redis-cli prints how many subscribers got the message, so 1 shows A received every
        // payload.
        QCOMPARE(cli.readAllStandardOutput().trimmed(), QByteArray("1"));
    }
    // None of it reached the PC; a phone on B still does.
    LvPhoneProcess phone(
        {"send", "--relay", b.address(), "--account", kAccount, "--file", m_bed.picture(), "--url", "http://x/y"});
    IMMessage received;
    // The first message the PC gets must be the phone's send, so anything leaked earlier fails
    // here.
    QVERIFY(pc.waitMessage(&received));
    QCOMPARE(received.method, QStringLiteral("send"));
    QCOMPARE(received.url, QStringLiteral("http://x/y"));
    pc.answer(received, 200);
    QVERIFY(phone.finish());
    QVERIFY(phone.lines().contains("answer 200"));
    // No unparseable frame and no dropped byte reached the PC.
    QVERIFY(!pc.sawGarbage());
    // A must also exit cleanly, with no sanitizer report, after all of it.
    QVERIFY(a.stop());
}

QTEST_GUILESS_MAIN(TestRelay)
#include "test_relay.moc"
