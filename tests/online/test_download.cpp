/*
 * Tests file downloading and the PDF plugin download against a local HTTP server: Content-Range
 * parsing, continuing from a part left on disk, redirection, stopping, and signature checks on the
 * plugin library. initTestCase builds one environment shared by every test, with the log, the
 * trusted test key, the expected library bytes and a two-page PDF. Before each test, init()
 * deletes the plugin folder and makes a fresh server and controller, so no file or task from an
 * earlier test counts. fetchPlugin() drives CPdfPluginDownload and waits for both its signal and
 * the end of both controller tasks. verifyNothingUsable() checks that a failed attempt left
 * nothing that could be loaded.
 */
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include "loading/cpdfplugin.h"
#include "lvhttpserver.h"
#include "lvsigningkey.h"
#include "lvtestfixture.h"
#include "online/ccontentrange.h"
#include "online/cpdfplugindownload.h"
#include "online/cpluginsignature.h"
#include "online/filedownload.h"
#include "online/filedownloadcontroller.h"
#include "pdftestfiles.h"
#include "shell/kslog.h"

namespace {
// Server paths the plugin download asks for, the library and its detached signature; tests control
// what the download sees by serving bytes under them.
const QByteArray kLibraryPath = "/package/dll/pdf2png.so";
const QByteArray kSignaturePath = "/package/dll/pdf2png.so.sig";

// Tells whether the plugin library is mapped into this process by searching /proc/self/maps for
// its name.
bool pluginMapped()
{
    return LvTest::readFile("/proc/self/maps").contains("pdf2png");
}

// Takes the bytes by value and inverts the lowest bit of the middle byte; for 10 bytes that is
// byte 5, so length and most content stay the same but any signature check must fail.
QByteArray flippedByte(QByteArray bytes)
{
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x01);
    return bytes;
}
} // namespace

class TestDownload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void contentRange_data();
    void contentRange();
    void existingTargetIsNotFetched();
    void partOnDisk_data();
    void partOnDisk();
    void stoppedWhenTheControllerGoes();
    void followsRedirection();
    void verifiedPlugin_data();
    void verifiedPlugin();
    void droppedConnection();
    void shippedKey();
    void resumedDownload();

private:
    // Runs downloadPdfPlugin() and waits for its verdict.
    bool fetchPlugin();
    // Where the plugin download writes the library, inside the plugin folder that init() deletes
    // before each test.
    QString library() const { return m_env->appDataPath() + "plugin/pdf_64/pdf2png.so"; }
    void verifyNothingUsable();

    // Lives for the whole run; the server and controller below are made again for each test.
    QScopedPointer<LvTestEnvironment> m_env;
    QScopedPointer<LvHttpServer> m_server;
    QScopedPointer<FileDownloadController> m_controller;
    // The built library's bytes, which every successful download must reproduce exactly.
    QByteArray m_library;
    // A PDF rendered through the plugin to prove that a downloaded library really works.
    QString m_document;
};

void TestDownload::initTestCase()
{
    m_env.reset(new LvTestEnvironment);
    QVERIFY(m_env->isValid());
    QVERIFY(KSLog::open(m_env->path("log.txt")));
    // Marks the test key as trusted in the app data folder, so signatures made with
    // PdfTestFiles::testKey() can verify.
    QVERIFY(PdfTestFiles::testKey().isValid());
    QVERIFY(PdfTestFiles::trustTestKey(m_env->appDataPath()));
    CPdfPlugin::setWorkers(LvTest::programDir() + "/lumivue");
    m_library = LvTest::readFile(LV_PDF2PNG_FILE);
    // Guards against an empty or missing build file, which would make every byte comparison
    // meaningless.
    QVERIFY(m_library.size() > 1000);
    m_document = m_env->path("two-pages.pdf");
    QVERIFY(PdfTestFiles::writePdf(m_document, PdfTestFiles::twoPages()));
}

void TestDownload::cleanupTestCase()
{
    // The log file lives inside the environment's folder, so it is closed before the environment
    // is reset.
    KSLog::close();
    m_env.reset();
}

