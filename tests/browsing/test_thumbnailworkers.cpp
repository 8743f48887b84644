#include <QColorSpace>
#include <QDirIterator>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/types.h>

#include "browsing/clocalfoldermanage.h"
#include "browsing/cthumbnailmaker.h"
#include "browsing/cthumbnailworkerpool.h"
#include "browsing/cthumbnailworkerprotocol.h"
#include "iotesthelpers.h"
#include "loading/cpdfplugin.h"
#include "lvhostilefiles.h"
#include "lvtestfixture.h"
#include "pdftestfiles.h"

// Thumbnails made in worker processes: the same as those made in the program,
// and a worker that is killed, stalls or runs out of memory costs the one
// thumbnail it was making while the listing goes on.
class TestThumbnailWorkers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void replyWithinBounds_data();
    void replyWithinBounds();
    void sameAsInProcess_data();
    void sameAsInProcess();
    void lostWorkerCostsOneThumbnail_data();
    void lostWorkerCostsOneThumbnail();
    void memoryLimitCostsOneThumbnail_data();
    void memoryLimitCostsOneThumbnail();
    void longDecodeThatWorksIsWaitedFor();

private:
    QString folderWith(const QString &name, const QStringList &small, bool crafted);

    LvTestEnvironment m_env;
    QString m_program;
    QString m_bigPicture;
};

namespace {
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

void putLe(QByteArray &bytes, int at, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = char(value >> (8 * i));
}

// A black 8-bit run-length bitmap of side x side pixels: about a megabyte
// that the reader decodes whole (side² x 4 bytes and more) before it is reduced.
QByteArray bigRunLengthBmp(int side)
{
    QByteArray row;
    for (int left = side; left > 0; left -= 255)
        row.append(char(qMin(255, left))).append('\0');
    row.append(QByteArray(2, '\0'));
    const QByteArray data = row.repeated(side) + QByteArray::fromHex("0001");
    const int offset = 14 + 40 + 2 * 4;
    QByteArray bytes(offset, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    putLe(bytes, 2, quint32(offset + data.size()), 4);
    putLe(bytes, 10, offset, 4);
    putLe(bytes, 14, 40, 4);
    putLe(bytes, 18, quint32(side), 4);
    putLe(bytes, 22, quint32(side), 4);
    putLe(bytes, 26, 1, 2);
    putLe(bytes, 28, 8, 2);
    putLe(bytes, 30, 1, 4);
    putLe(bytes, 34, quint32(data.size()), 4);
    putLe(bytes, 46, 2, 4);
    putLe(bytes, 58, 0xFFFFFF, 4);
    return bytes + data;
}

QImage thumbnailOf(const QJsonObject &item)
{
    return QImage::fromData(QByteArray::fromBase64(item.value("imgdata").toString().toLatin1()), "PNG");
}

QString procField(qint64 pid, const QString &file, const QByteArray &label)
{
    for (const QByteArray &line : LvTest::readFile(QString("/proc/%1/%2").arg(pid).arg(file)).split('\n')) {
        if (line.startsWith(label))
            return QString::fromLatin1(line.mid(label.size()).simplified());
    }
    return QString();
}

// The pid of the worker decoding file, waited for while the listing runs. A
// request may wait on a worker that is still starting: its sandbox is in
// place before it reads one.
qint64 waitForDecode(CThumbnailWorkerPool &pool, const QString &file, const QThread &listing)
{
    while (listing.isRunning()) {
        if (const qint64 pid = pool.workerDecoding(file)) {
            QElapsedTimer starting;
            starting.start();
            while (procField(pid, "status", "Seccomp:") != "2" && starting.elapsed() < 20000)
                QThread::usleep(1000);
            return pid;
        }
        QThread::usleep(200);
    }
    return 0;
}
} // namespace

void TestThumbnailWorkers::initTestCase()
{
    QVERIFY(m_env.isValid());
    m_program = LvTest::programDir() + "/lumivue";
    QVERIFY2(QFileInfo(m_program).isExecutable(), qPrintable(m_program));
    // The program's own plug-ins and colour profiles, as the workers find them.
    IoTest::setUpProgramFolder();
    QVERIFY(PdfTestFiles::installPlugin(m_env.appDataPath()));
    // Document pages in this process come from the built program's page workers.
    CPdfPlugin::setWorkers(m_program);
    // The decodes in this process run within the workers' address space: a
    // damaged JPEG may have the reader ask for more than the machine has
    // (jpeg/gdk-pixbuf/issue205.jpg once took 23 GB here), which a worker is
    // refused and this process would be given.
    if (!kAddressSanitizer) {
        const struct rlimit limit
        {
            rlim_t(CThumbnailWorkerPool::kMemoryLimit), rlim_t(CThumbnailWorkerPool::kMemoryLimit)
        };
        QCOMPARE(setrlimit(RLIMIT_AS, &limit), 0);
    }
    m_bigPicture = m_env.path("big.bmp");
    QVERIFY(LvTest::writeFile(m_bigPicture, bigRunLengthBmp(12000)));
}

void TestThumbnailWorkers::replyWithinBounds_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("accepted");
    CThumbnailWorkerProtocol::Reply made;
    made.outcome = CThumbnailMaker::Outcome::Made;
    made.hasSize = true;
    made.width = 640;
    made.height = 480;
    made.picture = LvTest::makeImage(128, 96, QImage::Format_ARGB32);
    made.picture.setText("Description", "a picture");
    made.documentPage = LvTest::makeImage(90, 128, QImage::Format_RGB32);
    const QByteArray body = CThumbnailWorkerProtocol::reply(made);
    // The picture's header follows the outcome, the size flag and the size.
    const int picture = 1 + 1 + 4 + 4 + 1;
    QByteArray wide = body;
    putLe(wide, picture + 4, 129, 4); // 129 x 96 pixels: past the thumbnail's
    QByteArray noFormat = body;
    putLe(noFormat, picture, 0, 4);
    QByteArray manyTexts = body;
    putLe(manyTexts, picture + 4 * 7 + 4, CThumbnailWorkerProtocol::kMaxTexts + 1, 4);
    QByteArray badOutcome = body;
    badOutcome[0] = char(3);
    QTest::newRow("as written") << body << true;
    QTest::newRow("wider than a thumbnail") << wide << false;
    QTest::newRow("invalid format") << noFormat << false;
    QTest::newRow("too many texts") << manyTexts << false;
    QTest::newRow("unknown outcome") << badOutcome << false;
    QTest::newRow("cut short") << body.left(body.size() - 1) << false;
    QTest::newRow("trailing byte") << body + '\0' << false;
    QTest::newRow("empty") << QByteArray() << false;
}

