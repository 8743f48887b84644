// The real program under openbox on a virtual display, paired with the phone
// simulator through a screenshot of its QR panel: the simulator reads the
// code and sends a real picture straight to the address in it — or, with the
// program signed in, through the real relay and reference service; the
// picture lands in the download folder, the "mobile pic" section shows its
// red dot and, with auto-open on, the viewer shows the picture. The program
// runs from a copy of its folder whose settings move the direct port to a
// free one, so that no other program of the test run takes the picture.

#include <QCryptographicHash>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>
#include <memory>
#include <vector>

#include "cpairingcode.h"
#include "lvphoneprocess.h"
#include "lvprogramrun.h"
#include "lvrelayprocess.h"
#include "lvserviceprocess.h"
#include "serviceclient.h"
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
    void cleanup();
    void phoneSendsToTheAddressInTheCode();
    void phoneSendsThroughRelayWhenSignedIn();

private:
    QRect startProgram(const QVariantMap &programSettings, const QProcessEnvironment &more = QProcessEnvironment());
    QString decodeScreen(const QString &keepAs, const QString &png) const;
    bool openQrPanel(const QRect &window);
    QString readQrPanel(const QRect &window, const QString &png);
    QRect mobilePicRow(const QRect &window) const;
    void checkNothingShown(const QRect &window);
    void checkArrived(const QRect &window, const QString &received, const QString &keepAs);
    void quitProgram();

    LvProgramRun m_run;
    std::vector<std::unique_ptr<QTemporaryDir>> m_folders;
    QTemporaryDir m_shots;
    QString m_picture;
    QVariantMap m_userSettings;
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

