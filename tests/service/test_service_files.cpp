// The reference service's files: the transfer upload with its MD5 check,
// downloads with ranges, the component server and its signatures, the
// upgrade answer, bounded bodies and HTTPS with a CA made for the test.

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "lvserviceprocess.h"
#include "lvtestfixture.h"
#include "serviceclient.h"
#include "servicetestkeys.h"

namespace {

// Makes repeatable pseudo-random bytes. Each byte takes one 32-bit linear congruential step and
// keeps the top 8 bits; for example, seed 1 steps to 1015568748, and 1015568748 >> 24 gives 60.
// The same size and seed always give the same bytes, so upload_data and upload build equal content
// separately.
QByteArray noise(int size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    for (char &c : bytes) {
        seed = seed * 1664525u + 1013904223u;
        c = char(seed >> 24);
    }
    return bytes;
}

QByteArray md5Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

// Builds the six-part upload form as one chunk by default. The file name "photo one.jpg" contains
// a space, which downloadRanges checks comes back as "photo_one.jpg".
QList<ServiceClient::Part> uploadForm(const QByteArray &content, const QByteArray &md5, qint64 size,
                                      const QByteArray &chunks = "1")
{
    return {{"name", "photo one.jpg", QString()},
            {"md5", md5, QString()},
            {"size", QByteArray::number(size), QString()},
            {"chunk", "0", QString()},
            {"chunks", chunks, QString()},
            {"file", content, "photo one.jpg"}};
}

} // namespace

// One service runs for the slots, started with the test signing key. initTestCase places a
// component, uploads 200000 bytes and publishes upgrades that the later slots read.
// httpsWithTestCa and bodiesAreBounded each start a separate process of their own.
class TestServiceFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void upload_data();
    void upload();
    void downloadRanges_data();
    void downloadRanges();
    void componentServer();
    void pathsOutsideAreRefused_data();
    void pathsOutsideAreRefused();
    void upgradeAnswer_data();
    void upgradeAnswer();
    void upgradePackageIsSigned();
    void httpsWithTestCa();
    void bodiesAreBounded();

private:
    // Holds the signing keys and the package file; it is removed when the test object is
    // destroyed.
    QTemporaryDir m_keys;
    QString m_publicKey;
    QByteArray m_uploaded;
    QString m_downloadUrl;
    QByteArray m_package;
    QByteArray m_component;
    std::unique_ptr<LvServiceProcess> m_service;
    std::unique_ptr<ServiceClient> m_client;
};

void TestServiceFiles::initTestCase()
{
    const QString privateKey = m_keys.filePath("signing.pem");
    m_publicKey = m_keys.filePath("signing.pub");
    // The key pair has to exist before start, because start passes the private key's path to the
    // service.
    QVERIFY(ServiceTestKeys::makeSigningKey(privateKey, m_publicKey));
    m_service = std::make_unique<LvServiceProcess>();
    // The component is in place before the start, as a deployment has it.
    m_component = noise(300000, 7);
    // mkpath creates package/dll in the data folder before the file is written there.
    QVERIFY(QDir().mkpath(m_service->dataDir() + "/package/dll"));
    QVERIFY(LvTest::writeFile(m_service->dataDir() + "/package/dll/pdf2png.so", m_component));
    QVERIFY2(m_service->start({"--signing-key", privateKey}), qPrintable(m_service->errorText()));
    m_client = std::make_unique<ServiceClient>(m_service->baseUrl());
    m_uploaded = noise(200000, 1);
    const auto reply =
        m_client->postMultipart("/api/v1/upload", uploadForm(m_uploaded, md5Hex(m_uploaded), m_uploaded.size()));
    QCOMPARE(reply.code(), 0);
    m_downloadUrl = reply.data().toObject().value("url").toString();
    QVERIFY(m_downloadUrl.startsWith(m_service->baseUrl() + "/api/v1/download/"));
    m_package = noise(50000, 3);
    QVERIFY(LvTest::writeFile(m_keys.filePath("lumivue-2.5.1.30500.deb"), m_package));
    // The same file is published twice: first as 2.5.1.30500 with notes and readme, then as
    // 2.5.1.30400 with neither. upgradeAnswer expects 2.5.1.30500 with the notes, so the later
    // publish of a lower version does not replace it.
    QVERIFY(m_service->admin({"--publish-upgrade", m_keys.filePath("lumivue-2.5.1.30500.deb"), "2.5.1.30500", "--notes",
                              "Faster start", "--readme", "Read me"}));
    QVERIFY(m_service->admin({"--publish-upgrade", m_keys.filePath("lumivue-2.5.1.30500.deb"), "2.5.1.30400"}));
}

