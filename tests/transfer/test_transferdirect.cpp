// The program's direct connections with phones: the listening side against
// the real phone simulator and against raw peers that lie, and the sending
// side towards the simulator's own listening port.

#include <QDirIterator>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include "cdirectfilesender.h"
#include "cdirecttransferserver.h"
#include "cimclient.h"
#include "csafefilename.h"
#include "ctransferframe.h"
#include "ctransferframereader.h"
#include "immessage.h"
#include "lvphoneprocess.h"
#include "lvrawpeer.h"
#include "lvrelayprocess.h"
#include "lvtestfixture.h"
#include "lvtransferpicture.h"

namespace {

// Every file below root, relative, so a test sees what a peer made anywhere.
QStringList filesBelow(const QString &root)
{
    QStringList files;
    // Hidden and System make dot-files and special entries count too, so a name that kept its
    // leading dot would still be caught; Subdirectories reaches any folder a peer managed to
    // create below the root.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    // Sorted so that tests can compare against a fixed QStringList whatever order the directory
    // walk returns.
    files.sort();
    return files;
}

} // namespace

// Starts a real direct-transfer server on a loopback port for each test and drives it with the
// phone simulator process, raw peers that lie and plain sockets; cleanup then checks that nothing
// at all was written outside the account's folder.
class TestTransferDirect : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void safeBaseName_data();
    void safeBaseName();
    void phoneSendsPicture();
    void sameNameNeverOverwrites();
    void refusedOfferWritesNothing();
    void hostileNamesStayInside_data();
    void hostileNamesStayInside();
    void sizesBeyondLimitsAreRefused_data();
    void sizesBeyondLimitsAreRefused();
    void extraBytesAreReadAsMessages();
    void shortFileLeavesNoFile();
    void hostilePhoneIsDropped_data();
    void hostilePhoneIsDropped();
    void idleSocketsAreCappedAndClosed();
    void pcSendsPictureToPhone();
    void sendingToClosedPortFails();

private:
    // Answers every fileOffered with one verdict; it must be called before a peer offers, because
    // the server only gets answers through this connection.
    void acceptAll(bool accept = true);
    // Runs the phone simulator once against the server and returns true only if fileReceived came
    // within 10 s and the process then ended with exit code 0; the stored path goes to received.
    bool sendAndWait(const QString &path, QString *received);

    // Path of the sample picture; its bytes, kept below, are what every stored copy is compared
    // with.
    QString m_picture;
    QByteArray m_pictureBytes;
    // A fresh root per test, deleted in cleanup, so each test starts with an empty download
    // folder.
    QTemporaryDir *m_root = nullptr;
    // The account's folder; cleanup demands that every file sits directly inside it.
    QString m_download;
    // Tests derive their waits from these limits (stall and message time-outs, connection cap), so
    // changing a value here changes how long they wait.
    CDirectLimits m_limits;
    // Rebuilt for each test; it listens on port 0, so the system picks a free port, which tests
    // read back with port().
    CDirectTransferServer *m_server = nullptr;
};

void TestTransferDirect::initTestCase()
{
    IMMessage::setLocalUid("PC-TEST");
    m_picture = LvTransferTest::smallPicture();
    // Without a picture the whole case is skipped, since nearly every test compares stored bytes
    // with this one.
    if (m_picture.isEmpty())
        QSKIP("no test pictures (LUMIVUE_TESTDATA)");
    m_pictureBytes = LvTest::readFile(m_picture);
}