// A reply comes from a process that decoded hostile bytes: what it claims is
// held to what a thumbnail can be, and what is accepted is what was sent.
void TestThumbnailWorkers::replyWithinBounds()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, accepted);
    CThumbnailWorkerProtocol::Reply reply;
    QCOMPARE(CThumbnailWorkerProtocol::parseReply(body, &reply), accepted);
    if (!accepted)
        return;
    QCOMPARE(reply.width, 640);
    QCOMPARE(reply.picture, LvTest::makeImage(128, 96, QImage::Format_ARGB32));
    QCOMPARE(reply.picture.text("Description"), QString("a picture"));
    QCOMPARE(reply.documentPage, LvTest::makeImage(90, 128, QImage::Format_RGB32));
    QCOMPARE(CThumbnailWorkerProtocol::reply(reply), body);
}

void TestThumbnailWorkers::sameAsInProcess_data()
{
    QTest::addColumn<QString>("folder");
    const QString testData = LvTest::testDataDir();
    if (testData.isEmpty())
        QSKIP("no third-party test pictures");
    QStringList folders;
    QDirIterator walk(testData, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (walk.hasNext())
        folders << walk.next();
    folders.sort();
    for (const QString &folder : qAsConst(folders)) {
        if (!QDir(folder).entryList(QDir::Files).isEmpty())
            QTest::newRow(qPrintable(QDir(testData).relativeFilePath(folder))) << folder;
    }
}

// Every field the grid and the cache keep, and the document page, as the
// program's own decode gives them.
void TestThumbnailWorkers::sameAsInProcess()
{
    QFETCH(QString, folder);
    if (kAddressSanitizer)
        QSKIP("the decodes in this process need the workers' address-space limit");
    CThumbnailWorkerPool pool(m_program);
    // Pictures no two decodes agree on: the bitmap reader leaves pixels of the
    // suite's bad and questionable files unwritten, and an animated SVG is
    // drawn as it is at the moment it is read.
    const bool unrepeatable =
        folder.endsWith("bmpsuite/b") || folder.endsWith("bmpsuite/q") || folder.endsWith("svg-loaders-animated");
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo &file : files) {
        const QJsonObject listed{{"imgfile", file.filePath()}, {"w", 0}, {"h", 0}, {"checked", false}};
        QJsonObject inProcess = listed;
        QJsonObject inWorker = listed;
        QImage pageInProcess;
        QImage pageInWorker;
        CThumbnailMaker::make(inProcess, m_env.appDataPath(), &pageInProcess);
        pool.make(inWorker, m_env.appDataPath(), &pageInWorker);
        // Other pictures found so: a second decode here, with other bytes
        // left in the freed memory (the PNG reader leaves pixels of 16-bit
        // pictures with a transparent colour unwritten).
        QJsonObject again = listed;
        {
            const QByteArray junk(1 << 20, char(0x5a));
            Q_UNUSED(junk)
        }
        CThumbnailMaker::make(again, m_env.appDataPath());
        if (unrepeatable || again != inProcess) {
            inWorker.remove("imgdata");
            inProcess.remove("imgdata");
        }
        // Readers leave the unused bits at the end of 1-bit rows unwritten,
        // and the encoder stores them. A colour space of primaries of its own
        // (a PNG's cHRM) crosses as a profile, whose name the encoder then
        // writes instead of "Custom". The pixels and colours must agree.
        const QImage thumbInWorker = thumbnailOf(inWorker);
        const QImage thumbInProcess = thumbnailOf(inProcess);
        if (inWorker != inProcess && thumbInWorker == thumbInProcess
            && thumbInWorker.colorSpace() == thumbInProcess.colorSpace()
            && (thumbInWorker.depth() == 1 || LvTest::readFile(file.filePath()).contains("cHRM")))
            inWorker["imgdata"] = inProcess.value("imgdata");
        QVERIFY2(inWorker == inProcess, qPrintable(file.fileName()));
        QVERIFY2(pageInWorker == pageInProcess, qPrintable(file.fileName()));
        QCOMPARE(pageInWorker.isNull(),
                 !CThumbnailMaker::isDocument(file.suffix().toLower()) || !inProcess.value("checked").toBool());
    }
}