void TestServiceFiles::upload_data()
{
    QTest::addColumn<QByteArray>("md5");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QByteArray>("chunks");
    QTest::addColumn<int>("code");
    const QByteArray content = noise(4096, 2);
    QTest::newRow("good") << md5Hex(content) << qint64(4096) << QByteArray("1") << 0;
    // An upper-case digest is accepted, so the digest check ignores case.
    QTest::newRow("upper-case digest") << md5Hex(content).toUpper() << qint64(4096) << QByteArray("1") << 0;
    // A wrong digest, a missing digest and a size one byte short all give 15. Two chunks gives 1
    // instead.
    QTest::newRow("digest of other bytes") << md5Hex("other") << qint64(4096) << QByteArray("1") << 15;
    QTest::newRow("no digest") << QByteArray() << qint64(4096) << QByteArray("1") << 15;
    QTest::newRow("wrong size") << md5Hex(content) << qint64(4095) << QByteArray("1") << 15;
    QTest::newRow("two chunks") << md5Hex(content) << qint64(4096) << QByteArray("2") << 1;
}

void TestServiceFiles::upload()
{
    QFETCH(QByteArray, md5);
    QFETCH(qint64, size);
    QFETCH(QByteArray, chunks);
    QFETCH(int, code);
    // Same size and seed as in upload_data, so the digests in the rows match these bytes.
    const QByteArray content = noise(4096, 2);
    const auto reply = m_client->postMultipart("/api/v1/upload", uploadForm(content, md5, size, chunks));
    QCOMPARE(reply.code(), code);
    const QString url = reply.data().toObject().value("url").toString();
    QCOMPARE(url.isEmpty(), code != 0);
    if (code == 0)
        QCOMPARE(m_client->getUrl(url).body, content);
}

void TestServiceFiles::downloadRanges_data()
{
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("contentRange");
    QTest::newRow("whole") << QByteArray() << 200 << 0 << 200000 << QByteArray();
    QTest::newRow("rest") << QByteArray("bytes=150000-") << 206 << 150000 << 50000
                          << QByteArray("bytes 150000-199999/200000");
    QTest::newRow("middle") << QByteArray("bytes=10-19") << 206 << 10 << 10 << QByteArray("bytes 10-19/200000");
    QTest::newRow("past the end clipped")
        << QByteArray("bytes=199990-300000") << 206 << 199990 << 10 << QByteArray("bytes 199990-199999/200000");
    QTest::newRow("suffix") << QByteArray("bytes=-100") << 206 << 199900 << 100
                            << QByteArray("bytes 199900-199999/200000");
    QTest::newRow("from the end") << QByteArray("bytes=200000-") << 416 << 0 << 0 << QByteArray("bytes */200000");
    QTest::newRow("list is ignored") << QByteArray("bytes=0-1,5-6") << 200 << 0 << 200000 << QByteArray();
}

void TestServiceFiles::downloadRanges()
{
    QFETCH(QByteArray, range);
    QFETCH(int, status);
    QFETCH(int, first);
    QFETCH(int, length);
    QFETCH(QByteArray, contentRange);
    const auto reply = m_client->getUrl(m_downloadUrl, range);
    QCOMPARE(reply.status, status);
    // A header that is absent reads as an empty QByteArray, which matches the empty contentRange
    // of the 200 rows.
    QCOMPARE(reply.headers.value("content-range"), contentRange);
    if (status == 416)
        return;
    QCOMPARE(reply.body, m_uploaded.mid(first, length));
    // The space in "photo one.jpg" comes back as an underscore in the download name.
    QVERIFY(reply.headers.value("content-disposition").contains("photo_one.jpg"));
}