void TestTransferDirect::init()
{
    m_root = new QTemporaryDir;
    QVERIFY(m_root->isValid());
    m_download = m_root->filePath("download/alice");
    m_limits = CDirectLimits();
    // A 4 MiB cap: sizesBeyondLimitsAreRefused offers exactly one byte more. The short time-outs
    // keep the stall and idle tests quick, and the cap of 4 is the count
    // idleSocketsAreCappedAndClosed waits to see reached.
    m_limits.maxFileBytes = 4 * 1024 * 1024;
    m_limits.messageTimeoutMs = 1500;
    m_limits.stallTimeoutMs = 1500;
    m_limits.maxConnections = 4;
    m_server = new CDirectTransferServer(m_limits);
    // The folder is set before listen, so the first connection already writes into it.
    m_server->setDownloadFolder(m_download);
    QVERIFY(m_server->listen(QHostAddress::LocalHost, 0));
}

void TestTransferDirect::cleanup()
{
    // The server goes first, so no connection is still writing while the folder is scanned.
    delete m_server;
    m_server = nullptr;
    // Nothing a peer sent may land beside the account's folder.
    if (m_root)
        for (const QString &file : filesBelow(m_root->path()))
            QVERIFY2(file.startsWith("download/alice/") && file.count('/') == 2, qPrintable(file));
    delete m_root;
    m_root = nullptr;
}

void TestTransferDirect::acceptAll(bool accept)
{
    // Using m_server as the context ends the connection when cleanup deletes the server; calling
    // this twice in one test would answer each offer twice.
    connect(m_server, &CDirectTransferServer::fileOffered, m_server,
            [this, accept](const QString &guid) { m_server->answer(guid, accept); });
}

bool TestTransferDirect::sendAndWait(const QString &path, QString *received)
{
    // The spy is made before the phone starts, so a fast transfer cannot slip past it.
    QSignalSpy done(m_server, &CDirectTransferServer::fileReceived);
    LvPhoneProcess phone({"send", "--direct", QStringLiteral("127.0.0.1:%1").arg(m_server->port()), "--file", path});
    if (!done.wait(10000) || !phone.finish() || phone.exitCode() != 0)
        return false;
    *received = done.at(0).at(1).toString();
    return true;
}

void TestTransferDirect::safeBaseName_data()
{
    QTest::addColumn<QString>("offered");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "a.jpg"
                           << "a.jpg";
    QTest::newRow("unix path") << "/etc/passwd"
                               << "passwd";
    QTest::newRow("parent") << "../../x.jpg"
                            << "x.jpg";
    QTest::newRow("windows path") << "C:\\Windows\\win.ini"
                                  << "win.ini";
    // The colon is dropped as a reserved character, not read as a drive, so the "C" survives.
    QTest::newRow("drive relative") << "C:x.jpg"
                                    << "Cx.jpg";
    // Names with nothing left after cleaning fall back to "received"; see also empty, spaces and
    // trailing slash.
    QTest::newRow("dots only") << ".."
                               << "received";
    // A leading dot is stripped, so no stored file becomes hidden.
    QTest::newRow("hidden") << ".bashrc"
                            << "bashrc";
    QTest::newRow("empty") << ""
                           << "received";
    QTest::newRow("spaces") << "   "
                            << "received";
    QTest::newRow("trailing slash") << "dir/"
                                    << "received";
    QTest::newRow("nul") << QString::fromLatin1("a\0b.jpg", 7) << "ab.jpg";
    QTest::newRow("controls") << "a\r\n\tb.jpg"
                              << "ab.jpg";
    QTest::newRow("delete char") << "a\x7f.jpg"
                                 << "a.jpg";
    QTest::newRow("reserved chars") << "a<b>c:d\"e|f?g*.jpg"
                                    << "abcdefg.jpg";
    // Device names get a leading underscore, also with an extension and in lower case.
    QTest::newRow("device") << "CON"
                            << "_CON";
    QTest::newRow("device ext") << "lpt1.txt"
                                << "_lpt1.txt";
    // Trailing dots and spaces are trimmed.
    QTest::newRow("trailing dots") << "a.jpg. . "
                                   << "a.jpg";
    QTest::newRow("unicode") << "фото.jpg"
                             << "фото.jpg";
    // Names are cut to 120 characters with the extension kept: 300 a plus ".jpeg" becomes 115 a
    // plus ".jpeg", 120 in all; in the next row "a." plus 118 b is likewise 120.
    QTest::newRow("long") << QString(300, 'a') + ".jpeg" << QString(115, 'a') + ".jpeg";
    QTest::newRow("long ext") << "a." + QString(300, 'b') << "a." + QString(118, 'b');
    QTest::newRow("mixed separators") << "a/b\\..\\c.png"
                                      << "c.png";
    QTest::newRow("dot dot name") << "..jpg"
                                  << "jpg";
    // Only what follows the last '/' is kept, "x.jpg?a=1", and the '?' is removed as reserved.
    QTest::newRow("url") << "http://h/x.jpg?a=1"
                         << "x.jpga=1";
    // A ".part" suffix from the peer is kept unchanged.
    QTest::newRow("part") << "x.jpg.part"
                          << "x.jpg.part";
    // A lone surrogate (JSON can carry one escaped) used to blind the
    // separator and control-character scans.
    const QString lone(QChar(0xd800));
    QTest::newRow("lone surrogate before path") << ".." + lone + "/../x.jpg"
                                                << "x.jpg";
    QTest::newRow("lone surrogate hides nul") << "a" + lone + QString::fromLatin1("\0b.png", 6) << "ab.png";
    QTest::newRow("pair kept") << QString::fromUtf8("\xf0\x9f\x93\xb7.jpg")
                               << QString::fromUtf8("\xf0\x9f\x93\xb7.jpg");
    // 119 a plus an emoji is 121 UTF-16 units; a cut at 120 would split the surrogate pair, so the
    // whole pair goes, leaving 119.
    QTest::newRow("long cut before a pair")
        << QString(119, 'a') + QString::fromUtf8("\xf0\x9f\x93\xb7") << QString(119, 'a');
    // The cut at 120 leaves a trailing space, which is then trimmed.
    QTest::newRow("long cut at a space") << QString(119, 'a') + " bbbb" << QString(119, 'a');
    // Leading dots and spaces are stripped in any mix.
    QTest::newRow("dot then space") << ". .x.jpg"
                                    << "x.jpg";
}

