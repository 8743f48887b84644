/*
 * Checks printing through a private CUPS scheduler started once in initTestCase: CPrinterList must
 * report its single queue, and CPrintJob must send jobs whose PDFs, rendered back at 72 dpi
 * through LvPdf, show the picture where CPrintLayout places it. printJob numbers each job it sends
 * with m_jobs, so the tests share that count and a job printed any other way would shift every
 * later job number. Tests that expect no job compare finishedJobs before and after instead. Most
 * jobs print the 2000 x 1000 quadrants picture saved by initTestCase.
 */
#include <QApplication>
#include <QPainter>
#include <QPrinter>
#include <QTimer>
#include <QtTest>
#include <qimagemill.h>

#include "cprinterlist.h"
#include "cprintjob.h"
#include "cprintlayout.h"
#include "cprintparams.h"
#include "cprintsource.h"
#include "lvcupsscheduler.h"
#include "lvpdfpages.h"

// Printing through a real print system: a private CUPS scheduler with one
// queue that keeps each job's PDF. The PDFs are read back with poppler's
// tools and the picture must sit where the layout puts it.
class TestPrintJob : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void printerListNamesTheQueue();
    void jobPlacesThePicture_data();
    void jobPlacesThePicture();
    void printerMakesTheCopies();
    void pdfOutputDrawsEveryCopy();
    void bigPicturePrints();
    void cancelledDialogPrintsNothing();
    void otherDocumentsPrintNothing();
    void unreadablePicturePrintsEmptyPage();

private:
    // Prints params and returns the job's PDF.
    QString printJob(const QVariantMap &params, const CPrintSource &source);

    QScopedPointer<LvCupsScheduler> m_cups;
    QTemporaryDir m_dir;
    QImage m_quadrants;
    // Jobs sent through printJob so far; pdfOutputDrawsEveryCopy checks it against the scheduler's
    // finished jobs.
    int m_jobs = 0;
};

// Four coloured quarters with a black corner mark: any part of it, cut or
// stretched, shows where it came from.
static QImage quadrants(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    // Halves round down; the right and bottom quarters take the remainder, so odd sizes leave no
    // unpainted pixels.
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    painter.fillRect(0, 0, w, h, QColor(220, 30, 30));
    painter.fillRect(w, 0, size.width() - w, h, QColor(30, 180, 30));
    painter.fillRect(0, h, w, size.height() - h, QColor(30, 30, 220));
    painter.fillRect(w, h, size.width() - w, size.height() - h, QColor(230, 200, 20));
    // The mark is a quarter of a quarter in the bottom-right corner: for 2000 x 1000 it is 250 x
    // 125 at (1750, 875).
    painter.fillRect(size.width() - w / 4, size.height() - h / 4, w / 4, h / 4, Qt::black);
    return image;
}

void TestPrintJob::initTestCase()
{
    if (!LvCupsScheduler::isAvailable())
        QSKIP("cupsd and lpadmin are not installed (scripts/deps.sh test installs cups-daemon and cups-client)");
    QVERIFY2(LvPdf::toolsAvailable(), "poppler-utils are installed by scripts/deps.sh test");
    m_cups.reset(new LvCupsScheduler);
    QVERIFY(m_cups->start());
    // Twice as wide as tall, so fitting it to a portrait page leaves room above and below.
    m_quadrants = quadrants(QSize(2000, 1000));
    QVERIFY(m_quadrants.save(m_dir.filePath("quadrants.png")));
}

void TestPrintJob::cleanupTestCase()
{
    m_cups.reset();
}

QString TestPrintJob::printJob(const QVariantMap &params, const CPrintSource &source)
{
    // A failed print returns empty without taking a job number; false opens no dialog, while true
    // opens one, as cancelledDialogPrintsNothing shows.
    if (!CPrintJob::print(CPrintParams::fromMap(params), source, false, nullptr))
        return QString();
    return m_cups->waitForJob(++m_jobs);
}

void TestPrintJob::printerListNamesTheQueue()
{
    const QVariantList printers = CPrinterList::printers(72);
    QCOMPARE(printers.size(), 1);
    const QVariantMap queue = printers.first().toMap();
    QCOMPARE(queue.value("printerName").toString(), QString(LvCupsScheduler::kQueue));
    QVERIFY(queue.value("isDefault").toBool());
    const QVariantList sizes = queue.value("supportedPageSizes").toList();
    QCOMPARE(sizes.size(), 3);
    // A4 first although the queue lists Letter first.
    QCOMPARE(sizes.at(0).toMap().value("id").toInt(), 0);
    // Sizes come in dots at the asked dpi: A4 is 595 x 842 points at 72.
    QCOMPARE(sizes.at(0).toMap().value("size").toSize(), QSize(595, 842));
    QCOMPARE(sizes.at(1).toMap().value("key").toString(), QString("Letter"));
    QCOMPARE(sizes.at(1).toMap().value("size").toSize(), QSize(612, 792));
    // At 300 dpi A4 becomes 595 / 72 * 300 = 2479.2 and 842 / 72 * 300 = 3508.3, truncated to 2479
    // x 3508.
    QCOMPARE(CPrinterList::printers(300)
                 .first()
                 .toMap()
                 .value("supportedPageSizes")
                 .toList()
                 .at(0)
                 .toMap()
                 .value("size")
                 .toSize(),
             QSize(2479, 3508));
}

