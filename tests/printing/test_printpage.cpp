#include <QPainter>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSignalSpy>
#include <QtTest>

#include "loading/cpdfplugin.h"
#include "lvcupsscheduler.h"
#include "lvpdfpages.h"
#include "lvtestfixture.h"
#include "mainwindow/cksdialoghost.h"
#include "mainwindow/cksmainwindow.h"
#include "pdftestfiles.h"
#include "shell/cksappsetting.h"
#include "shell/kslog.h"
#include "viewer/cdocumentpages.h"

// The print page in the main window, offscreen, against a private CUPS
// scheduler: it lists the queue, shows the preview where the layout puts the
// picture, and its Print button sends the job and closes the page. A document
// previews and prints the page on screen.
class TestPrintPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void printerListFromMainWindow();
    void pagePreviewsByTheLayout();
    void printButtonPrintsAndCloses();
    void documentPrintsThePageShown();

private:
    QQuickItem *openPage();

    QScopedPointer<LvCupsScheduler> m_cups;
    QScopedPointer<LvTestEnvironment> m_env;
    QTemporaryDir m_dir;
    CKSMainWindow *m_window = nullptr;
    QString m_picture;
};

void TestPrintPage::initTestCase()
{
    if (!LvCupsScheduler::isAvailable())
        QSKIP("cupsd and lpadmin are not installed (scripts/deps.sh test installs cups-daemon and cups-client)");
    QVERIFY2(LvPdf::toolsAvailable(), "poppler-utils are installed by scripts/deps.sh test");
    // The program's own writers, as main() adds them: the preview is a PNG.
    QCoreApplication::addLibraryPath(LvTest::programDir() + "/plugins");
    m_cups.reset(new LvCupsScheduler);
    QVERIFY(m_cups->start());
    // Red left, blue right.
    QImage picture(2000, 1000, QImage::Format_RGB32);
    picture.fill(QColor(220, 30, 30));
    QPainter(&picture).fillRect(1000, 0, 1000, 1000, QColor(30, 30, 220));
    m_picture = m_dir.filePath("wide.png");
    QVERIFY(picture.save(m_picture));
}

void TestPrintPage::init()
{
    Q_INIT_RESOURCE(qml);
    m_env.reset(new LvTestEnvironment);
    CKSAppSetting::createInstance(LvTest::programDir());
    m_window = new CKSMainWindow;
    m_window->resize(1600, 1000);
    m_window->show();
    m_window->doBrowseImage(m_picture, 1);
}

void TestPrintPage::cleanup()
{
    delete m_window;
    m_window = nullptr;
    KSLog::close();
    m_env.reset();
}

void TestPrintPage::cleanupTestCase()
{
    m_cups.reset();
}

QQuickItem *TestPrintPage::openPage()
{
    QSignalSpy saved(m_window, &CKSMainWindow::notifyPrintImgSaved);
    m_window->doMenuprintFile();
    QQuickWidget *view = m_window->dialogHost()->view("KsPrint.qml");
    if (!view || !view->errors().isEmpty()) {
        qWarning() << "print page did not load:" << (view ? view->errors() : QList<QQmlError>());
        return nullptr;
    }
    if (!saved.wait(5000))
        return nullptr;
    const QString preview = saved.first().at(0).toString();
    if (!preview.startsWith(m_env->appDataPath() + "tmp/print/") || saved.first().at(1).toDouble() != 0.2975)
        return nullptr;
    return view->rootObject();
}

void TestPrintPage::printerListFromMainWindow()
{
    const QVariantList printers = m_window->getPrinterList(72);
    QCOMPARE(printers.size(), 1);
    QCOMPARE(printers.first().toMap().value("printerName").toString(), QString(LvCupsScheduler::kQueue));
}

void TestPrintPage::pagePreviewsByTheLayout()
{
    QQuickItem *page = openPage();
    QVERIFY(page);
    auto *paper = page->findChild<QQuickItem *>("previewPaper");
    auto *target = page->findChild<QQuickItem *>("previewTarget");
    auto *picture = page->findChild<QQuickItem *>("previewPicture");
    QVERIFY(paper && target && picture);
    QCOMPARE(page->property("printers").toList().size(), 1);
    QTRY_VERIFY(target->isVisible());
    // Derived from the 595 x 297 preview and its scale: right within a preview pixel.
    const QSize derived = page->property("pictureSize").toSize();
    QCOMPARE(derived.width(), 2000);
    QVERIFY(qAbs(derived.height() - 1000) <= 1 / 0.2975);
    const double factor = paper->width() / 595.0;
    QVERIFY(qAbs(paper->height() - 842 * factor) < 0.5);

    // True size and centre, as the page starts: the picture's middle fills the page.
    QCOMPARE(page->property("positionMode").toString(), QString("trueSize"));
    QVERIFY(qAbs(target->y()) < 0.5 && qAbs(target->height() - 842 * factor) < 0.5);
    QVERIFY(qAbs(picture->x() + 702 * factor) < 0.5 && qAbs(picture->width() - 2000 * factor) < 0.5);

    // Fit, centred: 595 x 297 at y = 272, all of the picture (a point off
    // for the derived height).
    page->setProperty("positionMode", "autoFit");
    QVERIFY(qAbs(target->y() - 272 * factor) < 1.5 * factor);
    QVERIFY(qAbs(target->height() - 297 * factor) < 1.5 * factor);
    QVERIFY(qAbs(target->width() - paper->width()) < 0.5);
    QVERIFY(qAbs(picture->x()) < 0.5 && qAbs(picture->width() - target->width()) < 0.5);

    // Landscape, fit, right bottom: 842 x 421 on the page's bottom (a point
    // less for the derived height).
    page->setProperty("pageLayout", "x");
    page->setProperty("alignIndex", 8);
    QVERIFY(qAbs(paper->width() - paper->height() * 842 / 595) < 1);
    const double landscape = paper->width() / 842.0;
    QVERIFY(qAbs(target->y() + target->height() - paper->height()) < 0.5);
    QVERIFY(qAbs(target->height() - 421 * landscape) < 1.5 * landscape);
    QVERIFY(qAbs(target->width() - paper->width()) < 0.5);
}