void TestTransferDirect::safeBaseName()
{
    QFETCH(QString, offered);
    QFETCH(QString, expected);
    QCOMPARE(CSafeFileName::baseName(offered), expected);
}

void TestTransferDirect::phoneSendsPicture()
{
    acceptAll();
    QSignalSpy offered(m_server, &CDirectTransferServer::fileOffered);
    QString received;
    QVERIFY(sendAndWait(m_picture, &received));
    QCOMPARE(offered.count(), 1);
    QCOMPARE(offered.at(0).at(2).toString(), QFileInfo(m_picture).fileName());
    QCOMPARE(offered.at(0).at(3).toInt(), m_pictureBytes.size());
    QCOMPARE(received, m_download + "/" + QFileInfo(m_picture).fileName());
    QCOMPARE(LvTest::readFile(received), m_pictureBytes);
    // Exactly one file, so no temporary or partial file is left behind next to it.
    QCOMPARE(filesBelow(m_download), QStringList{QFileInfo(m_picture).fileName()});
}

void TestTransferDirect::sameNameNeverOverwrites()
{
    acceptAll();
    const QString name = QFileInfo(m_picture).fileName();
    // A file of the same name already exists; its content "mine" must survive both transfers.
    QFile existing(m_download + "/" + name);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("mine");
    existing.close();
    QString first, second;
    QVERIFY(sendAndWait(m_picture, &first));
    QVERIFY(sendAndWait(m_picture, &second));
    QCOMPARE(LvTest::readFile(m_download + "/" + name), QByteArray("mine"));
    const QString stem = QFileInfo(name).completeBaseName(), suffix = QFileInfo(name).suffix();
    // Each copy takes the next free counter: " (1)" for the first, then " (2)" because " (1)" now
    // exists.
    QCOMPARE(first, QStringLiteral("%1/%2 (1).%3").arg(m_download, stem, suffix));
    QCOMPARE(second, QStringLiteral("%1/%2 (2).%3").arg(m_download, stem, suffix));
    QCOMPARE(LvTest::readFile(second), m_pictureBytes);
}

