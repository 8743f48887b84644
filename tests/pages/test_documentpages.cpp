/*
 * Checks the page strip and page images produced by CDocumentPages. Each test opens a document and
 * waits for stripCompleted, then reads the pages back through the list model and the current-page
 * image. The model stores each thumbnail as a base64 PNG in img_data, alongside img_number,
 * img_source, img_width and img_select. Every test gets a fresh CDocumentPages and a freshly
 * installed page plug-in with its marker file. Tests needing the third-party documents or external
 * tools skip when these are absent.
 */
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include "loading/cdocumentrenderer.h"
#include "loading/cpdfplugin.h"
#include "lvhttpserver.h"
#include "lvsigningkey.h"
#include "lvtestfixture.h"
#include "mainwindow/cobjectlistmodel.h"
#include "online/cpdfplugindownload.h"
#include "online/filedownloadcontroller.h"
#include "pagesfixture.h"
#include "pdftestfiles.h"
#include "shell/cksappsetting.h"
#include "shell/kslog.h"
#include "viewer/cdocumentpages.h"

using PdfTestFiles::colourAt;
using PdfTestFiles::near;

namespace {
// Set in init and expected as the height of every decoded thumbnail.
constexpr int kThumbHeight = 100;
// Milliseconds allowed for a strip or download to finish.
constexpr int kWait = 60000;

// Returns a null image when img_data lacks the expected prefix, so the size checks fail instead of
// decoding garbage.
QImage rowThumbnail(const CObjectListModel *model, int row)
{
    const QString data = model->get(row, "img_data").toString();
    const QString prefix = "image://CodeImg/base64?data=";
    if (!data.startsWith(prefix))
        return {};
    return QImage::fromData(QByteArray::fromBase64(data.mid(prefix.size()).toLatin1()), "PNG");
}

// Returns the img_number of each row whose img_select is true, in row order.
QList<int> selectedPages(const CObjectListModel *model)
{
    QList<int> pages;
    for (int row = 0; row < model->length(); ++row)
        if (model->get(row, "img_select").toBool())
            pages << model->get(row, "img_number").toInt();
    return pages;
}
} // namespace

// The pages of PDF and AI documents through the page plug-in built with the
// tree: page 0 first, the strip after it, the current page, the kept strip,
// the AI copy, and the plug-in fetched from a server of the test; the pages of
// a PostScript document through the EPS plug-in.
class TestDocumentPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void markerMeansPresent_data();
    void markerMeansPresent();
    void firstPageBeforeTheStrip();
    void thumbnailsShowTheirPages();
    void pageByIndexBecomesCurrent();
    void secondOpenKeepsTheStrip();
    void otherPictureClosesStripAndRemovesAiCopy();
    void aiCopyRemovedAtExit();
    void staleResultsDropped();
    void unreadableDocuments_data();
    void unreadableDocuments();
    void thumbnailResolution_data();
    void thumbnailResolution();
    void downloadVerifyOpen_data();
    void downloadVerifyOpen();
    void postScriptDocumentHasItsPages();

private:
    // Opens the document and waits for its whole strip; false on time-out.
    bool openAndFill(const QString &document);

    QScopedPointer<LvTestEnvironment> m_env;
    QScopedPointer<CDocumentPages> m_pages;
    // A six-page coloured document made once in initTestCase and opened by several tests.
    QString m_coloured;
};

void TestDocumentPages::initTestCase()
{
    m_env.reset(new LvTestEnvironment);
    QVERIFY(m_env->isValid());
    // The settings instance is created before any CDocumentPages exists and destroyed in
    // cleanupTestCase.
    CKSAppSetting::createInstance(LvTest::programDir());
    CPdfPlugin::setWorkers(LvTest::programDir() + "/lumivue");
    // The program's EPS plug-in, as main() adds it.
    QCoreApplication::addLibraryPath(LvTest::programDir() + "/plugins");
    m_coloured = m_env->path("coloured.pdf");
    QVERIFY(PagesFixture::makeColouredPages(m_coloured, 6));
}

void TestDocumentPages::cleanupTestCase()
{
    CKSAppSetting::destroyInstance();
    KSLog::close();
    m_env.reset();
}