QString TestThumbnailWorkers::folderWith(const QString &name, const QStringList &small, bool crafted)
{
    const QString folder = m_env.path(name);
    QDir().mkpath(folder);
    for (const QString &file : small)
        LvTest::makeImage(200, 150, QImage::Format_RGB32).save(folder + '/' + file);
    if (crafted)
        LvTest::writeFile(folder + "/c-crafted-rle.bmp", LvHostile::runLengthBmp(8, 8421505));
    QFile::link(m_bigPicture, folder + "/b-big.bmp");
    return folder;
}

void TestThumbnailWorkers::lostWorkerCostsOneThumbnail_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("timeoutMs");
    QTest::newRow("killed") << int(SIGKILL) << CThumbnailWorkerPool::kTimeoutMs;
    QTest::newRow("stopped past the time limit") << int(SIGSTOP) << 3000;
    // As the listings are stopped at exit.
    QTest::newRow("ended by the pool") << 0 << CThumbnailWorkerPool::kTimeoutMs;
}

// One worker, ended from outside while it decodes the big picture: the
// listing finishes, every other thumbnail made (the later ones by a new
// worker, also the one queued on the lost worker behind the big picture), the
// big picture left as an unreadable file.
void TestThumbnailWorkers::lostWorkerCostsOneThumbnail()
{
    QFETCH(int, signal);
    QFETCH(int, timeoutMs);
    const QString folder = folderWith(QString("lost-%1").arg(signal), {"a.png", "d.png", "e.jpg", "f.png"}, true);
    auto pool = QSharedPointer<CThumbnailWorkerPool>::create(
        m_program, CThumbnailWorkerPool::Limits{CThumbnailWorkerPool::kMemoryLimit, timeoutMs, 1});
    CLocalFolderManage listing(folder, "all_supported", QString(), m_env.appDataPath());
    listing.setWorkers(pool);
    listing.setDecodeWidth(1);
    QJsonArray items;
    connect(
        &listing, &CLocalFolderManage::notifyUpgradePhotoListModel, this,
        [&items](const QString &, const QJsonArray &list, int, int) { items = list; }, Qt::DirectConnection);
    listing.start();
    const qint64 pid = waitForDecode(*pool, folder + "/b-big.bmp", listing);
    QVERIFY(pid > 0);
    // The worker it would have been: sandboxed, below the user interface's priority.
    QCOMPARE(procField(pid, "status", "Seccomp:"), QString("2"));
    QVERIFY(LvTest::readFile(QString("/proc/%1/stat").arg(pid)).split(' ').value(18).toInt() >= 10);
    if (!kAddressSanitizer) {
        QCOMPARE(procField(pid, "limits", "Max address space").section(' ', 0, 0),
                 QString::number(CThumbnailWorkerPool::kMemoryLimit));
    }
    if (signal)
        QCOMPARE(::kill(pid_t(pid), signal), 0);
    else
        pool->endDecodes();
    QVERIFY(listing.wait(60000));

    QCOMPARE(items.size(), 6);
    for (const QJsonValue &value : qAsConst(items)) {
        const QJsonObject item = value.toObject();
        const bool lost = item.value("filename").toString() == "b-big.bmp";
        QVERIFY2(item.value("checked").toBool() != lost, qPrintable(item.value("filename").toString()));
        QCOMPARE(item.value("imgdata").toString().isEmpty(), lost);
    }
    // The stalled worker was ended, not left behind.
    QCOMPARE(::kill(pid_t(pid), 0), -1);
}

