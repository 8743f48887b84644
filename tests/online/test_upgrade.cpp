// The upgrade against the running reference service: the check's request,
// the package and its signature through the download service, and the
// installer reached only with a verified package.
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "cpackageinstaller.h"
#include "lvapiserver.h"
#include "lvhttpserver.h"
#include "lvserviceprocess.h"
#include "lvtestfixture.h"
#include "online/cpluginsignature.h"
#include "online/filedownloadcontroller.h"
#include "online/fileupdaterequestcontroller.h"
#include "online/upgradebusinessimp.h"
#include "servicetestkeys.h"
#include "shell/kslog.h"

namespace {

// The version the client reports in every check; the offered versions in refused() are chosen
// relative to it.
const QString kCurrent = QStringLiteral("2.5.1.30424");
// Newer than kCurrent only in its last part (30500 against 30424), so the first three parts match.
const QString kOffered = QStringLiteral("2.5.1.30500");
// Used as the published file name, as the name in the download paths, and as the one file expected
// in the upgrade folder.
const QString kPackage = QStringLiteral("lumivue-2.5.1.30500.deb");

// Each value is one row of refused(). WrongKey and the cases from FlippedByte on get their setup
// in its switch. MissingSignature, Downgrade and OtherReleaseLine are set up before the switch,
// through the signing flag or the published version.
enum class Fault {
    WrongKey,
    FlippedByte,
    Truncated,
    OtherFilesSignature,
    MissingSignature,
    Downgrade,
    OtherReleaseLine,
    MalformedVersion,
    HttpError,
    RedirectLoop,
    OversizedReply,
    NotAPackageName,
};

// Gives the same bytes for the same size and seed, so the package content is the same in every
// run. Each step advances a 32-bit linear congruential state and keeps its top eight bits as the
// next byte.
QByteArray noise(int size, int seed)
{
    // Left uninitialised because the loop overwrites every byte.
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = quint32(seed) * 2654435761u + 1;
    for (char &byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = char(state >> 24);
    }
    return bytes;
}

// Keeps the package older than its signature, so the service does not sign
// the changed bytes anew.
bool changeKeepingSignature(const QString &file, const QByteArray &content)
{
    // The signature's time is read first; the package is then rewritten and dated 60 seconds
    // before it. The file is opened only after the write because setFileTime needs an open handle.
    // The result is true only if the write, the open and the time change all succeed.
    const QDateTime signedAt = QFileInfo(file + ".sig").lastModified();
    QFile out(file);
    return LvTest::writeFile(file, content) && out.open(QIODevice::ReadWrite)
        && out.setFileTime(signedAt.addSecs(-60), QFileDevice::FileModificationTime);
}

} // namespace

// Needed so Fault can be a data column for addColumn and QFETCH.
Q_DECLARE_METATYPE(Fault)

class TestUpgrade : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void requestShape();
    void offeredVerifiedAndStarted();
    void refused_data();
    void refused();

private:
    // verified holds only for exactly one upgradeVerified and no upgradeAbandoned. why is the
    // first abandon argument, or "no outcome" on time-out; refused() expects that text in the log.
    struct Outcome
    {
        bool verified = false;
        QString why;
    };
    // Every service records requests, and only a signing service gets the private key. A failed
    // start is only warned about and the process is still returned, so callers check isRunning
    // themselves.
    std::unique_ptr<LvServiceProcess> startService(bool signing);
    // Writes the package into m_keys, then asks the service to publish it for this build's osType.
    // The readme holds a CRLF, which offeredVerifiedAndStarted expects to be removed.
    bool publish(LvServiceProcess &service, const QString &version, const QString &name, const QByteArray &content,
                 bool signing);
    // Builds a fresh controller and business for each call, sends the check, and waits for the
    // business to verify or abandon. The optional out-pointer lets a test reach the business
    // afterwards.
    Outcome check(const QString &upgradeUrl, const QString &keyFile, upgradeBusinessImp **business = nullptr);
    // The script writes to "$0.args" and $0 is m_recorder, hence installer.args beside it.
    QString recorderArguments() const { return m_keys.filePath("installer.args"); }
    QStringList upgradeFolderFiles() const;

    std::unique_ptr<LvTestEnvironment> m_env;
    QTemporaryDir m_keys;
    QByteArray m_package;
    QString m_recorder;
    // Given to each business as a raw pointer, so m_business is always reset before it.
    std::unique_ptr<FileDownloadController> m_controller;
    std::unique_ptr<upgradeBusinessImp> m_business;
};