void TestDownload::init()
{
    // Clears libraries, markers and parts left by the previous test, so "nothing exists" checks
    // and range requests start from nothing.
    QDir(m_env->appDataPath() + "plugin").removeRecursively();
    m_server.reset(new LvHttpServer);
    QVERIFY(m_server->isListening());
    m_controller.reset(new FileDownloadController);
}

void TestDownload::cleanup()
{
    // The controller goes first, so its tasks end while the server they talk to still exists.
    m_controller.reset();
    m_server.reset();
}

bool TestDownload::fetchPlugin()
{
    // A local object that lives only while this call waits; the plugin folder and server URL match
    // what library() and the served paths expect.
    CPdfPluginDownload download(m_controller.data(), m_env->appDataPath() + "plugin", m_server->baseUrl());
    QSignalSpy ready(&download, &CPdfPluginDownload::notifyPdfPluginReady);
    download.downloadPdfPlugin();
    // A wait of 20 s that ends without the signal counts as failure.
    if (!ready.wait(20000))
        return false;
    // Let the controller free its finished tasks.
    const bool settled = QTest::qWaitFor(
        [this] { return !m_controller->isDownloading(library()) && !m_controller->isDownloading(library() + ".sig"); },
        10000);
    // True only when both tasks have ended and the signal's first argument was true.
    return settled && ready.first().first().toBool();
}

void TestDownload::verifyNothingUsable()
{
    // No library, no ".ok" marker, no rendered page and no mapped library: the failure left
    // nothing usable.
    QVERIFY(!QFile::exists(library()));
    QVERIFY(!QFile::exists(library() + ".ok"));
    QVERIFY(CPdfPlugin::getIndexImg(m_document, 0, m_env->appDataPath()).isNull());
    QVERIFY(!pluginMapped());
}

void TestDownload::contentRange_data()
{
    // Each row gives the header text and whether it parses; first and total are checked only for
    // valid rows.
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("total");
    QTest::newRow("whole") << QByteArray("bytes 0-99/100") << true << qint64(0) << qint64(100);
    QTest::newRow("rest") << QByteArray("bytes 40-99/100") << true << qint64(40) << qint64(100);
    // An unknown total "*" is reported as -1.
    QTest::newRow("unknown total") << QByteArray("bytes 40-99/*") << true << qint64(40) << qint64(-1);
    // The last index 100 is not below the total 100, so the range is rejected.
    QTest::newRow("last beyond total") << QByteArray("bytes 40-100/100") << false << qint64(0) << qint64(0);
    QTest::newRow("first after last") << QByteArray("bytes 50-40/100") << false << qint64(0) << qint64(0);
    QTest::newRow("unsatisfied") << QByteArray("bytes */100") << false << qint64(0) << qint64(0);
    QTest::newRow("other unit") << QByteArray("items 0-1/2") << false << qint64(0) << qint64(0);
    QTest::newRow("negative") << QByteArray("bytes -1-5/9") << false << qint64(0) << qint64(0);
    // The total does not fit in qint64.
    QTest::newRow("overflow") << QByteArray("bytes 0-1/99999999999999999999") << false << qint64(0) << qint64(0);
    QTest::newRow("trailing") << QByteArray("bytes 0-1/2x") << false << qint64(0) << qint64(0);
    QTest::newRow("empty") << QByteArray() << false << qint64(0) << qint64(0);
}

void TestDownload::contentRange()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, valid);
    CContentRange range;
    // parse returns whether the header is acceptable and fills range only for the checked fields.
    QCOMPARE(CContentRange::parse(value, &range), valid);
    if (valid) {
        QTEST(range.first, "first");
        QTEST(range.total, "total");
    }
}