void TestDocumentPages::init()
{
    // Reinstalled before every test because markerMeansPresent, downloadVerifyOpen and
    // postScriptDocumentHasItsPages delete the library or the marker.
    QVERIFY(PdfTestFiles::installPlugin(m_env->appDataPath()));
    QVERIFY(LvTest::writeFile(m_env->appDataPath() + "plugin/pdf_64/pdf2png.so.ok", "pdf plugin download finished."));
    // A fresh object per test, so no strip, current page or AI copy carries over.
    m_pages.reset(new CDocumentPages);
    m_pages->setThumbnailHeight(kThumbHeight);
}

void TestDocumentPages::cleanup()
{
    m_pages.reset();
}

bool TestDocumentPages::openAndFill(const QString &document)
{
    // The spy exists before the open call, so the completion signal cannot be missed.
    QSignalSpy completed(m_pages.data(), &CDocumentPages::stripCompleted);
    m_pages->pagePreviewCheck(document);
    return completed.wait(kWait);
}

void TestDocumentPages::markerMeansPresent_data()
{
    QTest::addColumn<bool>("library");
    QTest::addColumn<bool>("marker");
    QTest::addColumn<bool>("present");
    QTest::newRow("both") << true << true << true;
    QTest::newRow("library without marker") << true << false << false;
    QTest::newRow("marker without library") << false << true << false;
    QTest::newRow("neither") << false << false << false;
}

// The plug-in counts as present only when both the library and its marker file exist.
void TestDocumentPages::markerMeansPresent()
{
    QFETCH(bool, library);
    QFETCH(bool, marker);
    QFETCH(bool, present);
    const QString folder = m_env->appDataPath() + "plugin";
    if (!library)
        QVERIFY(QFile::remove(folder + "/pdf_64/pdf2png.so"));
    if (!marker)
        QVERIFY(QFile::remove(folder + "/pdf_64/pdf2png.so.ok"));
    QCOMPARE(m_pages->isPdfPluginPresent(folder), present);
}

void TestDocumentPages::firstPageBeforeTheStrip()
{
    const QString document = m_env->path("twenty.pdf");
    if (!PagesFixture::makeTwentyPages(document))
        QSKIP("the third-party documents or pdfunite (poppler-utils) are missing");
    CObjectListModel *model = m_pages->pageModel();
    // -1 stays if firstPageReady never fires, which fails the comparison below.
    int rowsAtFirstPage = -1;
    connect(m_pages.data(), &CDocumentPages::firstPageReady, this, [&] { rowsAtFirstPage = model->length(); });
    QSignalSpy started(m_pages.data(), &CDocumentPages::renderingStarted);
    QVERIFY(openAndFill(document));
    QCOMPARE(started.count(), 1);
    // Page 0 reaches the viewer before any thumbnail: nothing waits for the whole document.
    QCOMPARE(rowsAtFirstPage, 0);
    // The first document is 432 x 648 points: 1800 x 2700 pixels at 300 dpi.
    QCOMPARE(m_pages->currentPageImage().size(), QSize(1800, 2700));
    QCOMPARE(m_pages->pageCount(), 20);
    QCOMPARE(model->length(), 20);
    // Rows are numbered 0 to 19 in order. Each row's recorded width matches the width of its
    // decoded PNG.
    for (int row = 0; row < 20; ++row) {
        QCOMPARE(model->get(row, "img_number").toInt(), row);
        QCOMPARE(model->get(row, "img_source").toString(), document);
        const QImage thumb = rowThumbnail(model, row);
        QCOMPARE(thumb.height(), kThumbHeight);
        QCOMPARE(model->get(row, "img_width").toInt(), thumb.width());
    }
    // After an open, only page 0 is selected.
    QCOMPARE(selectedPages(model), QList<int>{0});
    QVERIFY(m_pages->isStripComplete());
}

void TestDocumentPages::thumbnailsShowTheirPages()
{
    QVERIFY(openAndFill(m_coloured));
    CObjectListModel *model = m_pages->pageModel();
    QCOMPARE(model->length(), 6);
    for (int row = 0; row < 6; ++row) {
        const QImage thumb = rowThumbnail(model, row);
        // 4 x 6 inch pages: two thirds as wide as high.
        QCOMPARE(thumb.size(), QSize(67, kThumbHeight));
        // 0.25 across falls in the coloured left half and 0.8 in the white right half; 12 is the
        // colour tolerance.
        QVERIFY2(near(colourAt(thumb, 0.25, 0.5), PagesFixture::pageColour(row, 6), 12),
                 qPrintable(QString::number(row)));
        QVERIFY(near(colourAt(thumb, 0.8, 0.5), Qt::white, 12));
    }
}