void TestTransferDirect::refusedOfferWritesNothing()
{
    acceptAll(false);
    QSignalSpy failed(m_server, &CDirectTransferServer::fileFailed);
    LvPhoneProcess phone(
        {"send", "--direct", QStringLiteral("127.0.0.1:%1").arg(m_server->port()), "--file", m_picture});
    QVERIFY(phone.finish());
    // A refusal reaches the phone as answer 500; the simulator then exits with 1 and the server
    // reports one failure.
    QVERIFY(phone.lines().contains("answer 500"));
    QCOMPARE(phone.exitCode(), 1);
    QCOMPARE(failed.count(), 1);
    QVERIFY(filesBelow(m_download).isEmpty());
}

void TestTransferDirect::hostileNamesStayInside_data()
{
    QTest::addColumn<QString>("offered");
    QTest::addColumn<QString>("stored");
    QTest::newRow("parent") << "../../escaped.jpg"
                            << "escaped.jpg";
    QTest::newRow("absolute") << "/nowhere/abs.jpg"
                              << "abs.jpg";
    QTest::newRow("sibling account") << "../bob/x.jpg"
                                     << "x.jpg";
    QTest::newRow("backslashes") << "..\\..\\win.jpg"
                                 << "win.jpg";
    QTest::newRow("dots") << ".."
                          << "received";
    QTest::newRow("spaces") << "   "
                            << "received";
    // Once the NUL is removed the name is "nul.jpg", a device name, so the device check runs after
    // control characters are stripped.
    QTest::newRow("device after nul") << QString::fromLatin1("n\0ul.jpg", 8) << "_nul.jpg";
    // An offer without a name is not a valid message: no answer, no file.
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("part name") << "p.jpg.part"
                               << "p.jpg.part";
}

void TestTransferDirect::hostileNamesStayInside()
{
    QFETCH(QString, offered);
    QFETCH(QString, stored);
    acceptAll();
    QSignalSpy done(m_server, &CDirectTransferServer::fileReceived);
    LvRawPeer peer;
    QVERIFY(peer.connectTo(m_server->port()));
    if (stored.isEmpty()) {
        // -1 is the peer's result when no answer comes, as the row comment above says.
        QCOMPARE(peer.offer(offered, 5), -1);
        QVERIFY(filesBelow(m_download).isEmpty());
        return;
    }
    QCOMPARE(peer.offer(offered, 5), 200);
    // Exactly the 5 bytes the offer announced, written raw after the 200 answer.
    peer.write("12345");
    QVERIFY(done.wait(5000));
    QCOMPARE(done.at(0).at(1).toString(), m_download + "/" + stored);
    QCOMPARE(filesBelow(m_download), QStringList{stored});
}

void TestTransferDirect::sizesBeyondLimitsAreRefused_data()
{
    QTest::addColumn<qint32>("size");
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -5;
    // One byte over the 4 MiB cap set in init.
    QTest::newRow("over the cap") << qint32(4 * 1024 * 1024 + 1);
    QTest::newRow("int max") << std::numeric_limits<qint32>::max();
}

void TestTransferDirect::sizesBeyondLimitsAreRefused()
{
    QFETCH(qint32, size);
    acceptAll();
    LvRawPeer peer;
    QVERIFY(peer.connectTo(m_server->port()));
    // Each size is answered 500 even though acceptAll is installed.
    QCOMPARE(peer.offer("big.jpg", size), 500);
    QVERIFY(filesBelow(m_download).isEmpty());
}