void TestPrintJob::jobPlacesThePicture_data()
{
    QTest::addColumn<QVariantMap>("params");
    QTest::addColumn<QRect>("target");
    QTest::addColumn<QRect>("source");
    QTest::addColumn<QSize>("pageSize");
    const QVariantMap a4{{"printDpi", 72}, {"sizeId", 0}, {"pageLayout", "y"}};
    // Keys in more replace the A4 defaults, so a row can change the size or the orientation.
    const auto with = [&a4](const QVariantMap &more) {
        QVariantMap params = a4;
        for (auto it = more.begin(); it != more.end(); ++it)
            params.insert(it.key(), it.value());
        return params;
    };
    // 2000 x 1000 at width 595 is 297.5 tall, kept as 297; centred, (842 - 297) / 2 = 272.5 gives
    // y 272.
    QTest::newRow("autoFit, centre") << with({{"positionMode", "autoFit"}, {"alignIndex", 4}})
                                     << QRect(0, 272, 595, 297) << QRect(0, 0, 2000, 1000) << QSize(595, 842);
    // The picture is larger than the page, so the target is the whole page and the source is its
    // bottom-right part: 2000 - 595 = 1405 and 1000 - 842 = 158.
    QTest::newRow("trueSize, right bottom") << with({{"positionMode", "trueSize"}, {"alignIndex", 8}})
                                            << QRect(0, 0, 595, 842) << QRect(1405, 158, 595, 842) << QSize(595, 842);
    QTest::newRow("fillPage") << with({{"positionMode", "fillPage"}}) << QRect(0, 0, 595, 842)
                              << QRect(0, 0, 2000, 1000) << QSize(595, 842);
    QTest::newRow("freeScale 0.1, centre bottom")
        << with({{"positionMode", "freeScale"}, {"freeScale", 0.1}, {"alignIndex", 7}}) << QRect(197, 742, 200, 100)
        << QRect(0, 0, 2000, 1000) << QSize(595, 842);
    QTest::newRow("landscape A5, heightFit, right top")
        << with({{"positionMode", "heightFit"}, {"alignIndex", 2}, {"sizeId", 9}, {"pageLayout", "x"}})
        << QRect(0, 0, 595, 420) << QRect(584, 0, 1416, 1000) << QSize(595, 420);
}

void TestPrintJob::jobPlacesThePicture()
{
    QFETCH(QVariantMap, params);
    QFETCH(QRect, target);
    QFETCH(QRect, source);
    QFETCH(QSize, pageSize);
    const QString pdf = printJob(params, CPrintSource::fromFile(m_dir.filePath("quadrants.png")));
    QVERIFY(!pdf.isEmpty());
    QCOMPARE(LvPdf::pageCount(pdf), 1);
    const QImage page = LvPdf::renderPage(pdf, 1, 72);
    QCOMPARE(page.size(), pageSize);
    const QRect ink = LvPdf::inkBox(page);
    // Each edge may be off by one pixel from rounding when the PDF is rendered.
    QVERIFY2(
        qAbs(ink.left() - target.left()) <= 1 && qAbs(ink.top() - target.top()) <= 1
            && qAbs(ink.right() - target.right()) <= 1 && qAbs(ink.bottom() - target.bottom()) <= 1,
        qPrintable(QString("picture at %1,%2 %3x%4").arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())));
    // Free scale draws its scaled copy: the layout's source is in that copy.
    const bool scaled = params.value("positionMode") == "freeScale";
    // Free scale scales the picture before placing it, so the rendered page is compared against
    // the 200 x 100 copy.
    const QImage drawn = scaled ? m_quadrants.scaled(200, 100) : m_quadrants;
    QCOMPARE(LvPdf::misplacedSamples(page, drawn, target, scaled ? QRect(0, 0, 200, 100) : source), 0);
    // The PDF holds just the part of the picture the layout keeps.
    QCOMPARE(LvPdf::embeddedPictures(pdf), QList<QSize>{scaled ? QSize(200, 100) : source.size()});
}

void TestPrintJob::printerMakesTheCopies()
{
    // The copy count goes to the queue as a job option, so the PDF itself keeps a single page.
    const QString pdf = printJob({{"printDpi", 72}, {"printNumber", 4}, {"positionMode", "autoFit"}},
                                 CPrintSource::fromFile(m_dir.filePath("quadrants.png")));
    QVERIFY(!pdf.isEmpty());
    QCOMPARE(LvPdf::pageCount(pdf), 1);
    QCOMPARE(m_cups->jobCopies(m_jobs), 4);
}