void TestDocumentPages::pageByIndexBecomesCurrent()
{
    QVERIFY(openAndFill(m_coloured));
    const QImage page = m_pages->documentPageImage(3);
    // 4 × 6 inches at 300 dpi.
    QCOMPARE(page.size(), QSize(1200, 1800));
    QVERIFY(near(colourAt(page, 0.25, 0.5), PagesFixture::pageColour(3, 6)));
    QCOMPARE(m_pages->currentPageIndex(), 3);
    QCOMPARE(m_pages->currentPageImage(), page);
    QCOMPARE(selectedPages(m_pages->pageModel()), QList<int>{3});
    // A six-page document has no index 6, so that request yields a null image.
    QVERIFY(m_pages->documentPageImage(6).isNull());
}

void TestDocumentPages::secondOpenKeepsTheStrip()
{
    QVERIFY(openAndFill(m_coloured));
    m_pages->pagePreviewCheck(m_env->path("photo.png"));
    // Opening a plain picture empties the strip.
    QCOMPARE(m_pages->pageModel()->length(), 0);
    int rowsAtFirstPage = -1;
    connect(m_pages.data(), &CDocumentPages::firstPageReady, this,
            [&] { rowsAtFirstPage = m_pages->pageModel()->length(); });
    QVERIFY(openAndFill(m_coloured));
    // Only page 0 was rendered again; the strip came back whole with it.
    QCOMPARE(rowsAtFirstPage, 6);
    QCOMPARE(m_pages->pageModel()->length(), 6);
    QVERIFY(near(colourAt(rowThumbnail(m_pages->pageModel(), 5), 0.25, 0.5), PagesFixture::pageColour(5, 6), 12));
}

void TestDocumentPages::otherPictureClosesStripAndRemovesAiCopy()
{
    const QString data = LvTest::testDataDir();
    if (data.isEmpty())
        QSKIP("third-party test documents are not on this machine");
    const QString ai = data + "/pdf/ai/GitHub-Mark.ai";
    const QString copy = m_env->appDataPath() + "tmp/GitHub-Mark.pdf";
    QVERIFY(openAndFill(ai));
    QCOMPARE(m_pages->currentDocument(), ai);
    // An AI document is rendered from a .pdf copy under the app data tmp folder, named after it.
    QCOMPARE(m_pages->renderPath(), copy);
    QVERIFY(QFile::exists(copy));
    QCOMPARE(m_pages->pageModel()->length(), 1);
    // 531 x 552 points at 300 dpi.
    QCOMPARE(m_pages->currentPageImage().size(), QSize(2212, 2300));

    QSignalSpy closed(m_pages.data(), &CDocumentPages::stripClosed);
    m_pages->pagePreviewCheck(m_env->path("photo.jpg"));
    QCOMPARE(closed.count(), 1);
    // The copy goes when the strip closes, and the original AI file stays.
    QVERIFY(!QFile::exists(copy));
    QCOMPARE(m_pages->pageModel()->length(), 0);
    QVERIFY(m_pages->currentDocument().isEmpty());
    QVERIFY(m_pages->currentPageImage().isNull());
    QVERIFY(QFile::exists(ai));
}

void TestDocumentPages::aiCopyRemovedAtExit()
{
    const QString data = LvTest::testDataDir();
    if (data.isEmpty())
        QSKIP("third-party test documents are not on this machine");
    QVERIFY(openAndFill(data + "/pdf/ai/BlazRobar_Thinking_Head_Icon_Set.ai"));
    const QString copy = m_env->appDataPath() + "tmp/BlazRobar_Thinking_Head_Icon_Set.pdf";
    QVERIFY(QFile::exists(copy));
    // Destroying CDocumentPages removes the copy; cleanup's later reset then acts on an empty
    // pointer.
    m_pages.reset();
    QVERIFY(!QFile::exists(copy));
}

void TestDocumentPages::staleResultsDropped()
{
    const QString first = m_env->path("first.pdf");
    QVERIFY(PagesFixture::makeColouredPages(first, 12));
    QSignalSpy firstPages(m_pages.data(), &CDocumentPages::firstPageReady);
    // The twelve-page document is opened without waiting, so its results are still pending when
    // the second open starts.
    m_pages->pagePreviewCheck(first);
    QVERIFY(openAndFill(m_coloured));
    // Gives late results from the first document time to arrive, so they would show if they were
    // not dropped.
    QTest::qWait(300);
    QCOMPARE(firstPages.count(), 1);
    QCOMPARE(firstPages.first().first().toString(), m_coloured);
    CObjectListModel *model = m_pages->pageModel();
    QCOMPARE(model->length(), 6);
    for (int row = 0; row < model->length(); ++row)
        QCOMPARE(model->get(row, "img_source").toString(), m_coloured);
}