void TestUpgrade::initTestCase()
{
    m_env = std::make_unique<LvTestEnvironment>();
    QVERIFY(KSLog::open(m_env->path("log.txt")));
    QVERIFY(ServiceTestKeys::makeSigningKey(m_keys.filePath("signing.pem"), m_keys.filePath("signing.pub")));
    QVERIFY(ServiceTestKeys::makeSigningKey(m_keys.filePath("other.pem"), m_keys.filePath("other.pub")));
    // 300000 bytes from seed 5. The byte flipped at index 1000 and the one-byte truncation in
    // refused() both stay inside this size.
    m_package = noise(300000, 5);
    // The stand-in installer writes down the arguments it was started with.
    m_recorder = m_keys.filePath("installer");
    // printf prints each argument on its own line, so a single package path is recorded as
    // "path\n".
    QVERIFY(LvTest::writeFile(m_recorder, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n"));
    // Owner read, write and execute, so the script can be started as a program.
    QVERIFY(QFile::setPermissions(m_recorder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void TestUpgrade::init()
{
    // The business holds a raw pointer to the controller, so it goes first.
    m_business.reset();
    m_controller.reset();
    // Emptied so the folder-content checks see only what this test left.
    QDir(m_env->appDataPath() + "upgrade").removeRecursively();
    // Removed so that the file existing later proves an install started in this very test.
    QFile::remove(recorderArguments());
}

void TestUpgrade::cleanupTestCase()
{
    m_business.reset();
    m_controller.reset();
    KSLog::close();
}

std::unique_ptr<LvServiceProcess> TestUpgrade::startService(bool signing)
{
    auto service = std::make_unique<LvServiceProcess>();
    QStringList arguments{"--record-requests"};
    if (signing)
        arguments << "--signing-key" << m_keys.filePath("signing.pem");
    if (!service->start(arguments))
        qWarning() << service->errorText();
    return service;
}

bool TestUpgrade::publish(LvServiceProcess &service, const QString &version, const QString &name,
                          const QByteArray &content, bool signing)
{
    const QString source = m_keys.filePath(name);
    QStringList arguments{
        "--publish-upgrade",       source, version, "--os", FileUpdateRequestController::osType(), "--readme",
        "Faster start\r\nand more"};
    if (signing)
        arguments << "--signing-key" << m_keys.filePath("signing.pem");
    // The admin call runs only if the source file was written.
    return LvTest::writeFile(source, content) && service.admin(arguments);
}

TestUpgrade::Outcome TestUpgrade::check(const QString &upgradeUrl, const QString &keyFile,
                                        upgradeBusinessImp **business)
{
    m_controller = std::make_unique<FileDownloadController>();
    m_business = std::make_unique<upgradeBusinessImp>(m_controller.get(), m_env->appDataPath(), kCurrent);
    m_business->setTrustedKeyFile(keyFile);
    if (business)
        *business = m_business.get();
    // Both spies exist before checkUpgrade, so an early signal is still counted.
    QSignalSpy verified(m_business.get(), &upgradeBusinessImp::upgradeVerified);
    QSignalSpy abandoned(m_business.get(), &upgradeBusinessImp::upgradeAbandoned);
    FileUpdateRequestController request;
    // The callback keeps a raw pointer to the business; request lives on the stack through the
    // wait below.
    upgradeBusinessImp *target = m_business.get();
    request.checkUpgrade(upgradeUrl, kCurrent, FileUpdateRequestController::osType(), "15",
                         [target](const FileUpdateRequestRsp_S &rsp) { target->onUpgradeAnswer(rsp); });
    Outcome outcome;
    // Waits up to 30 seconds for either signal.
    if (!QTest::qWaitFor([&] { return verified.count() + abandoned.count() > 0; }, 30000)) {
        outcome.why = "no outcome";
        return outcome;
    }
    outcome.verified = verified.count() == 1 && abandoned.isEmpty();
    outcome.why = abandoned.isEmpty() ? QString() : abandoned.first().first().toString();
    return outcome;
}

QStringList TestUpgrade::upgradeFolderFiles() const
{
    return QDir(m_env->appDataPath() + "upgrade").entryList(QDir::Files | QDir::Hidden);
}

void TestUpgrade::requestShape()
{
    // The query keeps the order versionNum, osType, source.
    QCOMPARE(
        FileUpdateRequestController::requestUrl("http://h/upgradePackage/upgrade", "2.5.1.30424", "linux-x86_64", "15"),
        QString("http://h/upgradePackage/upgrade?versionNum=2.5.1.30424&osType=linux-x86_64&source=15"));
    auto service = startService(true);
    QVERIFY(service->isRunning());
    QVERIFY(publish(*service, kOffered, kPackage, m_package, true));
    QVERIFY(check(service->url("/upgradePackage/upgrade"), m_keys.filePath("signing.pub")).verified);
    // The first recorded request is the check itself; the downloads come after it.
    const QList<QJsonObject> shapes = service->recordedRequests();
    QVERIFY(!shapes.isEmpty());
    const QJsonObject first = shapes.first();
    QCOMPARE(first.value("method").toString(), QString("GET"));
    QCOMPARE(first.value("path").toString(), QString("/upgradePackage/upgrade"));
    const QJsonObject query = first.value("query").toObject();
    QCOMPARE(query.value("versionNum").toString(), kCurrent);
    QCOMPARE(query.value("osType").toString(), FileUpdateRequestController::osType());
    QCOMPARE(query.value("source").toString(), QString("15"));
    QStringList paths;
    for (const QJsonObject &shape : shapes)
        paths << shape.value("path").toString();
    // Both the package and its detached signature must have been fetched.
    QVERIFY(paths.contains("/upgradePackage/files/" + kPackage));
    QVERIFY(paths.contains("/upgradePackage/files/" + kPackage + ".sig"));
}

void TestUpgrade::offeredVerifiedAndStarted()
{
    auto service = startService(true);
    QVERIFY(publish(*service, kOffered, kPackage, m_package, true));
    upgradeBusinessImp *business = nullptr;
    const Outcome outcome = check(service->url("/upgradePackage/upgrade"), m_keys.filePath("signing.pub"), &business);
    QVERIFY2(outcome.verified, qPrintable(outcome.why));
    const QString package = m_env->appDataPath() + "upgrade/" + kPackage;
    QCOMPARE(business->packagePath(), package);
    QCOMPARE(LvTest::readFile(package), m_package);
    QCOMPARE(business->versionNum(), kOffered);
    // Server notes reach the question as one line of plain text, line breaks removed.
    QCOMPARE(business->upgradeQuestion(0),
             QString("[version no:2.5.1.30500]\r\n[release note:Faster startand more]\r\nupgrade info"));
    // An older package is placed beside the new one to show that install leaves only the verified
    // package.
    QVERIFY(LvTest::writeFile(m_env->appDataPath() + "upgrade/old-2.5.1.1.deb", "old"));
    QVERIFY(business->install(CPackageInstaller(m_recorder)));
    QTRY_VERIFY(QFile::exists(recorderArguments()));
    // Exactly one argument reached the installer: the package's full path.
    QCOMPARE(LvTest::readFile(recorderArguments()), (package + "\n").toUtf8());
    // Only the package stays in its folder.
    QCOMPARE(upgradeFolderFiles(), QStringList{kPackage});
}

void TestUpgrade::refused_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::newRow("wrong key") << Fault::WrongKey;
    QTest::newRow("flipped byte") << Fault::FlippedByte;
    QTest::newRow("truncated") << Fault::Truncated;
    QTest::newRow("signature of another file") << Fault::OtherFilesSignature;
    QTest::newRow("missing signature") << Fault::MissingSignature;
    QTest::newRow("downgrade") << Fault::Downgrade;
    QTest::newRow("other release line") << Fault::OtherReleaseLine;
    QTest::newRow("malformed version") << Fault::MalformedVersion;
    QTest::newRow("HTTP error") << Fault::HttpError;
    QTest::newRow("redirect loop") << Fault::RedirectLoop;
    QTest::newRow("oversized reply") << Fault::OversizedReply;
    QTest::newRow("not a package name") << Fault::NotAPackageName;
}

// Each fault: the installer never starts, no file stays in the upgrade
// folder, and the log says why.
void TestUpgrade::refused()
{
    QFETCH(Fault, fault);
    // Only this fault runs the service and publishes without a key, so no .sig exists.
    const bool signing = fault != Fault::MissingSignature;
    auto service = startService(signing);
    QVERIFY(service->isRunning());
    // Downgrade offers 30000, below kCurrent's 30424. OtherReleaseLine changes the second part
    // from 5 to 6.
    QString version = kOffered;
    if (fault == Fault::Downgrade)
        version = "2.5.1.30000";
    else if (fault == Fault::OtherReleaseLine)
        version = "2.6.1.30500";
    QVERIFY(publish(*service, version, kPackage, m_package, signing));
    // The file the service sends out; the byte-level faults rewrite it in place.
    const QString served = service->dataDir() + "/upgrade/" + kPackage;
    QString upgradeUrl = service->url("/upgradePackage/upgrade");
    QString keyFile = m_keys.filePath("signing.pub");
    // Both servers exist in every row but are used only by the cases that point upgradeUrl or the
    // package URL at them.
    LvApiServer scripted;
    LvHttpServer redirecting;
    // %1 is the offered version and %2 the package URL, and update is 1. Only the field being
    // faulted differs from a normal answer.
    const QString answer = QString(R"({"code":0,"result":"success","data":{"versionNum":"%1","versionMsg":"",)"
                                   R"("update":1,"url":"%2","EReadme":""}})");
    switch (fault) {
    case Fault::WrongKey:
        keyFile = m_keys.filePath("other.pub");
        break;
    case Fault::FlippedByte: {
        QByteArray flipped = m_package;
        // Only bit 0 of byte 1000 changes, so the size stays 300000.
        flipped[1000] = char(flipped[1000] ^ 0x01);
        QVERIFY(changeKeepingSignature(served, flipped));
        break;
    }
    case Fault::Truncated:
        // 299999 bytes: a valid prefix one byte short.
        QVERIFY(changeKeepingSignature(served, m_package.left(m_package.size() - 1)));
        break;
    case Fault::OtherFilesSignature:
        // The other file gets a genuine signature from the same trusted key. That signature is
        // copied over the package's own one, and the package is then redated so its signature
        // stays in place.
        QVERIFY(publish(*service, "2.5.1.1", "other-2.5.1.1.deb", noise(1000, 9), true));
        QVERIFY(QFile::remove(served + ".sig"));
        QVERIFY(QFile::copy(service->dataDir() + "/upgrade/other-2.5.1.1.deb.sig", served + ".sig"));
        QVERIFY(changeKeepingSignature(served, m_package));
        break;
    case Fault::HttpError:
        // The check still offers the package, but downloading it fails.
        QVERIFY(QFile::remove(served));
        break;
    case Fault::MalformedVersion:
        upgradeUrl = scripted.baseUrl() + "/upgradePackage/upgrade";
        scripted.json("/upgradePackage/upgrade",
                      answer.arg("2.5.1.30500b", service->url("/upgradePackage/files/" + kPackage)).toUtf8());
        break;
    case Fault::NotAPackageName:
        upgradeUrl = scripted.baseUrl() + "/upgradePackage/upgrade";
        scripted.json("/upgradePackage/upgrade",
                      answer.arg(kOffered, service->url("/upgradePackage/files/install.sh")).toUtf8());
        break;
    case Fault::RedirectLoop:
        // The package's address sends the download round in a circle.
        upgradeUrl = scripted.baseUrl() + "/upgradePackage/upgrade";
        scripted.json("/upgradePackage/upgrade",
                      answer.arg(kOffered, redirecting.baseUrl() + "/a/" + kPackage).toUtf8());
        // Both the package and its .sig bounce between /a/ and /b/ without end.
        for (const QByteArray &suffix : {QByteArray(), QByteArray(".sig")}) {
            redirecting.redirect("/a/" + kPackage.toUtf8() + suffix, "/b/" + kPackage.toUtf8() + suffix);
            redirecting.redirect("/b/" + kPackage.toUtf8() + suffix, "/a/" + kPackage.toUtf8() + suffix);
        }
        break;
    case Fault::OversizedReply: {
        upgradeUrl = scripted.baseUrl() + "/upgradePackage/upgrade";
        LvApiServer::Reply reply;
        reply.body = answer.arg(kOffered, service->url("/upgradePackage/files/" + kPackage)).toUtf8();
        // 17 MiB of spaces (17825792 bytes) follow the valid JSON.
        reply.body.append(QByteArray(17 * 1024 * 1024, ' '));
        scripted.script("/upgradePackage/upgrade", reply);
        break;
    }
    default:
        break;
    }
    upgradeBusinessImp *business = nullptr;
    const Outcome outcome = check(upgradeUrl, keyFile, &business);
    QVERIFY(!outcome.verified);
    QVERIFY(!outcome.why.isEmpty());
    // A refused upgrade must not install even when asked directly.
    QVERIFY(!business->install(CPackageInstaller(m_recorder)));
    // Gives any process that did start 200 ms to write its argument file.
    QTest::qWait(200);
    QVERIFY(!QFile::exists(recorderArguments()));
    QCOMPARE(upgradeFolderFiles(), QStringList());
    QVERIFY2(LvTest::readFile(m_env->path("log.txt")).contains(outcome.why.toUtf8()), qPrintable(outcome.why));
}

QTEST_GUILESS_MAIN(TestUpgrade)
#include "test_upgrade.moc"