void TestDownload::existingTargetIsNotFetched()
{
    const QString target = m_env->path("present.bin");
    // The target already exists, so the controller must report it finished without a request.
    QVERIFY(LvTest::writeFile(target, "here"));
    QSignalSpy finished(m_controller.data(), &FileDownloadController::downloadFinished);
    m_controller->startDownload(target, QUrl(m_server->baseUrl() + "/present.bin"), {{"imageType", "test"}});
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().first().toString(), target);
    // The map passed to startDownload comes back as the first entry of a QList<QVariantMap> in the
    // second signal argument.
    QCOMPARE(finished.first().at(1).value<QList<QVariantMap>>().value(0).value("imageType").toString(),
             QString("test"));
    QVERIFY(m_server->requests().isEmpty());
}

// Whatever a part left by an earlier attempt holds, the file that appears is
// the server's file.
void TestDownload::partOnDisk_data()
{
    QTest::addColumn<QByteArray>("part");
    // ignoreRange makes the server send the whole file even when a Range header is present;
    // requests is the number of attempts needed.
    QTest::addColumn<bool>("ignoreRange");
    QTest::addColumn<QByteArray>("range"); // sent with the first request
    QTest::addColumn<int>("requests");
    const QByteArray file = LvTest::readFile(LV_PDF2PNG_FILE);
    QTest::newRow("none") << QByteArray() << false << QByteArray() << 1;
    // 1000 correct leading bytes: the first request asks for "bytes=1000-".
    QTest::newRow("continued") << file.left(1000) << false << QByteArray("bytes=1000-") << 1;
    // The server ignores the range and sends everything, so the 1000 'x' bytes must not end up in
    // the result.
    QTest::newRow("server without ranges") << QByteArray(1000, 'x') << true << QByteArray("bytes=1000-") << 1;
    // A part longer than the file cannot be continued: it is dropped, and the
    // next attempt starts afresh.
    QTest::newRow("part longer than the file")
        << file + "tail" << false << "bytes=" + QByteArray::number(file.size() + 4) + "-" << 2;
}

void TestDownload::partOnDisk()
{
    QFETCH(QByteArray, part);
    QFETCH(bool, ignoreRange);
    QFETCH(QByteArray, range);
    QFETCH(int, requests);
    const QString target = m_env->path("file.bin");
    // Removes the target so the "already present" shortcut does not end the download early.
    QFile::remove(target);
    // Filedownload::tempPath names where a partial download is kept.
    QVERIFY(LvTest::writeFile(Filedownload::tempPath(target), part));
    m_server->serve("/file.bin", m_library);
    m_server->setIgnoreRange(ignoreRange);
    QSignalSpy finished(m_controller.data(), &FileDownloadController::downloadFinished);
    QSignalSpy failed(m_controller.data(), &FileDownloadController::downloadFailed);
    QSignalSpy progress(m_controller.data(), &FileDownloadController::downloadProgress);
    // Each attempt waits for the previous task to be gone and then for one more finished or failed
    // signal; with a part longer than the file, the first attempt fails and the second finishes.
    for (int i = 0; i < requests; ++i) {
        QTRY_VERIFY(!m_controller->isDownloading(target));
        m_controller->startDownload(target, QUrl(m_server->baseUrl() + "/file.bin"), {});
        QTRY_COMPARE_WITH_TIMEOUT(finished.size() + failed.size(), i + 1, 10000);
    }
    QCOMPARE(failed.size(), requests - 1);
    QCOMPARE(finished.size(), 1);
    // One server request per attempt, and the first carries the range from the row.
    QCOMPARE(m_server->requests().size(), requests);
    QCOMPARE(m_server->requests().first().range, range);
    QCOMPARE(LvTest::readFile(target), m_library);
    QVERIFY(!QFile::exists(Filedownload::tempPath(target)));
    // The last progress report has both the received count and the total equal to the file size.
    QCOMPARE(progress.last().at(1).toLongLong(), qint64(m_library.size()));
    QCOMPARE(progress.last().at(2).toLongLong(), qint64(m_library.size()));
}