void TestDocumentPages::unreadableDocuments_data()
{
    QTest::addColumn<QString>("relative");
    // The written garbage file is used when relative is empty; the other rows replace it with a
    // third-party document.
    QTest::newRow("not a PDF") << QString();
    QTest::newRow("password") << QStringLiteral("pdf/pypdf/crazyones-encrypted-256.pdf");
    QTest::newRow("looping trailer") << QStringLiteral("pdf/pillow/trailer_loop.pdf");
}

void TestDocumentPages::unreadableDocuments()
{
    QFETCH(QString, relative);
    QString document = m_env->path("garbage.pdf");
    QVERIFY(LvTest::writeFile(document, "%PDF-1.4\nthis is no document\n"));
    if (!relative.isEmpty()) {
        if (LvTest::testDataDir().isEmpty())
            QSKIP("third-party test documents are not on this machine");
        document = LvTest::testDataDir() + "/" + relative;
    }
    QSignalSpy firstPages(m_pages.data(), &CDocumentPages::firstPageReady);
    QSignalSpy completed(m_pages.data(), &CDocumentPages::stripCompleted);
    m_pages->pagePreviewCheck(document);
    QVERIFY(completed.wait(kWait));
    // firstPageReady fires once even when nothing can be rendered.
    QCOMPARE(firstPages.count(), 1);
    // Either nothing is shown and stripCompleted reports 0 with an empty model, or the repaired
    // pages all appear as rows.
    if (m_pages->currentPageImage().isNull()) {
        QCOMPARE(completed.first().first().toInt(), 0);
        QCOMPARE(m_pages->pageModel()->length(), 0);
    } else {
        // A damaged file the renderer repairs still lists what it rendered.
        QCOMPARE(m_pages->pageModel()->length(), m_pages->pageCount());
    }
}

void TestDocumentPages::thumbnailResolution_data()
{
    QTest::addColumn<double>("inches");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("dpi");
    // The expected values fit 2 × height / inches rounded up and capped at 300. Letter gives 2 ×
    // 130 / 11 = 23.6, so 24; the banner gives 1.3, so 2. A tiny page or an unknown size of 0
    // gives 300.
    QTest::newRow("letter") << 11.0 << 130 << 24;
    QTest::newRow("a4 at twice the density") << 11.69 << 260 << 45;
    QTest::newRow("a tiny page needs the most") << 0.05 << 130 << 300;
    QTest::newRow("a banner needs the least") << 200.0 << 130 << 2;
    QTest::newRow("unknown size") << 0.0 << 130 << 300;
}

void TestDocumentPages::thumbnailResolution()
{
    QFETCH(double, inches);
    QFETCH(int, height);
    QFETCH(int, dpi);
    QCOMPARE(CDocumentRenderer::thumbnailDpi(inches, height), dpi);
}

void TestDocumentPages::downloadVerifyOpen_data()
{
    QTest::addColumn<bool>("signedByTrustedKey");
    QTest::addColumn<bool>("staleMarker");
    QTest::addColumn<bool>("opens");
    QTest::newRow("signed") << true << false << true;
    QTest::newRow("marker left without its library") << true << true << true;
    QTest::newRow("signed by another key") << false << false << false;
}

