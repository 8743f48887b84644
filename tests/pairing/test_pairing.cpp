/*
 * Unit tests of the pairing parts without a window. KsQrcode::render's symbols are checked module
 * by module against the QR rules, then read back by zbarimg once a margin is added. The other
 * tests cover the KsQrcode item's change signal, CPairingCode's address filter and pairing text,
 * CRecentTargets' colon-separated list, and CAutoReceive's three modes with their delayed accept
 * signal. The helpers convert module coordinates to pixels through kModule, so they hold for
 * whatever block size render uses.
 */
#include <QHostAddress>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "cautoreceive.h"
#include "cpairingcode.h"
#include "crecenttargets.h"
#include "ksqrcode.h"

namespace {

const int kModule = KsQrcode::kPixelsPerModule;

bool dark(const QImage &image, int moduleX, int moduleY)
{
    // Samples the module's centre pixel rather than its corner, and counts grey below 128 as dark;
    // with 8-pixel modules, module (2, 3) is read at pixel (20, 28).
    return qGray(image.pixel(moduleX * kModule + kModule / 2, moduleY * kModule + kModule / 2)) < 128;
}

// The 15 format bits of the first copy beside the top-left finder (ISO/IEC
// 18004, 7.9), unmasked: error-correction level in bits 13–14, mask in 10–12.
int formatData(const QImage &image)
{
    int bits = 0;
    const auto put = [&](int bit, int x, int y) { bits |= (dark(image, x, y) ? 1 : 0) << bit; };
    // Bits 0–5 run down column 8 from row 0. Row 6 is passed over, so bit 6 sits at row 7 and bit
    // 7 at (8, 8).
    for (int i = 0; i <= 5; ++i)
        put(i, 8, i);
    put(6, 8, 7);
    put(7, 8, 8);
    // Bit 8 turns onto row 8 at column 7. Bits 9–14 then run left along row 8 from column 5 to
    // column 0, passing over column 6.
    put(8, 7, 8);
    for (int i = 9; i < 15; ++i)
        put(i, 14 - i, 8);
    // The XOR undoes the fixed mask laid over the format bits, and the shift drops the ten check
    // bits. That leaves five bits: the level in bits 3–4 and the mask pattern in bits 0–2.
    return (bits ^ 0x5412) >> 10;
}

// The symbol with a white margin of four modules, as the panel's square gives it a reader.
QImage withQuietZone(const QImage &symbol)
{
    const int margin = 4 * kModule;
    QImage framed(symbol.width() + 2 * margin, symbol.height() + 2 * margin, QImage::Format_Grayscale8);
    framed.fill(255);
    for (int y = 0; y < symbol.height(); ++y)
        memcpy(framed.scanLine(y + margin) + margin, symbol.constScanLine(y), size_t(symbol.width()));
    return framed;
}

QString zbarDecode(const QString &pngPath)
{
    QProcess zbar;
    // -Sbinary keeps the decoded bytes unconverted, so they are read as UTF-8 below and the
    // non-ASCII row compares exactly.
    zbar.start(QStringLiteral("zbarimg"), {"--raw", "-q", "-Sbinary", pngPath});
    // A timeout or a non-zero exit returns a bracketed message holding zbarimg's error output, so
    // the comparison fails and shows why.
    if (!zbar.waitForFinished(30000) || zbar.exitCode() != 0)
        return QStringLiteral("<zbarimg failed: %1>").arg(QString::fromLocal8Bit(zbar.readAllStandardError()));
    QByteArray out = zbar.readAllStandardOutput();
    return QString::fromUtf8(out);
}

} // namespace

class TestPairing : public QObject
{
    Q_OBJECT
private slots:
    void qrcodeFollowsTheRules_data();
    void qrcodeFollowsTheRules();
    void qrcodeTooLongDrawsNothing();
    void itemRendersOnEachNewText();
    void localAddresses_data();
    void localAddresses();
    void recentTargets_data();
    void recentTargets();
    void autoReceive_data();
    void autoReceive();
    void autoReceiveKeepsItsModeForOtherValues();
};

void TestPairing::qrcodeFollowsTheRules_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("version"); // 0: any of 5..20
    // A text that would fit a smaller symbol still gives version 5, the floor checked below.
    QTest::newRow("short text still version 5") << "http://a.b?url=10.0.0.2:9394&account=x" << 5;
    QTest::newRow("pairing text with e-mail account")
        << "https://www.example.com/lumivue/app/download?url=192.168.178.23:9394&account=someone.long@example.org" << 0;
    QTest::newRow("digits only") << "13800138000" << 5;
    QTest::newRow("non-ASCII account") << QString::fromUtf8(
        "https://app.example/d?url=10.1.2.3:9394&account=zoë-ünïcode")
                                       << 0;
    QTest::newRow("fills a version-20 symbol") << "https://app.example/?url=" + QString(320, QLatin1Char('x')) << 20;
}