void TestDownload::stoppedWhenTheControllerGoes()
{
    const QString target = m_env->path("never.bin");
    // The silent server accepts the request but never answers, so the task keeps running.
    m_server->setSilent(true);
    m_controller->startDownload(target, QUrl(m_server->baseUrl() + "/never.bin"), {});
    QTRY_COMPARE(m_server->requests().size(), 1);
    // A second request for the same target while the first runs is ignored.
    m_controller->startDownload(target, QUrl(m_server->baseUrl() + "/never.bin"), {});
    QVERIFY(m_controller->isDownloading(target));
    // Leaves 100 ms for a duplicate request to reach the server if one were sent.
    QTest::qWait(100);
    QCOMPARE(m_server->requests().size(), 1);
    // Going away stops the running task instead of waiting for the server.
    m_controller.reset();
    // Resetting the controller leaves no file at the target.
    QVERIFY(!QFile::exists(target));
}

void TestDownload::followsRedirection()
{
    const QString target = m_env->path("moved.bin");
    // /moved.bin answers with a redirect, so one download makes two requests and the second is for
    // /file.bin.
    m_server->redirect("/moved.bin", "/file.bin");
    m_server->serve("/file.bin", m_library);
    QSignalSpy finished(m_controller.data(), &FileDownloadController::downloadFinished);
    m_controller->startDownload(target, QUrl(m_server->baseUrl() + "/moved.bin"), {});
    QVERIFY(finished.wait(10000));
    QCOMPARE(LvTest::readFile(target), m_library);
    QCOMPARE(m_server->requests().size(), 2);
    QCOMPARE(m_server->requests().last().path, QByteArray("/file.bin"));
}

void TestDownload::verifiedPlugin_data()
{
    const LvSigningKey &key = PdfTestFiles::testKey();
    // A second key that initTestCase does not make trusted; its signatures must be rejected.
    static const LvSigningKey otherKey;
    QVERIFY(otherKey.isValid());
    const QByteArray library = LvTest::readFile(LV_PDF2PNG_FILE);
    QTest::addColumn<QByteArray>("served");
    // Every failing row changes one thing from "good": the served bytes, the signing key, the
    // signed file, or whether a signature exists at all.
    QTest::addColumn<QByteArray>("signature"); // null: not on the server
    QTest::addColumn<bool>("usable");
    QTest::newRow("good") << library << key.sign(library) << true;
    QTest::newRow("flipped byte") << flippedByte(library) << key.sign(library) << false;
    QTest::newRow("truncated") << library.left(library.size() / 2) << key.sign(library) << false;
    QTest::newRow("wrong key") << library << otherKey.sign(library) << false;
    QTest::newRow("signature of another file") << library << key.sign(LvTest::readFile(LV_NOEXPORT_FILE)) << false;
    QTest::newRow("missing signature") << library << QByteArray() << false;
}

void TestDownload::verifiedPlugin()
{
    QFETCH(QByteArray, served);
    QFETCH(QByteArray, signature);
    QFETCH(bool, usable);
    m_server->serve(kLibraryPath, served);
    // A null signature leaves the signature path unserved, so its request finds nothing.
    if (!signature.isNull())
        m_server->serve(kSignaturePath, signature);

    QCOMPARE(fetchPlugin(), usable);
    if (!usable) {
        verifyNothingUsable();
        // A rejected download also removes the fetched signature, and the log records a "pdf
        // plugin" line.
        QVERIFY(!QFile::exists(library() + ".sig"));
        QVERIFY(LvTest::readFile(m_env->path("log.txt")).contains("pdf plugin"));
        return;
    }
    QCOMPARE(LvTest::readFile(library()), m_library);
    // The ".ok" marker holds this fixed text once the library has been verified.
    QCOMPARE(LvTest::readFile(library() + ".ok"), QByteArray("pdf plugin download finished."));
    const QImage page = CPdfPlugin::getIndexImg(m_document, 0, m_env->appDataPath());
    // Page 0 of the test PDF renders at 600x900 with red at a quarter of the width and half the
    // height.
    QCOMPARE(page.size(), QSize(600, 900));
    QVERIFY(PdfTestFiles::near(PdfTestFiles::colourAt(page, 0.25, 0.5), Qt::red));
    // A second call finds the marker and asks nothing more.
    const int requests = m_server->requests().size();
    CPdfPluginDownload again(m_controller.data(), m_env->appDataPath() + "plugin", m_server->baseUrl());
    again.downloadPdfPlugin();
    // Leaves 50 ms for a request to arrive if the second download sent one.
    QTest::qWait(50);
    QCOMPARE(m_server->requests().size(), requests);
}