// The first use: the message, the download from the content server, the
// check, then the document that asked for it opens.
void TestDocumentPages::downloadVerifyOpen()
{
    QFETCH(bool, signedByTrustedKey);
    QFETCH(bool, staleMarker);
    QFETCH(bool, opens);
    const QString folder = m_env->appDataPath() + "plugin/pdf_64";
    // The library built with the tree, served as the download.
    const QByteArray library = LvTest::readFile(QStringLiteral(LV_PDF2PNG_FILE));
    QVERIFY(QDir(folder).removeRecursively());
    // A marker without its library must still count as absent, which the check below the server
    // setup confirms.
    if (staleMarker)
        QVERIFY(LvTest::writeFile(folder + "/pdf2png.so.ok", "pdf plugin download finished."));
    LvHttpServer server;
    QVERIFY(server.isListening());
    // A freshly made key whose signature the trusted test key must not accept.
    const LvSigningKey otherKey;
    server.serve("/package/dll/pdf2png.so", library);
    server.serve("/package/dll/pdf2png.so.sig",
                 signedByTrustedKey ? PdfTestFiles::testKey().sign(library) : otherKey.sign(library));
    FileDownloadController controller;
    CPdfPluginDownload download(&controller, m_env->appDataPath() + "plugin", server.baseUrl());
    m_pages->setPluginDownload(&download);
    QVERIFY(!m_pages->isPdfPluginPresent(m_env->appDataPath() + "plugin"));

    QSignalSpy message(m_pages.data(), &CDocumentPages::pluginDownloadStarting);
    QSignalSpy ready(m_pages.data(), &CDocumentPages::pluginReady);
    QSignalSpy checked(&download, &CPdfPluginDownload::notifyPdfPluginReady);
    m_pages->downloadPdfPlugin(m_coloured);
    // The message signal fires during downloadPdfPlugin itself, before any waiting.
    QCOMPARE(message.count(), 1);
    QVERIFY(checked.wait(kWait));
    QCOMPARE(checked.first().first().toBool(), opens);
    QCOMPARE(m_pages->isPdfPluginPresent(m_env->appDataPath() + "plugin"), opens);
    // pluginReady fires only after a successful check and carries the document that asked for the
    // plug-in.
    QCOMPARE(ready.count(), opens ? 1 : 0);
    if (!opens) {
        // A rejected download leaves no library behind.
        QVERIFY(!QFile::exists(folder + "/pdf2png.so"));
        return;
    }
    QCOMPARE(ready.first().first().toString(), m_coloured);
    QVERIFY(openAndFill(m_coloured));
    QCOMPARE(m_pages->pageModel()->length(), 6);
    // Detaches the local downloader before it is destroyed at the end of the function.
    m_pages->setPluginDownload(nullptr);
}

// A real four-page document made PostScript by pdf2ps: no page plug-in needed,
// every page in the strip, each page its own.
void TestDocumentPages::postScriptDocumentHasItsPages()
{
    const QString data = LvTest::testDataDir();
    if (data.isEmpty() || QStandardPaths::findExecutable("pdf2ps").isEmpty())
        QSKIP("the third-party documents or pdf2ps (ghostscript) are missing");
    const QString document = m_env->path("outline.ps");
    QCOMPARE(QProcess::execute("pdf2ps", {data + "/pdf/pypdf/pdflatex-outline.pdf", document}), 0);
    // Without the PDF library, the pages can come only through the EPS plug-in.
    QVERIFY(QFile::remove(m_env->appDataPath() + "plugin/pdf_64/pdf2png.so"));
    QSignalSpy first(m_pages.data(), &CDocumentPages::firstPageReady);
    QVERIFY(openAndFill(document));
    QCOMPARE(first.count(), 1);
    QCOMPARE(m_pages->currentDocument(), document);
    // 596 x 842 points at 300 dpi.
    QCOMPARE(m_pages->currentPageImage().size(), QSize(2484, 3509));
    QCOMPARE(m_pages->pageCount(), 4);
    CObjectListModel *model = m_pages->pageModel();
    QCOMPARE(model->length(), 4);
    QList<QImage> thumbnails;
    for (int row = 0; row < 4; ++row) {
        QCOMPARE(model->get(row, "img_number").toInt(), row);
        thumbnails << rowThumbnail(model, row);
        QCOMPARE(thumbnails.last().height(), kThumbHeight);
        // Every thumbnail must differ from all earlier ones, so no page is repeated.
        for (int other = 0; other < row; ++other)
            QVERIFY2(thumbnails.at(other) != thumbnails.last(), qPrintable(QString("%1 and %2").arg(other).arg(row)));
    }
    const QImage page = m_pages->documentPageImage(2);
    QCOMPARE(page.size(), QSize(2484, 3509));
    QCOMPARE(m_pages->currentPageIndex(), 2);
    QCOMPARE(selectedPages(model), QList<int>{2});
    // The document has four pages, so index 4 is out of range and gives a null image.
    QVERIFY(m_pages->documentPageImage(4).isNull());
}

QTEST_MAIN(TestDocumentPages)
#include "test_documentpages.moc"