void TestServiceFiles::componentServer()
{
    const auto library = m_client->get("/package/dll/pdf2png.so");
    QCOMPARE(library.status, 200);
    QCOMPARE(library.body, m_component);
    const auto signature = m_client->get("/package/dll/pdf2png.so.sig");
    QCOMPARE(signature.status, 200);
    // An Ed25519 signature is 64 raw bytes.
    QCOMPARE(signature.body.size(), 64);
    QVERIFY(ServiceTestKeys::verify(m_publicKey, library.body, signature.body));
    QByteArray flipped = library.body;
    // Flipping one bit at offset 1000 is enough to make the signature check fail.
    flipped[1000] = char(flipped[1000] ^ 0x20);
    QVERIFY(!ServiceTestKeys::verify(m_publicKey, flipped, signature.body));
    // Ranges work on component files too: from 299000 to the end of the 300000 bytes is the last
    // 1000.
    const auto tail = m_client->get("/package/dll/pdf2png.so", "bytes=299000-");
    QCOMPARE(tail.status, 206);
    QCOMPARE(tail.body, m_component.mid(299000));

    // A component put in place while the service runs is signed when asked for.
    QVERIFY(LvTest::writeFile(m_service->dataDir() + "/package/dll/later.so", "later"));
    const auto later = m_client->get("/package/dll/later.so.sig");
    QCOMPARE(later.status, 200);
    QVERIFY(ServiceTestKeys::verify(m_publicKey, "later", later.body));
    // A component that does not exist answers 404.
    QCOMPARE(m_client->get("/package/dll/missing.so").status, 404);
}

void TestServiceFiles::pathsOutsideAreRefused_data()
{
    QTest::addColumn<QByteArray>("target");
    // Each target tries to reach a file outside the served folders, or a hidden or linked file.
    // Every one must be refused with 400 or 404.
    QTest::newRow("dot dot") << QByteArray("/package/dll/../../service.db");
    QTest::newRow("encoded dot dot") << QByteArray("/package/dll/%2e%2e/%2e%2e/service.db");
    QTest::newRow("encoded slash") << QByteArray("/package/dll/..%2f..%2fservice.db");
    QTest::newRow("absolute") << QByteArray("/package//etc/passwd");
    QTest::newRow("hidden") << QByteArray("/package/dll/.secret");
    QTest::newRow("backslash") << QByteArray("/package/dll/..%5c..%5cservice.db");
    QTest::newRow("nul") << QByteArray("/package/dll/pdf2png.so%00.txt");
    QTest::newRow("link out") << QByteArray("/package/dll/outside.so");
    QTest::newRow("upgrade dot dot") << QByteArray("/upgradePackage/files/../../service.db");
    QTest::newRow("result name") << QByteArray("/api/v1/result/..%2f..%2fservice.db");
}

void TestServiceFiles::pathsOutsideAreRefused()
{
    QFETCH(QByteArray, target);
    // Runs on every row. Once the link exists, later calls fail and the first link stays, which is
    // all the "link out" row needs.
    QFile::link(m_service->databasePath(), m_service->dataDir() + "/package/dll/outside.so");
    QVERIFY(LvTest::writeFile(m_service->dataDir() + "/package/dll/.secret", "secret"));
    const int status = m_client->rawGetStatus(target);
    QVERIFY2(status == 404 || status == 400, qPrintable(QString::number(status)));
}

void TestServiceFiles::upgradeAnswer_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("osType");
    QTest::addColumn<QString>("offered");
    QTest::addColumn<int>("update");
    // Each row gives a current version, an OS type, the version offered and the update flag.
    // Versions the same as or newer than 2.5.1.30500 still see it offered, but with update 0.
    // win32 has nothing published, so versionNum and url are empty.
    QTest::newRow("older") << "2.5.1.30424"
                           << "win64"
                           << "2.5.1.30500" << 1;
    QTest::newRow("same") << "2.5.1.30500"
                          << "win64"
                          << "2.5.1.30500" << 0;
    QTest::newRow("newer") << "2.6.0.1"
                           << "win64"
                           << "2.5.1.30500" << 0;
    QTest::newRow("other system") << "2.5.1.30424"
                                  << "win32"
                                  << "" << 0;
}

void TestServiceFiles::upgradeAnswer()
{
    QFETCH(QString, current);
    QFETCH(QString, osType);
    QFETCH(QString, offered);
    QFETCH(int, update);
    const auto reply =
        m_client->get(QStringLiteral("/upgradePackage/upgrade?versionNum=%1&osType=%2&source=15").arg(current, osType));
    // The code is 0 even when no update is offered.
    QCOMPARE(reply.code(), 0);
    const QJsonObject answer = reply.json();
    QCOMPARE(answer.value("httpStatus").toInt(), 200);
    QVERIFY(!answer.value("time").toString().isEmpty());
    const QJsonObject data = answer.value("data").toObject();
    QCOMPARE(data.value("versionNum").toString(), offered);
    QCOMPARE(data.value("update").toInt(), update);
    // All four keys are present even when nothing is offered.
    for (const char *key : {"versionMsg", "url", "EReadme", "time"})
        QVERIFY2(data.contains(key), key);
    QCOMPARE(data.value("url").toString().isEmpty(), offered.isEmpty());
    if (!offered.isEmpty()) {
        QCOMPARE(data.value("versionMsg").toString(), QString("Faster start"));
        QCOMPARE(data.value("EReadme").toString(), QString("Read me"));
    }
}

