#include <QDirIterator>
#include <QProcess>
#include <QSettings>
#include <QtTest>
#include <unistd.h>

#include "lvhttpserver.h"
#include "lvprogramrun.h"
#include "pagesfixture.h"
#include "pdftestfiles.h"

// The real program on a virtual display: a PDF from the command line whose page
// plug-in is fetched from a server of the test, checked and loaded (page 0,
// the strip of every page, a click on page 3), an EPS, and a RAW file's
// development by the RAW reader in the browse panel, also when it fails.
class TestPagesEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void documentFromTheCommandLine();
    void epsOpens();
    void rawPreviewThroughTheReader();
    void rawFailureReachesTheInformationBox();

private:
    // A program folder of the build's files with the content server set to the test's.
    bool makeProgramFolder();
    bool startProgram(const QString &file);
    QByteArray log() const { return m_run.log(); }
    QRect mainWindow() const { return m_run.mainWindow(); }
    QRect messageBox() const { return m_run.messageBox(); }
    // Clicks the message box's one button.
    bool confirmMessage();
    QRect viewerArea(const QRect &window) const { return m_run.viewerArea(window); }
    QRect stripArea(const QRect &window) const;
    QRect rawPreviewArea(const QRect &window) const;
    // The colour in the middle of the coloured (left) half of the page the viewer shows.
    QColor shownPageColour(const QImage &shot, const QRect &viewer) const;
    // x of every thumbnail of the strip along its middle line, by the colour it shows.
    static QList<QPair<int, QColor>> stripThumbnails(const QImage &shot, const QRect &strip);
    static int distinctColours(const QImage &shot, const QRect &area);

    LvProgramRun m_run;
    XServer &m_x = m_run.x();
    QScopedPointer<LvHttpServer> m_server;
    QTemporaryDir m_folder;
    QString m_programDir;
    double m_ratio = 1;
};

namespace {
constexpr int kPages = 20;

bool sameColour(const QColor &a, const QColor &b)
{
    return PdfTestFiles::near(a, b, 20);
}
} // namespace

void TestPagesEndToEnd::initTestCase()
{
    if (!LvProgramRun::missingTools().isEmpty())
        QSKIP(qPrintable(LvProgramRun::missingTools()));
    QVERIFY(m_folder.isValid());
    QVERIFY(m_run.startDisplay(LvProgramRun::windowManagerAsked()));
    m_ratio = m_run.widthRatio();
    m_server.reset(new LvHttpServer);
    QVERIFY(m_server->isListening());
    const QByteArray library = LvTest::readFile(QStringLiteral(LV_PDF2PNG_FILE));
    QVERIFY(!library.isEmpty());
    m_server->serve("/package/dll/pdf2png.so", library);
    m_server->serve("/package/dll/pdf2png.so.sig", PdfTestFiles::testKey().sign(library));
    QVERIFY(makeProgramFolder());
}

// Everything of the build's program folder is linked in but the program itself
// (it finds its folder through its own path) and the defaults file.
bool TestPagesEndToEnd::makeProgramFolder()
{
    const QString built = LvTest::programDir();
    m_programDir = m_folder.path() + "/program";
    QDir().mkpath(m_programDir + "/setting");
    for (const QFileInfo &entry : QDir(built).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const QString target = m_programDir + "/" + entry.fileName();
        if (entry.fileName() == "lumivue") {
            if (::link(QFile::encodeName(entry.absoluteFilePath()), QFile::encodeName(target)) != 0
                && !QFile::copy(entry.absoluteFilePath(), target))
                return false;
        } else if (entry.fileName() != "setting" && !QFile::link(entry.absoluteFilePath(), target)) {
            return false;
        }
    }
    for (const QFileInfo &entry : QDir(built + "/setting").entryInfoList(QDir::Files)) {
        const QString target = m_programDir + "/setting/" + entry.fileName();
        if (entry.fileName() != "setting.ini" && !QFile::link(entry.absoluteFilePath(), target))
            return false;
    }
    if (!QFile::copy(built + "/setting/setting.ini", m_programDir + "/setting/setting.ini"))
        return false;
    QFile::setPermissions(m_programDir + "/setting/setting.ini", QFile::ReadOwner | QFile::WriteOwner);
    QSettings ini(m_programDir + "/setting/setting.ini", QSettings::IniFormat);
    ini.setValue("transfer/BackEndUrl", m_server->baseUrl());
    ini.sync();
    return ini.status() == QSettings::NoError;
}