void TestEndToEndTransfer::cleanup()
{
    m_run.stop();
    m_userSettings.clear();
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
// section rows 36 high with 2 between; mobile pic is the third one shown
// (after the local pictures and, in online mode, the online album).
QRect TestEndToEndTransfer::mobilePicRow(const QRect &window) const
{
    const double r = m_run.widthRatio();
    const double panelLeft = window.right() + 1 - int(360 * r);
    const double sectionsTop =
        window.top() + int(45 * m_run.heightRatio()) + 6 * r + 260 * r + 40 * m_run.heightRatio() + 12 * r;
    return QRect(qRound(panelLeft), qRound(sectionsTop + 2 * 38 * r), int(360 * r), qRound(36 * r));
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

// The program from a copy of its folder with programSettings, auto-open on,
// in a fresh environment; its main window once it has settled.
QRect TestEndToEndTransfer::startProgram(const QVariantMap &programSettings, const QProcessEnvironment &more)
{
    QTemporaryDir *folder = new QTemporaryDir;
    m_folders.emplace_back(folder);
    const QString program = LvProgramRun::copyProgram(folder->path(), programSettings);
    if (program.isEmpty())
        return QRect();
    LvTestEnvironment &env = m_run.newEnvironment();
    QDir().mkpath(env.appDataPath());
    QSettings user(env.appDataPath() + "config_chs.ini", QSettings::IniFormat);
    user.setValue("transfer/auto_open", true);
    for (auto it = m_userSettings.cbegin(); it != m_userSettings.cend(); ++it)
        user.setValue(it.key(), it.value());
    user.sync();
    if (!m_run.start({}, QString(), more, program) || !m_run.waitForInit())
        return QRect();
    QTest::qWait(2500);
    return m_run.mainWindow();
}

// Opens the QR panel, reads its code from a screenshot kept as png, closes the
// panel again; the code's text.
QString TestEndToEndTransfer::readQrPanel(const QRect &window, const QString &png)
{
    if (!openQrPanel(window))
        return QString();
    QString decoded;
    QElapsedTimer timer;
    timer.start();
    while (decoded.isEmpty() && timer.elapsed() < 15000) {
        QTest::qWait(500);
        decoded = decodeScreen("e2e-transfer-qrpanel.png", png);
    }
    // The panel's close button, 6 pixels in from its top right; the panel
    // stands 20 from the window's right and 50 from its top.
    const double r = m_run.widthRatio();
    const int panelRight = window.left() + window.width() - qRound(20 * r);
    const int panelTop = window.top() + qRound(50 * m_run.heightRatio());
    m_run.x().click(QPoint(panelRight - qRound(26 * r), panelTop + qRound(26 * r)));
    const bool closed = QTest::qWaitFor(
        [&] { return decodeScreen("e2e-transfer-closed.png", m_shots.filePath("closed.png")).isEmpty(); }, 5000);
    return closed ? decoded : QString();
}

// Before anything arrived: no dot, no picture.
void TestEndToEndTransfer::checkNothingShown(const QRect &window)
{
    const QImage before = m_run.x().screenshot("e2e-transfer-before.png");
    QCOMPARE(redPixels(before, mobilePicRow(window)), 0);
    QVERIFY(LvProgramRun::pictureOn(before, m_run.viewerArea(window)).isEmpty());
}

// The picture arrived whole as received; the dot shows and the viewer shows
// the picture at its own proportions.
void TestEndToEndTransfer::checkArrived(const QRect &window, const QString &received, const QString &keepAs)
{
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(received).size() == QFileInfo(m_picture).size(), 15000);
    QCOMPARE(LvTest::readFile(received), LvTest::readFile(m_picture));
    // The viewer turns the picture as its EXIF orientation says (5 to 8 stand it on its side).
    QSize size = QImageReader(m_picture).size();
    QVERIFY(!size.isEmpty());
    if (exifOrientation(m_picture) >= 5)
        size.transpose();
    const QRect viewer = m_run.viewerArea(window);
    QImage after;
    QRect shown;
    const bool opened = QTest::qWaitFor(
        [&] {
            after = m_run.x().screenshot(QString());
            shown = LvProgramRun::pictureOn(after, viewer);
            return shown.width() > 100;
        },
        15000);
    m_run.x().screenshot(keepAs);
    QVERIFY2(opened, "the received picture was not opened");
    QVERIFY2(redPixels(after, mobilePicRow(window)) > 10, "no red dot on the mobile pic section");
    const double ratio = double(shown.width()) / shown.height();
    QVERIFY2(qAbs(ratio / (double(size.width()) / size.height()) - 1) < 0.03,
             qPrintable(QString("shown %1x%2 for %3x%4")
                            .arg(shown.width())
                            .arg(shown.height())
                            .arg(size.width())
                            .arg(size.height())));
}

void TestEndToEndTransfer::quitProgram()
{
    m_run.process()->terminate();
    QVERIFY(m_run.process()->waitForFinished(15000));
    QCOMPARE(m_run.process()->exitCode(), 0);
}

void TestEndToEndTransfer::phoneSendsToTheAddressInTheCode()
{
    const quint16 port = freePort();
    // The relay is nobody: the direct route needs no account.
    const QRect window = startProgram(
        {{"transfer/p2pport", port}, {"transfer/serverip", "127.0.0.1"}, {"transfer/serverport", freePort()}});
    QVERIFY(window.isValid());
    const QString png = m_shots.filePath("qrpanel.png");
    QCOMPARE(readQrPanel(window, png),
             CPairingCode::text("https://www.lumivue.invalid/app", CPairingCode::machineAddresses().last(), port,
                                "anonymous"));
    checkNothingShown(window);
    if (QTest::currentTestFailed())
        return;

    // The phone reads the screenshot and sends straight to the address in it.
    LvPhoneProcess phone({"send", "--file", m_picture, "--qr-png", png});
    QVERIFY2(phone.waitLine("answer 200", 20000), qPrintable(phone.lines().join('\n')));
    QVERIFY(phone.finish());
    QCOMPARE(phone.exitCode(), 0);
    checkArrived(window, m_run.environment()->appDataPath() + "download/anonymous/" + QFileInfo(m_picture).fileName(),
                 "e2e-transfer-received.png");
    if (QTest::currentTestFailed())
        return;
    quitProgram();
}

// Signed in (with a token an earlier version left in the settings file and no
// secret store, so the program keeps it for this run), the program registers
// at the relay with the account the QR code now names; a phone of that
// account uploads a picture to the service and offers it through the relay.
void TestEndToEndTransfer::phoneSendsThroughRelayWhenSignedIn()
{
    LvServiceProcess service;
    QVERIFY2(service.start(), qPrintable(service.errorText()));
    const QString account = QStringLiteral("erin@example.org");
    QVERIFY(service.addUser(account, "pw-erin-3", "Erin"));
    const QString token = ServiceClient(service.baseUrl()).login(account, "pw-erin-3");
    QVERIFY(!token.isEmpty());
    LvRelayProcess relay;
    QVERIFY(relay.startRelay({"--token-check-url", service.url("/api/v1/pc/getUserInfo")}));

    const quint16 port = freePort();
    m_userSettings = {{"KSSetting/UserToken", token}};
    QProcessEnvironment noStore;
    noStore.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + m_shots.filePath("no-bus"));
    const QRect window = startProgram({{"transfer/BackEndUrl", service.baseUrl()},
                                       {"transfer/p2pport", port},
                                       {"transfer/serverip", "127.0.0.1"},
                                       {"transfer/serverport", relay.port()}},
                                      noStore);
    QVERIFY(window.isValid());
    const QString expected =
        CPairingCode::text("https://www.lumivue.invalid/app", CPairingCode::machineAddresses().last(), port, account);
    QString decoded;
    // The automatic login may still be under way when the panel first opens.
    for (int i = 0; i < 5 && decoded != expected; ++i)
        decoded = readQrPanel(window, m_shots.filePath("qrpanel-signed-in.png"));
    QCOMPARE(decoded, expected);
    checkNothingShown(window);
    if (QTest::currentTestFailed())
        return;

    // The PC's registration may follow its login by a moment: a phone whose
    // offer found nobody tries again.
    QString answer;
    for (int i = 0; i < 10 && answer != QLatin1String("answer 200"); ++i) {
        LvPhoneProcess phone({"send", "--relay", relay.address(), "--account", account, "--file", m_picture,
                              "--service", service.baseUrl()});
        answer = phone.waitLineStarting("answer ", 20000);
        phone.finish();
        if (answer != QLatin1String("answer 200"))
            QTest::qWait(1000);
    }
    QCOMPARE(answer, QStringLiteral("answer 200"));
    checkArrived(window,
                 m_run.environment()->appDataPath() + "download/" + account + "/" + QFileInfo(m_picture).fileName(),
                 "e2e-transfer-relay-received.png");
    if (QTest::currentTestFailed())
        return;
    quitProgram();
}

QTEST_MAIN(TestEndToEndTransfer)
#include "test_e2e_transfer.moc"