void TestThumbnailWorkers::memoryLimitCostsOneThumbnail_data()
{
    QTest::addColumn<qint64>("memoryLimit");
    QTest::addColumn<bool>("bigThumbnail");
    QTest::newRow("within the limit") << CThumbnailWorkerPool::kMemoryLimit << true;
    // The worker starts in about 100 MB; the big picture takes about 1 GB.
    QTest::newRow("past a 384 MB limit") << (qint64(384) << 20) << false;
}

void TestThumbnailWorkers::memoryLimitCostsOneThumbnail()
{
    QFETCH(qint64, memoryLimit);
    QFETCH(bool, bigThumbnail);
    if (kAddressSanitizer)
        QSKIP("no address-space limit under AddressSanitizer");
    const QString folder = folderWith(QString("memory-%1").arg(memoryLimit), {"a.png", "c.png"}, false);
    CThumbnailWorkerPool pool(m_program, {memoryLimit, CThumbnailWorkerPool::kTimeoutMs, 0});
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    QCOMPARE(files.size(), 3);
    for (const QFileInfo &file : files) {
        QJsonObject item{{"imgfile", file.filePath()}};
        pool.make(item, m_env.appDataPath(), nullptr);
        QCOMPARE(item.value("checked").toBool(), file.fileName() != "b-big.bmp" || bigThumbnail);
    }
}

// The time limit is for a worker that stopped: one that keeps using the
// processor, however slowly a loaded machine lets it, is waited for (a wall
// time limit once cost a RAW thumbnail under load).
void TestThumbnailWorkers::longDecodeThatWorksIsWaitedFor()
{
    if (kAddressSanitizer)
        QSKIP("the big picture needs the workers' address-space limit");
    // The big picture takes seconds of processor time to decode whole.
    CThumbnailWorkerPool pool(m_program, {CThumbnailWorkerPool::kMemoryLimit, 300, 1});
    QJsonObject item{{"imgfile", m_bigPicture}};
    QElapsedTimer clock;
    clock.start();
    pool.make(item, m_env.appDataPath(), nullptr);
    QVERIFY2(clock.elapsed() > 300, "the decode was not longer than the time limit");
    QVERIFY(item.value("checked").toBool());
    QCOMPARE(thumbnailOf(item).size(), QSize(128, 128));
}

QTEST_MAIN(TestThumbnailWorkers)
#include "test_thumbnailworkers.moc"
