#include <QPainter>
#include <QProcess>
#include <QtTest>

#include "lvcupsscheduler.h"
#include "lvpdfpages.h"
#include "lvprogramrun.h"

// The real program on a virtual display with a private print system: the
// browse control's Print button opens the print page, Return on the page
// prints, and the job's PDF shows the picture where the page's settings put it.
class TestPrintEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void printButtonOpensPageAndPrints();

private:
    LvProgramRun m_run;
    QScopedPointer<LvCupsScheduler> m_cups;
    QTemporaryDir m_dir;
};

void TestPrintEndToEnd::initTestCase()
{
    if (!LvProgramRun::missingTools().isEmpty())
        QSKIP(qPrintable(LvProgramRun::missingTools()));
    if (!LvCupsScheduler::isAvailable())
        QSKIP("cupsd and lpadmin are not installed (scripts/deps.sh test installs cups-daemon and cups-client)");
    QVERIFY2(LvPdf::toolsAvailable(), "poppler-utils are installed by scripts/deps.sh test");
    m_cups.reset(new LvCupsScheduler);
    QVERIFY(m_cups->start());
    QVERIFY(m_run.startDisplay(false));
}

void TestPrintEndToEnd::cleanupTestCase()
{
    m_run.stop();
    m_cups.reset();
}

void TestPrintEndToEnd::printButtonOpensPageAndPrints()
{
    // Red over blue, 400 x 300: on the page's start (true size, centre, A4 at
    // 72 dpi) it lands at (97, 271).
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(QColor(220, 30, 30));
    QPainter(&picture).fillRect(0, 150, 400, 150, QColor(30, 30, 220));
    const QString file = m_dir.filePath("print-me.png");
    QVERIFY(picture.save(file));

    QProcessEnvironment printing;
    printing.insert("CUPS_SERVER", m_cups->socketPath());
    QVERIFY(m_run.start({file}, QString(), printing));
    QVERIFY(m_run.waitForInit());
    QTest::qWait(2500);
    const QRect window = m_run.mainWindow();
    QVERIFY(window.isValid());

    // The browse control's Print button: the right one of the fourth row of tools.
    QVERIFY(m_run.x().click(m_run.panelTool(window, 3, 1)));
    // The page asks for its preview 100 ms after it opens.
    const QDir previews(m_run.environment()->appDataPath() + "tmp/print");
    QTRY_VERIFY2_WITH_TIMEOUT(previews.entryList({"*.png"}, QDir::Files).size() == 1, "no print page opened", 10000);
    QTest::qWait(800);
    m_run.x().screenshot("e2e-print-page.png");

    // Beside the panel's preview, on the page itself: keys go to the page.
    QVERIFY(m_run.x().click(window.center() - QPoint(window.width() / 5, 0)));
    QVERIFY(m_run.x().xdotool({"key", "Return"}));
    const QString pdf = m_cups->waitForJob(1);
    QVERIFY(!pdf.isEmpty());
    QCOMPARE(m_cups->jobCopies(1), 1);
    const QImage page = LvPdf::renderPage(pdf, 1, 72);
    QCOMPARE(page.size(), QSize(595, 842));
    const QRect ink = LvPdf::inkBox(page);
    QVERIFY2(
        qAbs(ink.left() - 97) <= 1 && qAbs(ink.top() - 271) <= 1 && qAbs(ink.width() - 400) <= 2
            && qAbs(ink.height() - 300) <= 2,
        qPrintable(QString("picture at %1,%2 %3x%4").arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())));
    QCOMPARE(LvPdf::misplacedSamples(page, picture, QRect(97, 271, 400, 300), picture.rect()), 0);
    // Printing closes the page, which deletes its preview.
    QTRY_VERIFY_WITH_TIMEOUT(previews.entryList({"*.png"}, QDir::Files).isEmpty(), 10000);
    m_run.x().screenshot("e2e-print-done.png");
}

QTEST_MAIN(TestPrintEndToEnd)
#include "test_printe2e.moc"