void TestTransferDirect::extraBytesAreReadAsMessages()
{
    acceptAll();
    QSignalSpy offered(m_server, &CDirectTransferServer::fileOffered);
    QSignalSpy done(m_server, &CDirectTransferServer::fileReceived);
    LvRawPeer peer;
    QVERIFY(peer.connectTo(m_server->port()));
    QCOMPARE(peer.offer("lie.jpg", 4), 200);
    const IMMessage next = LvRawPeer::offerOf("second.jpg", 3);
    // The file, a second offer and its bytes in one write.
    peer.write("ABCD" + next.toFrame(1));
    // The server must take exactly 4 bytes as the file and read the rest as a new framed offer,
    // which is then accepted too.
    QVERIFY(QTest::qWaitFor([&] { return offered.count() == 2; }, 5000));
    // The second file's 3 bytes come in their own write, after the second offer was answered.
    peer.write("xyz");
    QVERIFY(QTest::qWaitFor([&] { return done.count() == 2; }, 5000));
    QCOMPARE(LvTest::readFile(m_download + "/lie.jpg"), QByteArray("ABCD"));
    QCOMPARE(LvTest::readFile(m_download + "/second.jpg"), QByteArray("xyz"));
}

void TestTransferDirect::shortFileLeavesNoFile()
{
    acceptAll();
    QSignalSpy failed(m_server, &CDirectTransferServer::fileFailed);
    LvRawPeer peer;
    QVERIFY(peer.connectTo(m_server->port()));
    QCOMPARE(peer.offer("short.jpg", 100), 200);
    // 10 of the announced 100 bytes, then the peer closes; the partial file must be removed.
    peer.write("only ten b");
    peer.close();
    QVERIFY(failed.wait(5000));
    QVERIFY(filesBelow(m_download).isEmpty());
    // A peer that stops sending is cut after the stall time-out the same way.
    LvRawPeer staller;
    QVERIFY(staller.connectTo(m_server->port()));
    QCOMPARE(staller.offer("stall.jpg", 100), 200);
    staller.write("some");
    // The server, not the peer, closes the connection; 3 s of margin are added to the stall
    // time-out.
    QVERIFY(staller.waitClosed(m_limits.stallTimeoutMs + 3000));
    // Both the short file and the stalled one are reported as failures.
    QVERIFY(QTest::qWaitFor([&] { return failed.count() == 2; }, 3000));
    QVERIFY(filesBelow(m_download).isEmpty());
}

void TestTransferDirect::hostilePhoneIsDropped_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("oversize") << "oversize";
    QTest::newRow("garbage") << "garbage";
    QTest::newRow("slowloris") << "slowloris";
}

void TestTransferDirect::hostilePhoneIsDropped()
{
    QFETCH(QString, mode);
    acceptAll();
    // The simulator runs the hostile mode for up to 8 seconds and prints "closed after" once the
    // server drops it.
    LvPhoneProcess hostile({"hostile", "--mode", mode, "--target", QStringLiteral("127.0.0.1:%1").arg(m_server->port()),
                            "--account", "alice", "--seconds", "8"});
    QVERIFY(hostile.finish(15000));
    QVERIFY2(hostile.lines().join(' ').contains("closed after"), qPrintable(hostile.lines().join('\n')));
    // Every hostile connection is gone before the server is shown to still accept a normal
    // transfer.
    QTRY_COMPARE(m_server->connectionCount(), 0);
    // Still serving.
    QString received;
    QVERIFY(sendAndWait(m_picture, &received));
    QCOMPARE(LvTest::readFile(received), m_pictureBytes);
}