void TestPagesEndToEnd::cleanup()
{
    m_run.stop();
}

bool TestPagesEndToEnd::startProgram(const QString &file)
{
    return PdfTestFiles::trustTestKey(m_run.newEnvironment().appDataPath())
        && m_run.start({file}, QString(), QProcessEnvironment(), m_programDir + "/lumivue") && m_run.waitForInit();
}

bool TestPagesEndToEnd::confirmMessage()
{
    const QRect box = messageBox();
    // The button sits centred, its middle 37 design pixels above the box's
    // bottom. The pointer leaves first: a move to where it already is never ends.
    return !box.isNull() && m_x.xdotool({"mousemove", "0", "0"})
        && m_x.click(QPoint(box.center().x(), box.bottom() - int(37 * m_ratio)));
}

QRect TestPagesEndToEnd::stripArea(const QRect &window) const
{
    const QRect viewer = viewerArea(window);
    const int height = int(180 * m_run.heightRatio());
    return QRect(viewer.left(), viewer.bottom() + 1 - height, viewer.width(), height);
}

QRect TestPagesEndToEnd::rawPreviewArea(const QRect &window) const
{
    const int height = int(200 * m_ratio);
    const int width = int(360 * m_ratio);
    return QRect(window.right() + 1 - width, window.bottom() + 1 - height, width, height);
}

QColor TestPagesEndToEnd::shownPageColour(const QImage &shot, const QRect &viewer) const
{
    // The pages are 4 x 6 inches, fitted into the viewer above the strip's reach.
    const QSize fitted = QSize(4, 6).scaled(viewer.size(), Qt::KeepAspectRatio);
    const QPoint at(viewer.center().x() - fitted.width() / 4, viewer.center().y() - fitted.height() / 4);
    return shot.pixelColor(at);
}

QList<QPair<int, QColor>> TestPagesEndToEnd::stripThumbnails(const QImage &shot, const QRect &strip)
{
    // Runs of strong colour along the strip's middle; the thin selection frame
    // is no thumbnail of its own.
    QList<QPair<int, QColor>> thumbnails;
    const int y = strip.center().y();
    int start = -1;
    for (int x = strip.left(); x <= strip.right() + 1; ++x) {
        const QColor colour = x <= strip.right() ? shot.pixelColor(x, y) : QColor(Qt::black);
        const bool saturated = colour.hsvSaturation() > 150 && colour.value() > 120;
        if (saturated && start < 0)
            start = x;
        if (!saturated && start >= 0) {
            if (x - start >= 8)
                thumbnails.append({start, shot.pixelColor((start + x) / 2, y)});
            start = -1;
        }
    }
    return thumbnails;
}

int TestPagesEndToEnd::distinctColours(const QImage &shot, const QRect &area)
{
    QSet<QRgb> colours;
    const QRect inside = area & shot.rect();
    for (int y = inside.top(); y <= inside.bottom(); y += 2)
        for (int x = inside.left(); x <= inside.right(); x += 2)
            colours.insert(shot.pixel(x, y) & 0xF8F8F8);
    return colours.size();
}