void TestDownload::droppedConnection()
{
    m_server->serve(kLibraryPath, m_library);
    m_server->serve(kSignaturePath, PdfTestFiles::testKey().sign(m_library));
    // The server cuts the library reply after half its bytes, so the download fails midway.
    m_server->dropNextReplyAfter(kLibraryPath, m_library.size() / 2);

    QVERIFY(!fetchPlugin());
    verifyNothingUsable();
    // What arrived stays for the next attempt to continue from.
    const QByteArray part = LvTest::readFile(Filedownload::tempPath(library()));
    // The kept part is at most the bytes sent and is a prefix of the real library.
    QVERIFY(part.size() <= m_library.size() / 2);
    QVERIFY(m_library.startsWith(part));
}

// The program folder's key is read as a key, and it is not the test's.
void TestDownload::shippedKey()
{
    // The key shipped in the program folder's setting directory.
    const QString shipped = LvTest::programDir() + "/setting/plugin-signing.pub";
    const QString file = m_env->path("signed.bin");
    QVERIFY(LvTest::writeFile(file, m_library));
    QVERIFY(PdfTestFiles::testKey().signFile(file));
    QString why;
    // A file signed with the test key must not verify against the shipped key, and why gets the
    // reason.
    QVERIFY(!CPluginSignature::verify(file, file + ".sig", shipped, &why));
    QVERIFY2(why.startsWith("the signature does not match"), qPrintable(why));
    // The two-argument form accepts the same file, so in this environment it does not check
    // against the shipped key.
    QVERIFY(CPluginSignature::verify(file, &why));

    const QByteArray configured = qgetenv("LUMIVUE_PLUGIN_KEY");
    // With the variable unset, trustedKeyFile() falls back to the application folder; the saved
    // value is put back afterwards.
    qunsetenv("LUMIVUE_PLUGIN_KEY");
    QCOMPARE(CPluginSignature::trustedKeyFile(),
             QCoreApplication::applicationDirPath() + "/setting/plugin-signing.pub");
    qputenv("LUMIVUE_PLUGIN_KEY", configured);
}

void TestDownload::resumedDownload()
{
    m_server->serve(kLibraryPath, m_library);
    m_server->serve(kSignaturePath, PdfTestFiles::testKey().sign(m_library));
    m_server->dropNextReplyAfter(kLibraryPath, m_library.size() / 2);
    QVERIFY(!fetchPlugin());
    // Size of the part that the failed first attempt left behind.
    const qint64 part = QFileInfo(Filedownload::tempPath(library())).size();
    QVERIFY(part > 0);

    QVERIFY(fetchPlugin());
    const QList<LvHttpServer::Request> requests = m_server->requests();
    // The second attempt asked the server for the library from the part's end, for example
    // "bytes=5000-" for a 5000-byte part.
    QVERIFY(std::any_of(requests.cbegin(), requests.cend(), [part](const LvHttpServer::Request &request) {
        return request.path == kLibraryPath && request.range == "bytes=" + QByteArray::number(part) + "-";
    }));
    QCOMPARE(LvTest::readFile(library()), m_library);
    QVERIFY(!QFile::exists(Filedownload::tempPath(library())));
    QVERIFY(QFile::exists(library() + ".ok"));
    // Page 1 of the test PDF renders at 1200x600 through the resumed library.
    QCOMPARE(CPdfPlugin::getIndexImg(m_document, 1, m_env->appDataPath()).size(), QSize(1200, 600));
}

QTEST_GUILESS_MAIN(TestDownload)
#include "test_download.moc"