void TestTransferDirect::idleSocketsAreCappedAndClosed()
{
    QList<QTcpSocket *> idle;
    // 100 sockets that connect but never send, far beyond the cap of 4.
    for (int i = 0; i < 100; ++i) {
        auto *socket = new QTcpSocket(this);
        socket->connectToHost(QHostAddress::LocalHost, m_server->port());
        idle << socket;
    }
    // QTRY_COMPARE polls until exactly the cap is held open.
    QTRY_COMPARE(m_server->connectionCount(), m_limits.maxConnections);
    // Beyond the cap they are closed at once; the rest when their time is up.
    QVERIFY(QTest::qWaitFor(
        [&] {
            return std::all_of(idle.begin(), idle.end(),
                               [](QTcpSocket *s) { return s->state() == QAbstractSocket::UnconnectedState; });
        },
        m_limits.messageTimeoutMs + 5000));
    QCOMPARE(m_server->connectionCount(), 0);
    // Freed only once all sockets are unconnected.
    qDeleteAll(idle);
    // Installed only now; the idle sockets never made an offer.
    acceptAll();
    QString received;
    QVERIFY(sendAndWait(m_picture, &received));
}

void TestTransferDirect::pcSendsPictureToPhone()
{
    LvRelayProcess relay;
    QVERIFY(relay.startRelay({"--idle-seconds", "20"}));
    QTemporaryDir out;
    // The phone registers through the relay and prints "receiving on " followed by an address
    // ending in its port.
    LvPhoneProcess phone({"receive", "--relay", relay.address(), "--account", "alice", "--out", out.path()});
    const QString listening = phone.waitLineStarting("receiving on ");
    QVERIFY2(!listening.isEmpty(), qPrintable(phone.lines().join('\n')));
    // The port is the text after the last ':'.
    const quint16 port = quint16(listening.section(':', -1).toUInt());
    CDirectFileSender sender;
    QSignalSpy connected(&sender, &CDirectFileSender::connected);
    QSignalSpy sent(&sender, &CDirectFileSender::fileSent);
    sender.connectTo("127.0.0.1", port);
    QVERIFY(connected.wait(5000));
    // connected carries a success flag, true here.
    QCOMPARE(connected.at(0).at(0).toBool(), true);
    CIMClient im;
    QString seqid;
    const QByteArray offer = im.buildSendRequest("alice", "alice", QFileInfo(m_picture).fileName(),
                                                 m_pictureBytes.size(), "Image file", QString(), true, &seqid);
    // The sender starts the transfer for this seqid.
    QVERIFY(sender.offerFile(seqid, offer, m_picture, m_pictureBytes.size()));
    // A second offer while one is under way is refused.
    QVERIFY(!sender.offerFile("another", offer, m_picture, m_pictureBytes.size()));
    QVERIFY(sent.wait(10000));
    // fileSent carries the seqid, a success flag and the answer status, 200 here.
    QCOMPARE(sent.at(0).at(0).toString(), seqid);
    QCOMPARE(sent.at(0).at(1).toBool(), true);
    QCOMPARE(sent.at(0).at(2).toInt(), 200);
    QVERIFY(sender.isIdle());
    const QString name = QFileInfo(m_picture).fileName();
    // The phone confirms name and size before the stored bytes are compared.
    QVERIFY(phone.waitLine(QStringLiteral("received %1 %2").arg(name).arg(m_pictureBytes.size())));
    QCOMPARE(LvTest::readFile(out.filePath(name)), m_pictureBytes);
}

void TestTransferDirect::sendingToClosedPortFails()
{
    // Listening and then closing yields a port that nothing listens on any more.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    CDirectFileSender sender;
    QSignalSpy connected(&sender, &CDirectFileSender::connected);
    QSignalSpy ended(&sender, &CDirectFileSender::closed);
    sender.connectTo("127.0.0.1", port);
    QVERIFY(connected.wait(5000));
    QCOMPARE(connected.count(), 1);
    // A failed connect is reported through connected with false.
    QCOMPARE(connected.at(0).at(0).toBool(), false);
    // Offering after the failed connect is refused, and closed is never emitted because no
    // connection was made.
    QVERIFY(!sender.offerFile("x", "frame", m_picture, 1));
    QCOMPARE(ended.count(), 0);
}

QTEST_GUILESS_MAIN(TestTransferDirect)
#include "test_transferdirect.moc"
