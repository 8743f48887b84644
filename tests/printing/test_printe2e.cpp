#include <QPainter>
#include <QProcess>
#include <QtTest>

#include "cwindowmessage.h"
#include "lvcupsscheduler.h"
#include "lvpdfpages.h"
#include "lvtestfixture.h"
#include "xserver.h"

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
    QByteArray log() const { return LvTest::readFile(m_env->path("tmp/kstmp/LumiVueLog.txt")); }
    QRect mainWindow() const;
    // The browse control's Print button: the right one of the fourth row of tools.
    QPoint printButton(const QRect &window) const;

    XServer m_x;
    QScopedPointer<LvCupsScheduler> m_cups;
    QScopedPointer<LvTestEnvironment> m_env;
    QScopedPointer<QProcess> m_program;
    QTemporaryDir m_dir;
};

void TestPrintEndToEnd::initTestCase()
{
    if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
        QSKIP("Xvfb and xdotool are installed by scripts/deps.sh test");
    if (!LvCupsScheduler::isAvailable())
        QSKIP("cupsd and lpadmin are not installed (scripts/deps.sh test installs cups-daemon and cups-client)");
    QVERIFY2(LvPdf::toolsAvailable(), "poppler-utils are installed by scripts/deps.sh test");
    m_cups.reset(new LvCupsScheduler);
    QVERIFY(m_cups->start());
    QVERIFY(m_x.start(QSize(1600, 1000)));
}

void TestPrintEndToEnd::cleanupTestCase()
{
    if (m_program && m_program->state() != QProcess::NotRunning) {
        m_program->kill();
        m_program->waitForFinished();
    }
    // A helper that missed the start-up reports waits for the next start.
    for (int i = 0; i < 20 && CWindowMessage::post("kestrune_kill_msg", 2000, 0) > 0; ++i)
        QTest::qWait(100);
    m_cups.reset();
}

QRect TestPrintEndToEnd::mainWindow() const
{
    QRect largest;
    for (const QRect &window : m_x.windowsOf(m_program->processId())) {
        if (qint64(window.width()) * window.height() > qint64(largest.width()) * largest.height())
            largest = window;
    }
    return largest;
}

QPoint TestPrintEndToEnd::printButton(const QRect &window) const
{
    const double r = m_x.size().width() / 1920.0;
    const int panelWidth = int(360 * r);
    const double panelLeft = window.right() + 1 - panelWidth;
    const double panelTop = window.top() + int(45 * m_x.size().height() / 1080.0);
    const double toolWidth = (panelWidth - 12 * r - 4 * r) / 2;
    const double x = panelLeft + 6 * r + toolWidth + 4 * r + toolWidth / 2;
    const double y = panelTop + 6 * r + 40 * r + 4 * r + 3 * (40 * r + 4 * r) + 20 * r;
    return QPoint(qRound(x), qRound(y));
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

    m_env.reset(new LvTestEnvironment);
    QDir().mkpath(m_env->path("tmp"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", m_x.display());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("TMPDIR", m_env->path("tmp"));
    env.insert("CUPS_SERVER", m_cups->socketPath());
    m_program.reset(new QProcess);
    m_program->setProcessEnvironment(env);
    m_program->setProcessChannelMode(QProcess::MergedChannels);
    m_program->start(LvTest::programDir() + "/lumivue", {file});
    QVERIFY(m_program->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(log().contains("CKSMainWindow init finished"), 20000);
    QTest::qWait(2500);
    const QRect window = mainWindow();
    QVERIFY(window.isValid());

    QVERIFY(m_x.click(printButton(window)));
    // The page asks for its preview 100 ms after it opens.
    const QDir previews(m_env->appDataPath() + "tmp/print");
    QTRY_VERIFY2_WITH_TIMEOUT(previews.entryList({"*.png"}, QDir::Files).size() == 1, "no print page opened", 10000);
    QTest::qWait(800);
    m_x.screenshot("e2e-print-page.png");

    // Beside the panel's preview, on the page itself: keys go to the page.
    QVERIFY(m_x.click(window.center() - QPoint(window.width() / 5, 0)));
    QVERIFY(m_x.xdotool({"key", "Return"}));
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
    m_x.screenshot("e2e-print-done.png");
}

QTEST_MAIN(TestPrintEndToEnd)
#include "test_printe2e.moc"