void TestPrintJob::pdfOutputDrawsEveryCopy()
{
    // A PDF file makes no copies itself: every copy is a page of its own.
    QPrinter printer(QPrinter::HighResolution);
    CPrintParams params = CPrintParams::fromMap({{"printDpi", 72}, {"printNumber", 4}, {"positionMode", "autoFit"}});
    CPrintJob::setUp(printer, params);
    const QString pdf = m_dir.filePath("copies.pdf");
    printer.setOutputFileName(pdf);
    // A PDF file output cannot make copies, so draw must repeat the page four times.
    QVERIFY(!printer.supportsMultipleCopies());
    QVERIFY(CPrintJob::draw(printer, QImageMill(m_quadrants), params));
    QCOMPARE(LvPdf::pageCount(pdf), 4);
    for (int page = 1; page <= 4; ++page)
        QCOMPARE(LvPdf::misplacedSamples(LvPdf::renderPage(pdf, page, 72), m_quadrants, QRect(0, 272, 595, 297),
                                         m_quadrants.rect()),
                 0);
    // Drawing to a file reaches no queue: the finished jobs stay equal to those sent through
    // printJob.
    QCOMPARE(m_cups->finishedJobs(), m_jobs);
}

void TestPrintJob::bigPicturePrints()
{
    // Past the library's largest ordinary picture: its rows live in blocks
    // that QPainter cannot read (a gigabyte). Black, with a white band
    // across the middle eighth.
    const int side = 32768;
    QImageMill big;
    QVERIFY(QImageMill::create(big, side, side, QImage::Format_Grayscale8));
    QVERIFY(big.isBigImage());
    for (int y = 0; y < side; ++y)
        memset(big.scanLineEx(y), y >= side / 2 && y < side / 2 + side / 8 ? 0xFF : 0, size_t(side));
    const QString pdf = printJob({{"printDpi", 72}, {"positionMode", "autoFit"}}, CPrintSource::fromPicture(big));
    QVERIFY(!pdf.isEmpty());
    const QImage page = LvPdf::renderPage(pdf, 1, 72);
    // 595 x 595 centred: rows 123 to 717; the band is rows 297 to 371 of it.
    QCOMPARE(qGray(page.pixel(297, 123 + 150)), 0);
    // Row 297 + 37 falls in the middle of the white band, which is about 74 page rows tall.
    QCOMPARE(qGray(page.pixel(297, 123 + 297 + 37)), 255);
    QCOMPARE(qGray(page.pixel(297, 123 + 500)), 0);
    // Three rows above and below the picture the page is still blank.
    QCOMPARE(qGray(page.pixel(297, 123 - 3)), 255);
    QCOMPARE(qGray(page.pixel(297, 717 + 3)), 255);
    const QRect dark = LvPdf::inkBox(page);
    // The white band lies between dark rows, so the ink box still spans the whole 595 x 595
    // picture.
    QVERIFY2(
        qAbs(dark.top() - 123) <= 1 && qAbs(dark.bottom() - 717) <= 1 && dark.left() == 0 && dark.right() == 594,
        qPrintable(QString("picture at %1,%2 %3x%4").arg(dark.x()).arg(dark.y()).arg(dark.width()).arg(dark.height())));
}

void TestPrintJob::cancelledDialogPrintsNothing()
{
    bool rejected = false;
    QTimer closer;
    // print with a dialog blocks until the dialog closes, so a timer polls every 50 ms and rejects
    // the first modal widget it finds.
    connect(&closer, &QTimer::timeout, this, [&] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            rejected = QMetaObject::invokeMethod(dialog, "reject");
            closer.stop();
        }
    });
    closer.start(50);
    const int before = m_cups->finishedJobs();
    QVERIFY(!CPrintJob::print(CPrintParams::fromMap({{"printDpi", 72}}),
                              CPrintSource::fromFile(m_dir.filePath("quadrants.png")), true, nullptr));
    // Makes sure a dialog really appeared and was rejected, rather than print failing for some
    // other reason.
    QVERIFY(rejected);
    // Gives a stray job time to reach the scheduler before the count is compared.
    QTest::qWait(500);
    QCOMPARE(m_cups->finishedJobs(), before);
}

void TestPrintJob::otherDocumentsPrintNothing()
{
    const int before = m_cups->finishedJobs();
    // This document type reports success but sends no job to the queue.
    QVERIFY(CPrintJob::print(CPrintParams::fromMap({{"docType", "puzzleImg"}}),
                             CPrintSource::fromFile(m_dir.filePath("quadrants.png")), false, nullptr));
    QTest::qWait(500);
    QCOMPARE(m_cups->finishedJobs(), before);
}

void TestPrintJob::unreadablePicturePrintsEmptyPage()
{
    // A file that cannot be read still prints one blank page with no embedded picture.
    const QString pdf = printJob({{"printDpi", 72}}, CPrintSource::fromFile(m_dir.filePath("missing.png")));
    QVERIFY(!pdf.isEmpty());
    QCOMPARE(LvPdf::pageCount(pdf), 1);
    QVERIFY(LvPdf::inkBox(LvPdf::renderPage(pdf, 1, 72)).isNull());
    QVERIFY(LvPdf::embeddedPictures(pdf).isEmpty());
}

QTEST_MAIN(TestPrintJob)
#include "test_printjob.moc"