void TestPagesEndToEnd::documentFromTheCommandLine()
{
    const QString document = m_folder.path() + "/coloured pages.pdf";
    QVERIFY(PagesFixture::makeColouredPages(document, kPages));
    QVERIFY(startProgram(document));

    // No plug-in yet: the first-use message, then the download, the check and the document.
    QVERIFY2(QTest::qWaitFor([this] { return !messageBox().isNull(); }, 20000), "no first-use message");
    m_x.screenshot("pages-1-first-use.png");
    QVERIFY(confirmMessage());
    QVERIFY2(QTest::qWaitFor([this] { return log().contains("document pages listed: 20"); }, 60000), log().constData());
    QVERIFY(QFile::exists(m_run.environment()->appDataPath() + "plugin/pdf_64/pdf2png.so.ok"));
    QVERIFY(m_server->requests().size() >= 2);

    QTest::qWait(1000);
    const QRect window = mainWindow();
    QImage shot = m_x.screenshot("pages-2-page0.png").convertToFormat(QImage::Format_RGB32);
    QVERIFY2(sameColour(shownPageColour(shot, viewerArea(window)), PagesFixture::pageColour(0, kPages)),
             "page 0 is not shown");
    const QList<QPair<int, QColor>> thumbnails = stripThumbnails(shot, stripArea(window));
    QString seen;
    for (const auto &thumbnail : thumbnails)
        seen += QString(" %1:%2").arg(thumbnail.first).arg(thumbnail.second.name());
    QVERIFY2(thumbnails.size() >= 4, qPrintable(seen));
    for (int i = 0; i < thumbnails.size(); ++i)
        QVERIFY2(sameColour(thumbnails[i].second, PagesFixture::pageColour(i, kPages)),
                 qPrintable(QString("thumbnail %1 of%2").arg(i).arg(seen)));

    QVERIFY(m_x.click(QPoint(thumbnails[3].first + 10, stripArea(window).center().y())));
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     shot = m_x.screenshot().convertToFormat(QImage::Format_RGB32);
                     return sameColour(shownPageColour(shot, viewerArea(window)), PagesFixture::pageColour(3, kPages));
                 },
                 10000),
             "page 3 is not shown after its click");
    m_x.screenshot("pages-3-page3.png");
}

void TestPagesEndToEnd::epsOpens()
{
    const QString data = LvTest::testDataDir();
    if (data.isEmpty() || QStandardPaths::findExecutable("gs").isEmpty())
        QSKIP("the third-party test pictures or Ghostscript are missing");
    QVERIFY(startProgram(data + "/eps/metadata-extractor/circle.eps"));
    QImage shot;
    QVERIFY2(
        QTest::qWaitFor(
            [&] {
                shot = m_x.screenshot().convertToFormat(QImage::Format_RGB32);
                const QRect viewer = viewerArea(mainWindow());
                // White paper with the drawing on it, fitted in the viewer.
                int white = 0;
                for (int x = viewer.left(); x < viewer.right(); x += 4)
                    white += qGray(shot.pixel(x, viewer.center().y())) > 240 ? 1 : 0;
                return white > viewer.width() / 16;
            },
            20000),
        qPrintable(
            QString("the EPS page is not shown; kept as %1").arg(m_x.screenshot("pages-4-eps-failed.png").isNull())));
    m_x.screenshot("pages-4-eps.png");
    QVERIFY(!log().contains("Load error"));
}

void TestPagesEndToEnd::rawPreviewThroughTheReader()
{
    const QString data = LvTest::testDataDir();
    if (data.isEmpty())
        QSKIP("third-party test pictures are not on this machine");
    QVERIFY(startProgram(data + "/raw/synthetic/test_dng_mock.dng"));
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     const QImage shot = m_x.screenshot().convertToFormat(QImage::Format_RGB32);
                     return distinctColours(shot, rawPreviewArea(mainWindow())) > 40;
                 },
                 20000),
             "the RAW reader's preview is not shown");
    m_x.screenshot("pages-5-raw.png");
    QVERIFY(messageBox().isNull());
}

void TestPagesEndToEnd::rawFailureReachesTheInformationBox()
{
    const QString broken = m_folder.path() + "/broken.nef";
    QVERIFY(LvTest::writeFile(broken, QByteArray(4096, 'x')));
    QVERIFY(startProgram(broken));
    QVERIFY2(QTest::qWaitFor([this] { return !messageBox().isNull(); }, 30000), "no information box");
    m_x.screenshot("pages-6-raw-failed.png");
    QVERIFY(confirmMessage());
    QVERIFY(QTest::qWaitFor([this] { return messageBox().isNull(); }, 10000));
}

QTEST_MAIN(TestPagesEndToEnd)
#include "test_pages_e2e.moc"
