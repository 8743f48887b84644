// The real program under openbox on a virtual display, paired with the phone
// simulator through a screenshot of its QR panel: the simulator reads the
// code and sends a real picture straight to the address in it; the picture
// lands in the download folder, the "mobile pic" section shows its red dot
// and, with auto-open on, the viewer shows the picture. The program runs from
// a copy of its folder whose settings move the direct port to a free one, so
// that no other program of the test run takes the picture.

#include <QImageReader>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QtTest>

#include "cpairingcode.h"
#include "lvphoneprocess.h"
#include "lvprogramrun.h"
#include "lvtestfixture.h"
#include "lvtransferpicture.h"

namespace {

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::Any, 0);
    return probe.serverPort();
}

// The pixels of the dot's red (#FF3B30) inside area.
int redPixels(const QImage &shot, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            count += c.red() > 220 && c.green() > 30 && c.green() < 90 && c.blue() < 80;
        }
    return count;
}

int exifOrientation(const QString &path)
{
    QProcess exiftool;
    exiftool.start("exiftool", {"-s3", "-n", "-Orientation", path});
    if (!exiftool.waitForFinished(30000))
        return 0;
    return exiftool.readAllStandardOutput().trimmed().toInt();
}

} // namespace

class TestEndToEndTransfer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void phoneSendsToTheAddressInTheCode();

private:
    QString decodeScreen(const QString &keepAs, const QString &png) const;
    bool openQrPanel(const QRect &window);
    QRect mobilePicRow(const QRect &window) const;

    LvProgramRun m_run;
    QTemporaryDir m_folder;
    QTemporaryDir m_shots;
    QString m_picture;
    quint16 m_port = 0;
};