void TestPairing::qrcodeFollowsTheRules()
{
    QFETCH(QString, text);
    QFETCH(int, version);
    const QImage image = KsQrcode::render(text);
    QVERIFY(!image.isNull());
    QCOMPARE(image.format(), QImage::Format_Grayscale8);
    QCOMPARE(image.width(), image.height());
    QCOMPARE(image.width() % kModule, 0);
    const int modules = image.width() / kModule;
    // Each version adds 4 modules to a 17-module base. For example, 296 pixels / 8 = 37 modules,
    // and (37 − 17) / 4 = 5; the next check rejects any width that is not 17 + 4v modules.
    const int symbolVersion = (modules - 17) / 4;
    QCOMPARE(17 + 4 * symbolVersion, modules);
    if (version != 0)
        QCOMPARE(symbolVersion, version);
    QVERIFY2(symbolVersion >= 5 && symbolVersion <= 20, qPrintable(QString::number(symbolVersion)));
    // Every module is one solid 8 × 8 block of 0 or 255, and the symbol has no quiet zone:
    // the finder's corner module is dark.
    for (int y = 0; y < image.height(); ++y) {
        const uchar *row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            QVERIFY(row[x] == 0 || row[x] == 255);
            // Each pixel must equal the top-left pixel of its module, found by rounding both
            // coordinates down to a multiple of kModule. With 8-pixel modules, pixel (13, 21) is
            // compared with (8, 16).
            QCOMPARE(row[x], image.constScanLine(y - y % kModule)[x - x % kModule]);
        }
    }
    QVERIFY(dark(image, 0, 0));
    const int format = formatData(image);
    QCOMPARE(format >> 3, 2); // level HIGH
    QCOMPARE(format & 7, 2); // mask 2

    // The rule checks above run without zbarimg; only the read-back is skipped.
    if (QStandardPaths::findExecutable("zbarimg").isEmpty())
        QSKIP("zbarimg is not installed (scripts/deps.sh)");
    QTemporaryDir dir;
    const QString png = dir.filePath("qr.png");
    QVERIFY(withQuietZone(image).save(png));
    QCOMPARE(zbarDecode(png), text);
}

void TestPairing::qrcodeTooLongDrawsNothing()
{
    // Version 20 at level HIGH holds 382 bytes.
    QVERIFY(!KsQrcode::render(QString(382, QLatin1Char('x'))).isNull());
    // One byte past the capacity gives a null image rather than a truncated symbol, and so does an
    // empty text.
    QVERIFY(KsQrcode::render(QString(383, QLatin1Char('x'))).isNull());
    QVERIFY(KsQrcode::render(QString()).isNull());
}

void TestPairing::itemRendersOnEachNewText()
{
    KsQrcode item;
    QSignalSpy changed(&item, &KsQrcode::qrcodeChanged);
    item.setQrcode("http://a.b?url=10.0.0.2:9394&account=anonymous");
    QCOMPARE(changed.count(), 1);
    const QImage first = item.image();
    QCOMPARE(first, KsQrcode::render(item.qrcode()));
    // Setting the same text again must not emit qrcodeChanged; a new text emits once and draws a
    // different image.
    item.setQrcode(item.qrcode());
    QCOMPARE(changed.count(), 1);
    item.setQrcode("http://a.b?url=10.0.0.2:9394&account=13800138000");
    QCOMPARE(changed.count(), 2);
    QVERIFY(item.image() != first);
    // 400 bytes exceed what a symbol holds, so the item's image becomes null instead of keeping
    // the last code.
    item.setQrcode(QString(400, QLatin1Char('x')));
    QVERIFY(item.image().isNull());
}

void TestPairing::localAddresses_data()
{
    QTest::addColumn<QStringList>("interfaces");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("qrText");
    const QString app = QStringLiteral("https://app.example/get");
    QTest::newRow("two addresses offer the second")
        << QStringList{"127.0.0.1", "192.168.1.20", "::1", "10.8.0.5"} << QStringList{"192.168.1.20", "10.8.0.5"}
        << app + "?url=10.8.0.5:9394&account=anonymous";
    QTest::newRow("one address") << QStringList{"fe80::1", "172.16.4.4", "127.0.0.1"} << QStringList{"172.16.4.4"}
                                 << app + "?url=172.16.4.4:9394&account=anonymous";
    QTest::newRow("loopback only") << QStringList{"127.0.0.1", "::1"} << QStringList{} << QString();
    QTest::newRow("order kept") << QStringList{"10.0.0.3", "10.0.0.1", "10.0.0.2"}
                                << QStringList{"10.0.0.3", "10.0.0.1", "10.0.0.2"}
                                << app + "?url=10.0.0.2:9394&account=anonymous";
}

void TestPairing::localAddresses()
{
    QFETCH(QStringList, interfaces);
    QFETCH(QStringList, expected);
    QFETCH(QString, qrText);
    QList<QHostAddress> all;
    for (const QString &text : qAsConst(interfaces))
        all.append(QHostAddress(text));
    const QStringList addresses = CPairingCode::localAddresses(all);
    QCOMPARE(addresses, expected);
    const int index = CPairingCode::initialIndex(addresses);
    // initialIndex is size − 1: 1 for two addresses, and -1 for an empty list, in which case no
    // text is checked.
    QCOMPARE(index, int(expected.size()) - 1);
    if (index >= 0)
        QCOMPARE(CPairingCode::text("https://app.example/get", addresses.at(index), 9394, "anonymous"), qrText);
    QVERIFY(!CPairingCode::machineAddresses().contains("127.0.0.1"));
}

