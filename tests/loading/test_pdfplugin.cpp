/*
 * Tests CPdfPlugin, which renders PDF pages at 300 dpi through the signed pdf2png library using
 * page worker processes run from the program binary. After a call, no pdf2png mapping is left in
 * this process. init reinstalls and re-signs the library before every test, since some tests
 * delete or replace it. The tests check the page sizes and colours of documents written by
 * PdfTestFiles and of third-party files. They also check that a missing, unsigned or incomplete
 * library fails with a logged message, and that CPageWorkerProtocol refuses any worker reply out
 * of bounds before allocating for it.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>
#include <future>
#include <lcms2.h>
#include <sys/stat.h>

#include "loading/cpageworkerprotocol.h"
#include "loading/cpdfplugin.h"
#include "lvtestfixture.h"
#include "pdftestfiles.h"
#include "shell/cksappsetting.h"

using PdfTestFiles::colourAt;
using PdfTestFiles::near;

namespace {
const QColor kWhite(255, 255, 255);
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// True while any mapping listed in this process's Linux memory map names pdf2png; the tests use it
// to show the library is unloaded after each call.
bool pluginMapped()
{
    return LvTest::readFile("/proc/self/maps").contains("pdf2png");
}
} // namespace

class TestPdfPlugin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void libraryInPrivatePluginFolder();
    void allPages();
    void onePage_data();
    void onePage();
    void hugePageRenderedSmaller();
    void pageOverBoundsCostsThatPage_data();
    void pageOverBoundsCostsThatPage();
    void stalledWorkerCostsThatPage();
    void replyFraming_data();
    void replyFraming();
    void unreadableDocuments_data();
    void unreadableDocuments();
    void realDocuments_data();
    void realDocuments();
    void unusableLibrary_data();
    void unusableLibrary();
    void callsFromSeveralThreads();
    void noHookLeftInTheProcess();
    void factoryCopiesRows_data();
    void factoryCopiesRows();

private:
    QScopedPointer<LvTestEnvironment> m_env;
    // The two-page document written once in initTestCase: 2 x 3 inches with a red left half, then
    // 4 x 2 inches with a blue left half.
    QString m_document;
};

void TestPdfPlugin::initTestCase()
{
    m_env.reset(new LvTestEnvironment);
    QVERIFY(m_env->isValid());
    CKSAppSetting::createInstance(LvTest::programDir());
    // Workers run the program binary from the build's program folder, with the default limits.
    CPdfPlugin::setWorkers(LvTest::programDir() + "/lumivue");
    m_document = m_env->path("two-pages.pdf");
    QVERIFY(PdfTestFiles::writePdf(m_document, PdfTestFiles::twoPages()));
}

void TestPdfPlugin::cleanupTestCase()
{
    CKSAppSetting::destroyInstance();
    // Settings are destroyed before the environment, the reverse of the order of setup.
    m_env.reset();
}

void TestPdfPlugin::init()
{
    // Every test starts from a freshly copied and signed library, since unusableLibrary and
    // libraryInPrivatePluginFolder delete or replace it.
    QVERIFY(PdfTestFiles::installPlugin(m_env->appDataPath()));
}

void TestPdfPlugin::libraryInPrivatePluginFolder()
{
    QDir(m_env->appDataPath() + "plugin").removeRecursively();
    // The path comes without the .so suffix, and the plug-in folder is made again when it is
    // missing, as the next check shows.
    QCOMPARE(CPdfPlugin::libraryPath(), m_env->appDataPath() + "plugin/pdf_64/pdf2png");
    QVERIFY(QFileInfo(m_env->appDataPath() + "plugin").isDir());
}

void TestPdfPlugin::allPages()
{
    const QList<QImage> pages = CPdfPlugin::pdf2png(m_document);
    QCOMPARE(pages.size(), 2);
    // At 300 dpi, 2 x 3 inches give 600 x 900 pixels and 4 x 2 inches give 1200 x 600.
    QCOMPARE(pages[0].size(), QSize(600, 900));
    QCOMPARE(pages[1].size(), QSize(1200, 600));
    QCOMPARE(pages[0].format(), QImage::Format_RGB888);
    // Samples on the left half must match the page colour and samples on the right half must be
    // white, within 8 per channel.
    QVERIFY(near(colourAt(pages[0], 0.25, 0.5), Qt::red));
    QVERIFY(near(colourAt(pages[1], 0.25, 0.5), Qt::blue));
    QVERIFY(near(colourAt(pages[0], 0.75, 0.5), kWhite));
    QVERIFY(near(colourAt(pages[1], 0.99, 0.99), kWhite));
    // Loaded around the call only.
    QVERIFY(!pluginMapped());
}

void TestPdfPlugin::onePage_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("first") << 0 << QSize(600, 900) << QColor(Qt::red);
    QTest::newRow("second") << 1 << QSize(1200, 600) << QColor(Qt::blue);
    // Indexes outside 0..1 give a null image rather than an error.
    QTest::newRow("past the end") << 2 << QSize() << QColor();
    QTest::newRow("negative") << -1 << QSize() << QColor();
}

void TestPdfPlugin::onePage()
{
    QFETCH(int, index);
    QFETCH(QSize, size);
    QFETCH(QColor, colour);
    const QImage page = CPdfPlugin::getIndexImg(m_document, index);
    if (!size.isValid()) {
        QVERIFY(page.isNull());
        return;
    }
    QCOMPARE(page.size(), size);
    QCOMPARE(page.format(), QImage::Format_RGB888);
    QVERIFY(near(colourAt(page, 0.25, 0.5), colour));
    QVERIFY(near(colourAt(page, 0.75, 0.5), kWhite));
    QVERIFY(!pluginMapped());
}

void TestPdfPlugin::hugePageRenderedSmaller()
{
    // 200 inches square, the largest page PDF allows: 60000 pixels a side at
    // 300 dpi would need gigabytes.
    const QString path = m_env->path("poster.pdf");
    QVERIFY(PdfTestFiles::writePdf(path, {{QSizeF(200, 200), QColor(0, 160, 0)}}));
    const QImage page = CPdfPlugin::getIndexImg(path, 0);
    QVERIFY(!page.isNull());
    // The page is scaled to at most 10^8 pixels; 10000 x 10000 just meets that, and the floor of
    // 9900 allows for rounding while ruling out a much smaller picture.
    QVERIFY(page.width() * qint64(page.height()) <= 100000000);
    QVERIFY(page.width() >= 9900);
    // The square page stays square, so both sides shrink by the same factor.
    QCOMPARE(page.width(), page.height());
    QVERIFY(near(colourAt(page, 0.25, 0.5), QColor(0, 160, 0)));
    QVERIFY(near(colourAt(page, 0.75, 0.5), kWhite));
}

void TestPdfPlugin::pageOverBoundsCostsThatPage_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("page");
    // A JBIG2 soft mask holds a code table its data cannot cover: the decoder
    // read on past it and grew the table to 1 GiB. The plug-in's picture check
    // refuses the page.
    QTest::newRow("code table") << "jbig2-soft-mask-code-table-asks-1-gib" << 4;
    // A JBIG2 soft mask whose symbol data makes a 1.2 GB bitmap, which no
    // header shows; filling it took minutes. The worker's limits end it.
    QTest::newRow("symbol bitmap") << "jbig2-soft-mask-symbol-bitmap-asks-1.2-gb" << 3;
}

void TestPdfPlugin::pageOverBoundsCostsThatPage()
{
    QFETCH(QString, fixture);
    QFETCH(int, page);
    // Asked from a process of its own, whose peak memory is the caller's
    // alone; the page worker's processor limit is shortened for the test.
    const QString path = QStringLiteral(LV_PDF_FUZZ_FIXTURES "/") + fixture;
    QVERIFY(QFileInfo(path).isFile());
    QProcess child;
    // Arguments: the program binary, the application data folder, 10 processor seconds for the
    // worker, the document, then the page indexes.
    child.start(LV_PDFPAGE_FILE,
                {LvTest::programDir() + "/lumivue", m_env->appDataPath(), "10", path, QString::number(page - 1),
                 QString::number(page), QString::number(page + 1)});
    QVERIFY(child.waitForFinished(-1));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
    // Three page lines, then the caller's and the workers' peak memory lines.
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0], QByteArray("1800x2700"));
    QCOMPARE(lines[1], QByteArray("null"));
    QCOMPARE(lines[2], QByteArray("1800x2700"));
    QVERIFY(lines[3].startsWith("peak-kib "));
    const qint64 peakKiB = lines[3].mid(9).toLongLong();
    // ru_maxrss is in KiB on Linux; the caller's peak must stay under 256 MiB, well below the 1
    // GiB the bad page asks for.
    QVERIFY2(peakKiB > 0 && peakKiB < 256 * 1024, lines[3].constData());
    QVERIFY(lines[4].startsWith("workers-peak-kib "));
    // No address-space limit under AddressSanitizer, which reserves terabytes.
    const qint64 workersKiB = lines[4].mid(17).toLongLong();
    // The workers' peak must stay within the memory limit they were started with, converted to
    // KiB.
    QVERIFY2(workersKiB > 0 && (kAddressSanitizer || workersKiB <= CPdfPlugin::kWorkerLimits.memoryBytes / 1024),
             lines[4].constData());
}

void TestPdfPlugin::stalledWorkerCostsThatPage()
{
    // A FIFO named like a document: the worker waits in the renderer's open
    // for a writer that never comes, uses no processor time and is ended at
    // the stall limit; the next call gets a fresh worker.
    const QString fifo = m_env->path("waiting.pdf");
    // mkfifo takes the name in the file system's encoding; mode 0600 limits it to this user.
    QVERIFY(mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    // Same memory and processor limits, but the third field, the stall limit, is set to 1000.
    CPdfPlugin::setWorkers(LvTest::programDir() + "/lumivue",
                           {CPdfPlugin::kWorkerLimits.memoryBytes, CPdfPlugin::kWorkerLimits.cpuSeconds, 1000});
    // Holds one worker across the calls below, so the stalled worker is the one the later call has
    // to replace.
    const CPdfPlugin::KeepWorker keep(m_env->appDataPath());
    QVERIFY(CPdfPlugin::getIndexImg(fifo, 0).isNull());
    // Restores the default limits before the page that must succeed.
    CPdfPlugin::setWorkers(LvTest::programDir() + "/lumivue");
    QCOMPARE(CPdfPlugin::getIndexImg(m_document, 1).size(), QSize(1200, 600));
}

namespace {
// Builds a page reply whose length field is shifted by announcedExtra and then followed by
// rowBytes bytes of 0x40 as the RGB rows; a 5 x 3 page needs 5 * 3 * 3 = 45 bytes.
QByteArray pageReply(qint32 width, qint32 height, qint64 rowBytes, qint64 announcedExtra = 0)
{
    QByteArray frame = CPageWorkerProtocol::pageHead(width, height);
    // The first four bytes hold the little-endian frame length; adding announcedExtra there makes
    // the header claim more or fewer bytes than are actually sent.
    const quint32 length = qFromLittleEndian<quint32>(frame.constData()) + quint32(announcedExtra);
    qToLittleEndian(length, frame.data());
    return frame + QByteArray(int(qMax<qint64>(0, rowBytes)), '\x40');
}
} // namespace

void TestPdfPlugin::replyFraming_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QSize>("size");
    using Kind = CPageWorkerProtocol::Kind;
    QTest::newRow("page") << pageReply(5, 3, 45) << true << QSize(5, 3);
    QTest::newRow("no page") << CPageWorkerProtocol::replyFrame(Kind::NoPage) << true << QSize();
    QTest::newRow("count") << CPageWorkerProtocol::replyFrame(Kind::Count, 7) << true << QSize();
    // 44 bytes, 46 bytes with one extra byte announced, and 45 bytes with one fewer announced each
    // break the match between the length, the size and the rows.
    QTest::newRow("rows cut short") << pageReply(5, 3, 44) << false << QSize();
    QTest::newRow("length past the rows") << pageReply(5, 3, 46, 1) << false << QSize();
    QTest::newRow("length short of the rows") << pageReply(5, 3, 45, -1) << false << QSize();
    QTest::newRow("no width") << pageReply(0, 3, 0) << false << QSize();
    QTest::newRow("negative height") << pageReply(5, -3, 0) << false << QSize();
    // Sizes whose rows would fit the frame limit only with an overflowing product.
    QTest::newRow("pixels past the page limit") << pageReply(20000, 5100, 0) << false << QSize();
    // A width of 2^21 goes past the per-side limit even for a single row.
    QTest::newRow("side past the limit") << pageReply(1 << 21, 1, 0) << false << QSize();
    QTest::newRow("frame past its limit") << QByteArray("\xff\xff\xff\x7fp", 5) << false << QSize();
    QTest::newRow("count past the limit")
        << CPageWorkerProtocol::replyFrame(Kind::Count, CPageWorkerProtocol::kMaxPages + 1) << false << QSize();
    QTest::newRow("negative count") << CPageWorkerProtocol::replyFrame(Kind::Count, -1) << false << QSize();
    QTest::newRow("unknown kind") << QByteArray("\x01\0\0\0z", 5) << false << QSize();
    QTest::newRow("empty") << QByteArray() << false << QSize();
}

// A reply comes from a worker under a document's control: nothing out of
// bounds is accepted, and nothing is allocated for it.
void TestPdfPlugin::replyFraming()
{
    QFETCH(QByteArray, frame);
    QFETCH(bool, accepted);
    QFETCH(QSize, size);
    // at counts the bytes used so far; the read callback fails rather than read past the end of
    // the frame.
    qint64 at = 0;
    const auto read = [&](char *into, qint64 count) {
        if (count > frame.size() - at)
            return false;
        memcpy(into, frame.constData() + at, size_t(count));
        at += count;
        return true;
    };
    CPageWorkerProtocol::Reply reply;
    QCOMPARE(CPageWorkerProtocol::readReply(read, &reply), accepted);
    if (!accepted)
        return;
    // An accepted reply uses the whole frame, no more and no less.
    QCOMPARE(at, qint64(frame.size()));
    QCOMPARE(reply.page.isNull() ? QSize() : reply.page.size(), size);
    // Only the count row carries a count, 7; every other kind leaves it at 0.
    QCOMPARE(reply.count, reply.kind == CPageWorkerProtocol::Kind::Count ? 7 : 0);
    if (size.isValid()) {
        QCOMPARE(reply.page.format(), QImage::Format_RGB888);
        // (4, 2) is the last pixel of the last row, so all 45 bytes reached the picture.
        QCOMPARE(reply.page.pixelColor(4, 2), QColor(0x40, 0x40, 0x40));
    }
}

void TestPdfPlugin::unreadableDocuments_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("content");
    // The partial documents below are cut from the good one: its first 200 bytes and its first
    // half.
    QByteArray whole = LvTest::readFile(m_document);
    QTest::newRow("missing") << m_env->path("absent.pdf") << QByteArray();
    QTest::newRow("empty") << m_env->path("empty.pdf") << QByteArray("");
    QTest::newRow("not a pdf") << m_env->path("noise.pdf") << QByteArray(4096, '\x5a');
    QTest::newRow("header only") << m_env->path("header.pdf") << whole.left(200);
    QTest::newRow("cut in half") << m_env->path("half.pdf") << whole.left(whole.size() / 2);
    const QString testData = LvTest::testDataDir();
    // The encrypted file comes from the third-party test data, so this row exists only when that
    // folder is known.
    if (!testData.isEmpty())
        QTest::newRow("password protected") << testData + "/pdf/pypdf/crazyones-encrypted-256.pdf" << QByteArray();
}

void TestPdfPlugin::unreadableDocuments()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, content);
    // A null array means the path is used as it stands (missing or third-party); an empty non-null
    // array writes an empty file.
    if (!content.isNull())
        QVERIFY(LvTest::writeFile(path, content));
    QVERIFY(CPdfPlugin::getIndexImg(path, 0).isNull());
    const QList<QImage> pages = CPdfPlugin::pdf2png(path);
    // pdf2png may give an empty list or a list of null pages; either passes.
    for (const QImage &page : pages)
        QVERIFY(page.isNull());
}

void TestPdfPlugin::realDocuments_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<QSize>("firstPage");
    const QString testData = LvTest::testDataDir();
    // QSKIP in a _data slot skips the whole test, not a single row.
    if (testData.isEmpty())
        QSKIP("no third-party test files on this machine");
    // The media boxes at 300 dpi, rounded (596 x 842 points give 2483 x 3508);
    // the broken cross-reference tables are repaired, as other readers do.
    QTest::newRow("two different pages") << "pdf/pypdf/two-different-pages.pdf" << 2 << QSize(2483, 3508);
    QTest::newRow("six tiny pages") << "pdf/pypdf/imagemagick-images.pdf" << 6 << QSize(16, 16);
    QTest::newRow("Illustrator CC") << "pdf/ai/GitHub-Mark.ai" << 1 << QSize(2212, 2300);
    QTest::newRow("Illustrator CS4") << "pdf/ai/BlazRobar_Thinking_Head_Icon_Set.ai" << 1 << QSize(2113, 4925);
    QTest::newRow("scanned letters") << "pdf/pypdf/indirect-rotation.pdf" << 5 << QSize(2550, 3300);
    // Scans with JBIG2 soft masks, which the picture check reads before rendering.
    QTest::newRow("JBIG2 masks") << "pdf/pypdf/Seige_of_Vicksburg_Sample_OCR-crazyones-merged.pdf" << 7
                                 << QSize(1800, 2700);
    QTest::newRow("trailer loop") << "pdf/pillow/trailer_loop.pdf" << 1 << QSize(4, 4);
    QTest::newRow("duplicate xref entry") << "pdf/pillow/duplicate_xref_entry.pdf" << 2 << QSize(4, 4);
}

void TestPdfPlugin::realDocuments()
{
    QFETCH(QString, file);
    QFETCH(int, pageCount);
    QFETCH(QSize, firstPage);
    const QString path = LvTest::testDataDir() + "/" + file;
    const QList<QImage> pages = CPdfPlugin::pdf2png(path);
    QCOMPARE(pages.size(), pageCount);
    for (const QImage &page : pages)
        QVERIFY(!page.isNull());
    QCOMPARE(pages[0].size(), firstPage);
    // Rendering one page alone must give the same picture as the first page of the full render.
    QCOMPARE(CPdfPlugin::getIndexImg(path, 0), pages[0]);
}

void TestPdfPlugin::unusableLibrary_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<bool>("sign");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("missing") << QString() << true << QByteArray("Load dll failed!");
    QTest::newRow("not a library") << QString("garbage") << true << QByteArray("Load dll failed!");
    // A library that loads but lacks the exports logs a different message than one that fails to
    // load.
    QTest::newRow("without the exports") << QString(LV_NOEXPORT_FILE) << true << QByteArray("Resolve function failed!");
    // The real library without a signature is refused at load time, with the same message as a
    // missing file.
    QTest::newRow("unsigned") << QString(LV_PDF2PNG_FILE) << false << QByteArray("Load dll failed!");
}

void TestPdfPlugin::unusableLibrary()
{
    QFETCH(QString, library);
    QFETCH(bool, sign);
    QFETCH(QByteArray, message);
    const QString target = m_env->appDataPath() + "plugin/pdf_64/pdf2png.so";
    // init left both the library and its .sig file in place; removing them lets each row set up
    // its own.
    QVERIFY(QFile::remove(target));
    QVERIFY(QFile::remove(target + ".sig"));
    if (library == "garbage")
        QVERIFY(LvTest::writeFile(target, QByteArray(8192, '\x7f')));
    else if (!library.isEmpty())
        QVERIFY(QFile::copy(library, target));
    // A missing library gets no signature, since there is nothing to sign.
    if (sign && !library.isEmpty())
        QVERIFY(PdfTestFiles::testKey().signFile(target));

    // QtTest fails the test if the expected debug message is not logged, so each call must report
    // its failure.
    QTest::ignoreMessage(QtDebugMsg, message.constData());
    QVERIFY(CPdfPlugin::getIndexImg(m_document, 0).isNull());
    QTest::ignoreMessage(QtDebugMsg, message.constData());
    // A failed load gives an empty list, not a list of null pages.
    QVERIFY(CPdfPlugin::pdf2png(m_document).isEmpty());
}

void TestPdfPlugin::callsFromSeveralThreads()
{
    std::vector<std::future<QImage>> calls;
    // Six calls run at once on threads of their own, alternating between the two pages.
    for (int i = 0; i < 6; ++i)
        calls.push_back(
            std::async(std::launch::async, [this, i] { return CPdfPlugin::getIndexImg(m_document, i % 2); }));
    // Each result is checked against its own index, so pages swapped between calls would show up.
    for (int i = 0; i < 6; ++i) {
        const QImage page = calls[size_t(i)].get();
        QCOMPARE(page.size(), i % 2 ? QSize(1200, 600) : QSize(600, 900));
        QVERIFY(near(colourAt(page, 0.25, 0.5), i % 2 ? Qt::blue : Qt::red));
    }
}

void TestPdfPlugin::noHookLeftInTheProcess()
{
    // A failing call comes first, then a good one, and neither may leave the library mapped.
    QVERIFY(CPdfPlugin::pdf2png(m_env->path("absent.pdf")).isEmpty());
    QVERIFY(!CPdfPlugin::getIndexImg(m_document, 0).isNull());
    QVERIFY(!pluginMapped());
    // The colour library the image library shares reports a missing profile
    // through its error handler, which the renderer takes over during a call.
    const QByteArray missing = QFile::encodeName(m_env->path("absent.icm"));
    // After the calls, the colour library must still return a null handle for the missing profile
    // through its ordinary error path.
    QVERIFY(!cmsOpenProfileFromFile(missing.constData(), "r"));
}

void TestPdfPlugin::factoryCopiesRows_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("bytesPerLine");
    QTest::addColumn<bool>("made");
    QTest::newRow("packed rows") << 5 << 3 << 15 << true;
    QTest::newRow("padded rows") << 5 << 3 << 20 << true;
    // A 5-pixel row needs 15 bytes, so 14 bytes per line are too few.
    QTest::newRow("line shorter than a row") << 5 << 3 << 14 << false;
    QTest::newRow("no width") << 0 << 3 << 15 << false;
    QTest::newRow("negative height") << 5 << -1 << 15 << false;
}

void TestPdfPlugin::factoryCopiesRows()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, bytesPerLine);
    QFETCH(bool, made);
    // qMax keeps a negative product from sizing the buffer; with a height of -1 the buffer is
    // empty.
    QByteArray rows(qMax(0, bytesPerLine * height), '\0');
    // Each position holds its own value, so a shifted or misaligned copy shows in the row
    // comparison.
    for (int i = 0; i < rows.size(); ++i)
        rows[i] = char(i * 7 + 1);
    const QImage image =
        CPdfPlugin::makeImage(width, height, bytesPerLine, reinterpret_cast<const uchar *>(rows.constData()));
    QCOMPARE(!image.isNull(), made);
    if (!made)
        return;
    QCOMPARE(image.format(), QImage::Format_RGB888);
    QCOMPARE(image.size(), QSize(width, height));
    // Only the first width * 3 bytes of each source line are compared, so padded source lines (20
    // bytes, 15 used) must still land as exact rows.
    for (int y = 0; y < height; ++y)
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(image.constScanLine(y)), width * 3),
                 rows.mid(y * bytesPerLine, width * 3));
    // A null pointer to the rows gives a null image even for sizes that are otherwise valid.
    QVERIFY(CPdfPlugin::makeImage(width, height, bytesPerLine, nullptr).isNull());
}

QTEST_MAIN(TestPdfPlugin)
#include "test_pdfplugin.moc"