void TestPrintPage::printButtonPrintsAndCloses()
{
    QQuickItem *page = openPage();
    QVERIFY(page);
    const QString preview = page->property("previewPath").toString();
    QVERIFY(QFileInfo::exists(preview));
    page->setProperty("positionMode", "autoFit");
    auto *print = page->findChild<QQuickItem *>("printButton");
    QVERIFY(print && print->isEnabled());
    const int before = m_cups->finishedJobs();
    QVERIFY(QMetaObject::invokeMethod(print, "clicked"));
    const QString pdf = m_cups->waitForJob(before + 1);
    QVERIFY(!pdf.isEmpty());
    const QImage printed = LvPdf::renderPage(pdf, 1, 72);
    const QRect ink = LvPdf::inkBox(printed);
    QVERIFY2(
        qAbs(ink.top() - 272) <= 1 && qAbs(ink.bottom() - 568) <= 1 && ink.left() == 0 && ink.width() == 595,
        qPrintable(QString("picture at %1,%2 %3x%4").arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())));
    QVERIFY(qRed(printed.pixel(100, 420)) > 180 && qBlue(printed.pixel(500, 420)) > 180);
    QTRY_VERIFY(!m_window->dialogHost()->isOpen("KsPrint.qml"));
    QVERIFY(!QFileInfo::exists(preview));
}

// Page 3 of a five-page document, picked in the strip as a user would: the
// preview and the job hold that page, where the layout puts the page shown.
void TestPrintPage::documentPrintsThePageShown()
{
    QVERIFY(PdfTestFiles::installPlugin(m_env->appDataPath()));
    CPdfPlugin::setWorkers(LvTest::programDir() + "/lumivue");
    QVERIFY(LvTest::writeFile(m_env->appDataPath() + "plugin/pdf_64/pdf2png.so.ok", "pdf plugin download finished."));
    const QList<QColor> colours{QColor(230, 20, 20), QColor(20, 180, 20), QColor(20, 20, 230), QColor(240, 150, 0),
                                QColor(200, 0, 200)};
    QList<PdfTestFiles::Page> pages;
    for (const QColor &colour : colours)
        pages.append({QSizeF(4, 6), colour});
    const QString document = m_dir.filePath("five pages.pdf");
    QVERIFY(PdfTestFiles::writePdf(document, pages));

    CDocumentPages *documentPages = m_window->documentPages();
    QSignalSpy completed(documentPages, &CDocumentPages::stripCompleted);
    m_window->doBrowseImage(document, 1);
    QVERIFY(completed.wait(30000));
    QCOMPARE(documentPages->pageCount(), 5);
    m_window->browseMultiImgIndex(3);
    QCOMPARE(documentPages->currentPageIndex(), 3);
    const QImage shown = documentPages->currentPageImage();
    // 4 x 6 inches at 300 dpi, its left half coloured.
    QCOMPARE(shown.size(), QSize(1200, 1800));
    QVERIFY(PdfTestFiles::near(PdfTestFiles::colourAt(shown, 0.25, 0.5), colours[3], 12));

    const QImage preview(m_window->saveFileForPrint(595, 842));
    QCOMPARE(preview.size(), QSize(561, 842));
    QVERIFY(PdfTestFiles::near(PdfTestFiles::colourAt(preview, 0.25, 0.5), colours[3], 12));

    const int before = m_cups->finishedJobs();
    const QVariantMap params{{"printerName", LvCupsScheduler::kQueue}, {"positionMode", "autoFit"}, {"printDpi", 72}};
    QVERIFY(m_window->doPrint(params, false));
    const QString pdf = m_cups->waitForJob(before + 1);
    QVERIFY(!pdf.isEmpty());
    const QImage printed = LvPdf::renderPage(pdf, 1, 72);
    // Fitted to A4's height: 561 x 842 at x = 17, of which the left half is coloured.
    const QRect target(17, 0, 561, 842);
    const QRect ink = LvPdf::inkBox(printed);
    QVERIFY2(qAbs(ink.left() - target.left()) <= 1 && ink.top() == 0 && ink.height() == 842
                 && qAbs(ink.width() - target.width() / 2) <= 2,
             qPrintable(QString("page at %1,%2 %3x%4").arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())));
    QCOMPARE(LvPdf::misplacedSamples(printed, shown, target, shown.rect()), 0);
    QVERIFY(PdfTestFiles::near(printed.pixelColor(ink.center()), colours[3], 12));
}

QTEST_MAIN(TestPrintPage)
#include "test_printpage.moc"