void TestServiceFiles::upgradePackageIsSigned()
{
    const QJsonObject data =
        m_client->get("/upgradePackage/upgrade?versionNum=2.5.1.30424&osType=win64&source=15").data().toObject();
    const QString url = data.value("url").toString();
    QVERIFY(url.endsWith("/lumivue-2.5.1.30500.deb"));
    const QByteArray package = m_client->getUrl(url).body;
    QCOMPARE(package, m_package);
    // The signature comes base64 in the JSON, and the same raw bytes are served at the package URL
    // plus ".sig".
    const QByteArray signature = QByteArray::fromBase64(data.value("signature").toString().toLatin1());
    QVERIFY(ServiceTestKeys::verify(m_publicKey, package, signature));
    QCOMPARE(m_client->getUrl(url + ".sig").body, signature);
    // A package short by one byte, different bytes, and a freshly made key of another pair all
    // fail against this signature.
    QByteArray truncated = package;
    truncated.chop(1);
    QVERIFY(!ServiceTestKeys::verify(m_publicKey, truncated, signature));
    QVERIFY(!ServiceTestKeys::verify(m_publicKey, m_component, signature));
    QTemporaryDir other;
    QVERIFY(ServiceTestKeys::makeSigningKey(other.filePath("k.pem"), other.filePath("k.pub")));
    QVERIFY(!ServiceTestKeys::verify(other.filePath("k.pub"), package, signature));
}

void TestServiceFiles::httpsWithTestCa()
{
    QTemporaryDir tls;
    // Makes ca.pem, server.pem and server.key in a temporary folder; the service gets the server
    // pair through --cert and --key.
    QVERIFY(ServiceTestKeys::makeTlsFiles(tls.path()));
    LvServiceProcess secure;
    QVERIFY2(secure.start({"--cert", tls.filePath("server.pem"), "--key", tls.filePath("server.key")}),
             qPrintable(secure.errorText()));
    QVERIFY(secure.baseUrl().startsWith("https://127.0.0.1:"));
    ServiceClient trusting(secure.baseUrl());
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    // setCaCertificates replaces the trusted list, so this client trusts only the test CA.
    config.setCaCertificates(QSslCertificate::fromPath(tls.filePath("ca.pem")));
    trusting.setSslConfiguration(config);
    const auto reply = trusting.get("/api/v1/common/queryparambyname?name=aifunctions&systype=5");
    QCOMPARE(reply.error, QString());
    QCOMPARE(reply.code(), 0);

    ServiceClient untrusting(secure.baseUrl());
    QSslConfiguration bare = QSslConfiguration::defaultConfiguration();
    // With an empty CA list the handshake fails: error is set and status stays 0.
    bare.setCaCertificates({});
    untrusting.setSslConfiguration(bare);
    const auto refused = untrusting.get("/api/v1/common/queryparambyname?name=aifunctions&systype=5");
    QVERIFY(!refused.error.isEmpty());
    QCOMPARE(refused.status, 0);
}

void TestServiceFiles::bodiesAreBounded()
{
    LvServiceProcess small;
    // A separate process with a 65536-byte body limit: 100000 bytes get 413, while 30000 fit.
    QVERIFY2(small.start({"--max-body", "65536"}), qPrintable(small.errorText()));
    ServiceClient client(small.baseUrl());
    const QByteArray big = noise(100000, 9);
    const auto refused = client.postMultipart("/api/v1/upload", uploadForm(big, md5Hex(big), big.size()));
    QCOMPARE(refused.status, 413);
    const QByteArray fits = noise(30000, 9);
    QCOMPARE(client.postMultipart("/api/v1/upload", uploadForm(fits, md5Hex(fits), fits.size())).code(), 0);
    // The limit covers JSON bodies as well: a 70000-character account value pushes the body past
    // 65536 and gets 413.
    QJsonObject huge{{"account", QString(70000, 'a')}};
    QCOMPARE(client.postJson("/api/v1/pc/pclogin", huge).status, 413);
}

QTEST_GUILESS_MAIN(TestServiceFiles)
#include "test_service_files.moc"