void TestPairing::recentTargets_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("sendTo");
    QTest::addColumn<QString>("expected");
    // parse drops empty parts, whether between names or at either end, and join puts single colons
    // back.
    QTest::newRow("empty part between two names") << "alice::bob"
                                                  << ""
                                                  << "alice:bob";
    QTest::newRow("leading and trailing colons") << ":alice:bob:"
                                                 << ""
                                                 << "alice:bob";
    QTest::newRow("new name goes first") << "alice:bob"
                                         << "carol"
                                         << "carol:alice:bob";
    QTest::newRow("known name moves to the front once") << "alice:bob:carol"
                                                        << "carol"
                                                        << "carol:alice:bob";
    QTest::newRow("duplicates in the text go") << "bob:alice:bob"
                                               << "bob"
                                               << "bob:alice";
    // With ten names stored, the new one goes first and the last, n10, falls off.
    QTest::newRow("eleventh pushes out the oldest") << "n1:n2:n3:n4:n5:n6:n7:n8:n9:n10"
                                                    << "n11"
                                                    << "n11:n1:n2:n3:n4:n5:n6:n7:n8:n9";
    QTest::newRow("anonymous is never a target") << "alice"
                                                 << "anonymous"
                                                 << "alice";
    QTest::newRow("from nothing") << ""
                                  << "alice"
                                  << "alice";
}

void TestPairing::recentTargets()
{
    QFETCH(QString, stored);
    QFETCH(QString, sendTo);
    QFETCH(QString, expected);
    QStringList targets = CRecentTargets::parse(stored);
    if (!sendTo.isEmpty())
        targets = CRecentTargets::added(targets, sendTo);
    // The cap holds both for parsed text and after added.
    QVERIFY(targets.size() <= CRecentTargets::kMaxTargets);
    QCOMPARE(CRecentTargets::join(targets), expected);
}

void TestPairing::autoReceive_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("direct");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("when"); // "now", "later" or "never"
    const QString url = QStringLiteral("http://127.0.0.1:1/f.jpg");
    // Mode 0 accepts every offer at once, even a service offer without a url.
    QTest::newRow("0 direct") << 0 << true << ""
                              << "now";
    QTest::newRow("0 service") << 0 << false << url << "now";
    QTest::newRow("0 service without url") << 0 << false << ""
                                           << "now";
    // Mode 1 accepts a service offer with a url at once, delays a direct one, and never takes a
    // service offer without a url.
    QTest::newRow("1 direct") << 1 << true << ""
                              << "later";
    QTest::newRow("1 service") << 1 << false << url << "now";
    QTest::newRow("1 service without url") << 1 << false << ""
                                           << "never";
    QTest::newRow("2 direct") << 2 << true << ""
                              << "later";
    QTest::newRow("2 service") << 2 << false << url << "later";
    QTest::newRow("2 service without url") << 2 << false << ""
                                           << "never";
}

void TestPairing::autoReceive()
{
    QFETCH(int, mode);
    QFETCH(bool, direct);
    QFETCH(QString, url);
    QFETCH(QString, when);
    CAutoReceive receive;
    QVERIFY(receive.setMode(mode));
    QSignalSpy accepted(&receive, &CAutoReceive::accept);
    // offer takes the url before the direct flag. The accept signal carries direct third and the
    // url last, as the argument checks below read them.
    receive.offer("guid-1", "13800138000", "IMG_1.jpg", url, direct);
    // An immediate accept is emitted inside offer, so it is counted before any event loop runs.
    QCOMPARE(accepted.count(), when == "now" ? 1 : 0);
    // After three delays, a delayed accept has arrived, and a "never" offer still has none.
    QTest::qWait(3 * CAutoReceive::kDelayMs);
    QCOMPARE(accepted.count(), when == "never" ? 0 : 1);
    if (accepted.isEmpty())
        return;
    const QList<QVariant> args = accepted.first();
    QCOMPARE(args.at(0).toString(), QString("guid-1"));
    QCOMPARE(args.at(1).toString(), QString("13800138000"));
    QCOMPARE(args.at(2).toBool(), direct);
    QCOMPARE(args.at(3).toString(), QString("IMG_1.jpg"));
    QCOMPARE(args.at(4).toString(), url);
}

void TestPairing::autoReceiveKeepsItsModeForOtherValues()
{
    CAutoReceive receive;
    QCOMPARE(receive.mode(), 2);
    // Values outside 0 to 2 return false and leave the mode at 2.
    QVERIFY(!receive.setMode(3));
    QVERIFY(!receive.setMode(-1));
    QCOMPARE(receive.mode(), 2);
}

QTEST_MAIN(TestPairing)
#include "test_pairing.moc"