void TestEndToEndTransfer::initTestCase()
{
    const QString missing = LvProgramRun::missingTools();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    for (const char *tool : {"zbarimg", "import", "openbox", "exiftool"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QSKIP(qPrintable(QString("%1 is installed by scripts/deps.sh test").arg(tool)));
    if (CPairingCode::machineAddresses().isEmpty())
        QSKIP("this machine has no IPv4 address besides 127.0.0.1: no pairing code");
    m_picture = LvTransferTest::smallPicture();
    if (m_picture.isEmpty())
        QSKIP("no test pictures (LUMIVUE_TESTDATA)");
    QVERIFY(m_run.startDisplay(true));
}

QString TestEndToEndTransfer::decodeScreen(const QString &keepAs, const QString &png) const
{
    if (!m_run.x().screenshot(keepAs).save(png))
        return QString();
    QProcess zbar;
    zbar.start("zbarimg", {"--raw", "-q", "-Sbinary", png});
    if (!zbar.waitForFinished(30000) || zbar.exitCode() != 0)
        return QString();
    return QString::fromUtf8(zbar.readAllStandardOutput());
}

// The row of the "mobile pic" section in the side panel: below the 45-pixel
// header, the tools (266) and the information row (40), 12 of space, then the
// section rows 36 high with 2 between; mobile pic is the second one shown.
QRect TestEndToEndTransfer::mobilePicRow(const QRect &window) const
{
    const double r = m_run.widthRatio();
    const double panelLeft = window.right() + 1 - int(360 * r);
    const double sectionsTop =
        window.top() + int(45 * m_run.heightRatio()) + 6 * r + 260 * r + 40 * m_run.heightRatio() + 12 * r;
    return QRect(qRound(panelLeft), qRound(sectionsTop + 38 * r), int(360 * r), qRound(36 * r));
}

// Opens the section, then its button to the QR panel: the first light run below the rows.
bool TestEndToEndTransfer::openQrPanel(const QRect &window)
{
    const QRect row = mobilePicRow(window);
    if (!m_run.x().click(QPoint(row.left() + row.width() / 6, row.center().y())))
        return false;
    QTest::qWait(800);
    const QImage shot = m_run.x().screenshot("e2e-transfer-section.png");
    const int x = row.center().x();
    int top = -1, bottom = -1;
    for (int y = row.bottom() + row.height(); y < window.bottom() && bottom < 0; ++y) {
        const bool light = qGray(shot.pixel(x, y)) > 180;
        if (light && top < 0)
            top = y;
        if (!light && top >= 0)
            bottom = y;
    }
    return top >= 0 && bottom > top && m_run.x().click(QPoint(x, (top + bottom) / 2));
}

void TestEndToEndTransfer::phoneSendsToTheAddressInTheCode()
{
    m_port = freePort();
    QVERIFY(m_port > 0);
    // The relay is nobody: the direct route needs no account.
    const QString program = LvProgramRun::copyProgram(
        m_folder.path(),
        {{"transfer/p2pport", m_port}, {"transfer/serverip", "127.0.0.1"}, {"transfer/serverport", freePort()}});
    QVERIFY(!program.isEmpty());
    LvTestEnvironment &env = m_run.newEnvironment();
    QVERIFY(QDir().mkpath(env.appDataPath()));
    QSettings user(env.appDataPath() + "config_chs.ini", QSettings::IniFormat);
    user.setValue("transfer/auto_open", true);
    user.sync();
    QVERIFY(m_run.start({}, QString(), QProcessEnvironment(), program));
    QVERIFY(m_run.waitForInit());
    QTest::qWait(2500);
    const QRect window = m_run.mainWindow();
    QVERIFY(window.isValid());

    QVERIFY2(openQrPanel(window), "no button in the mobile pic section");
    const QString png = m_shots.filePath("qrpanel.png");
    const QString expected = CPairingCode::text("https://www.lumivue.invalid/app",
                                                CPairingCode::machineAddresses().last(), m_port, "anonymous");
    QString decoded;
    QElapsedTimer timer;
    timer.start();
    while (decoded.isEmpty() && timer.elapsed() < 15000) {
        QTest::qWait(500);
        decoded = decodeScreen("e2e-transfer-qrpanel.png", png);
    }
    QCOMPARE(decoded, expected);

    // The panel's close button, 6 pixels in from its top right; the panel
    // stands 20 from the window's right and 50 from its top.
    const double r = m_run.widthRatio();
    const int panelRight = window.left() + window.width() - qRound(20 * r);
    const int panelTop = window.top() + qRound(50 * m_run.heightRatio());
    QVERIFY(m_run.x().click(QPoint(panelRight - qRound(26 * r), panelTop + qRound(26 * r))));
    QTRY_VERIFY_WITH_TIMEOUT(decodeScreen("e2e-transfer-closed.png", m_shots.filePath("closed.png")).isEmpty(), 5000);
    const QImage before = m_run.x().screenshot("e2e-transfer-before.png");
    const QRect row = mobilePicRow(window);
    QCOMPARE(redPixels(before, row), 0);
    const QRect viewer = m_run.viewerArea(window);
    QVERIFY(LvProgramRun::pictureOn(before, viewer).isEmpty());

    // The phone reads the screenshot and sends straight to the address in it.
    LvPhoneProcess phone({"send", "--file", m_picture, "--qr-png", png});
    QVERIFY2(phone.waitLine("answer 200", 20000), qPrintable(phone.lines().join('\n')));
    QVERIFY(phone.finish());
    QCOMPARE(phone.exitCode(), 0);
    const QString received = env.appDataPath() + "download/anonymous/" + QFileInfo(m_picture).fileName();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(received).size() == QFileInfo(m_picture).size(), 15000);
    QCOMPARE(LvTest::readFile(received), LvTest::readFile(m_picture));

    // The dot, and the picture in the viewer at its own proportions.
    // The viewer turns the picture as its EXIF orientation says (5 to 8 stand it on its side).
    QSize size = QImageReader(m_picture).size();
    QVERIFY(!size.isEmpty());
    if (exifOrientation(m_picture) >= 5)
        size.transpose();
    QImage after;
    QRect shown;
    const bool opened = QTest::qWaitFor(
        [&] {
            after = m_run.x().screenshot(QString());
            shown = LvProgramRun::pictureOn(after, viewer);
            return shown.width() > 100;
        },
        15000);
    m_run.x().screenshot("e2e-transfer-received.png");
    QVERIFY2(opened, "the received picture was not opened");
    QVERIFY2(redPixels(after, row) > 10, "no red dot on the mobile pic section");
    const double ratio = double(shown.width()) / shown.height();
    QVERIFY2(qAbs(ratio / (double(size.width()) / size.height()) - 1) < 0.03,
             qPrintable(QString("shown %1x%2 for %3x%4")
                            .arg(shown.width())
                            .arg(shown.height())
                            .arg(size.width())
                            .arg(size.height())));

    m_run.process()->terminate();
    QVERIFY(m_run.process()->waitForFinished(15000));
    QCOMPARE(m_run.process()->exitCode(), 0);
}

QTEST_MAIN(TestEndToEndTransfer)
#include "test_e2e_transfer.moc"
