/*
 * Checks the shell's theme colours, custom fonts and skin images against their loaders and the
 * shipped program files. The colour tests write color.json files under paths from m_env. They then
 * compare what CKSThemeColor::load and a CKSAppSetting return. The font tests copy one real system
 * font under several names and drive CKSCustomFonts through its search, registration and choice of
 * family. The shipped dark theme and the skin SVGs are read from LvTest::programDir(), so those
 * tests depend on the built program tree, and the font tests skip when /usr/share/fonts holds no
 * .ttf file.
 */
#include <QColor>
#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QRawFont>
#include <QSvgRenderer>
#include <QtTest>

#include "lvtestfixture.h"
#include "shell/cksappsetting.h"
#include "shell/ckscustomfonts.h"
#include "shell/cksthemecolor.h"
#include "shell/kslog.h"

namespace {

// Keys that load adds beyond those of the file: the one-member test finds all of them though its
// file names none, and the shipped-theme test does not look for them in the JSON text.
const QStringList kFixedKeys = {"mainBgColor", "darkBgColor", "mainBordColor", "mainTextColor", "lightBgColor",
                                "inputBorderColor", "btnBorderColor", "btnBlueBgColor", "btnBlueHoverBgColor"};
// How many keys load returns for the file part, counted apart from kFixedKeys; result sizes are
// checked against this plus kFixedKeys.size().
const int kFileKeyCount = 48;

// A real font file of this machine, copied under other names where a test needs it.
QString systemFontFile()
{
    // Takes the first .ttf the search meets in any subdirectory; an empty string tells the callers
    // to skip.
    QDirIterator it("/usr/share/fonts", {"*.ttf"}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

} // namespace

class TestTheme : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test function, so a log opened by candidatesAreLogged is closed even when a
    // failed check returns before its own KSLog::close.
    void cleanup() { KSLog::close(); }

    void oneMemberGivesDefaultsForTheRest();
    void unusableColorFile_data();
    void unusableColorFile();
    void shippedDarkTheme();
    void fontSuffixes_data();
    void fontSuffixes();
    void candidatesAreLogged();
    void initializeChoosesRegisteredFamily();
    void skinAssetsAreValidSvg();
    void logoResource();

private:
    LvTestEnvironment m_env;
};

void TestTheme::oneMemberGivesDefaultsForTheRest()
{
    const QString path = m_env.path("one/color.json");
    QVERIFY(LvTest::writeFile(path, R"({ "mainBg": "#123456" })"));
    const QVariantMap colors = CKSThemeColor::load(path);
    // 48 file keys plus the 9 fixed keys gives 57 entries, though the file held only one.
    QCOMPARE(colors.size(), kFileKeyCount + kFixedKeys.size());
    QCOMPARE(colors.value("mainBg").toString(), QStringLiteral("#123456"));
    QCOMPARE(colors.value("whiteBg").toString(), QStringLiteral("#FFFFFF"));
    QCOMPARE(colors.value("selectedBg").toString(), QStringLiteral("#202080"));
    QCOMPARE(colors.value("btnDisabledText").toString(), QStringLiteral("#AAAAAA"));
    for (const QString &key : kFixedKeys)
        QVERIFY2(colors.contains(key), qPrintable(key));
    QCOMPARE(colors.value("mainBordColor").toString(), QStringLiteral("black"));
    QCOMPARE(colors.value("btnBlueHoverBgColor").toString(), QStringLiteral("#015478"));
}

void TestTheme::unusableColorFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("write");
    // The missing-file row writes nothing, while the empty-file row writes zero bytes, so load
    // meets both an absent path and an empty one.
    QTest::newRow("missing file") << QByteArray() << false;
    QTest::newRow("not JSON") << QByteArray("{ \"mainBg\": #123456 ") << true;
    QTest::newRow("empty file") << QByteArray() << true;
    // Valid JSON that is not an object must be refused just like broken JSON.
    QTest::newRow("array") << QByteArray("[\"#123456\"]") << true;
}

void TestTheme::unusableColorFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, write);
    // Each row gets its own directory from its data tag, so one row's file never serves another.
    const QString path = m_env.path(QStringLiteral("bad/%1/color.json").arg(QTest::currentDataTag()));
    if (write)
        QVERIFY(LvTest::writeFile(path, content));
    // An unusable file yields no keys at all, not even the fixed ones a one-member file still
    // gets.
    QVERIFY(CKSThemeColor::load(path).isEmpty());

    // The settings object publishes the empty map.
    const QString appDir = m_env.path(QStringLiteral("bad/%1/program").arg(QTest::currentDataTag()));
    if (write)
        QVERIFY(LvTest::writeFile(appDir + "/skin/dark/color.json", content));
    CKSAppSetting setting(appDir);
    QVERIFY(setting.property("themeColor").toMap().isEmpty());
}

void TestTheme::shippedDarkTheme()
{
    const QString path = LvTest::programDir() + "/skin/dark/color.json";
    const QByteArray json = LvTest::readFile(path);
    QVERIFY(!json.isEmpty());
    const QVariantMap colors = CKSThemeColor::load(path);
    QCOMPARE(colors.size(), kFileKeyCount + kFixedKeys.size());
    for (auto it = colors.cbegin(); it != colors.cend(); ++it) {
        // Every value, fixed ones included, must parse as a QColor, so named colours such as black
        // pass as well.
        QVERIFY2(QColor(it.value().toString()).isValid(), qPrintable(it.key()));
        // Every theme key is written out, none left to the built-in default.
        if (!kFixedKeys.contains(it.key()))
            QVERIFY2(json.contains('"' + it.key().toUtf8() + '"'), qPrintable(it.key()));
    }
}

void TestTheme::fontSuffixes_data()
{
    QTest::addColumn<QString>("suffixes");
    QTest::addColumn<QStringList>("found");
    // Suffixes are separated by ':' or ';' and the search descends into subdirectories; each
    // expected list is in the order findFontFiles must return.
    QTest::newRow("ttf:otf") << "ttf:otf" << QStringList{"a.ttf", "sub/b.otf"};
    QTest::newRow("built-in default ttf;TTF") << "ttf;TTF" << QStringList{"a.ttf", "deeper/c.TTF"};
    // b.otf exists but OTF finds nothing and c.TTF is found only by TTF, so the suffix match is
    // case-sensitive.
    QTest::newRow("upper case only") << "OTF" << QStringList{};
    QTest::newRow("empty") << "" << QStringList{};
}

void TestTheme::fontSuffixes()
{
    QFETCH(QString, suffixes);
    QFETCH(QStringList, found);
    const QString font = systemFontFile();
    if (font.isEmpty())
        QSKIP("no font file on this machine");
    const QString dir = m_env.path("fonts");
    const QByteArray bytes = LvTest::readFile(font);
    // The same real font bytes go under three names at three depths, so every file found can be
    // registered; notes.txt is never a match.
    QVERIFY(LvTest::writeFile(dir + "/a.ttf", bytes));
    QVERIFY(LvTest::writeFile(dir + "/sub/b.otf", bytes));
    QVERIFY(LvTest::writeFile(dir + "/deeper/c.TTF", bytes));
    QVERIFY(LvTest::writeFile(dir + "/notes.txt", "not a font"));

    QStringList expected;
    for (const QString &name : found)
        expected << dir + "/" + name;
    const QStringList files = CKSCustomFonts::findFontFiles(dir, suffixes);
    QCOMPARE(files, expected);
    // registerFontFiles returns how many it registered, which must equal the number found.
    QCOMPARE(CKSCustomFonts::registerFontFiles(files), expected.size());
}

void TestTheme::candidatesAreLogged()
{
    const QString log = m_env.path("fonts.log");
    QVERIFY(KSLog::open(log));
    // value(0) gives an empty string when no family is installed, which the next check turns into
    // a failure.
    const QString known = QFontDatabase().families().value(0);
    QVERIFY(!known.isEmpty());

    // chooseFamily walks the ':'-separated names in order and returns the first registered one,
    // logging each miss with its index.
    QCOMPARE(CKSCustomFonts::chooseFamily("No Such Family Xyz:" + known), known);
    // The first name is found at once, so the second is never tried or logged.
    QCOMPARE(CKSCustomFonts::chooseFamily(known + ":Never Tried Family"), known);
    QCOMPARE(CKSCustomFonts::chooseFamily("Gone One:Gone Two"), QStringLiteral("Source Han Sans CN"));
    // With no name found, or none given, a fixed fallback family comes back; the empty list logs
    // nothing.
    QCOMPARE(CKSCustomFonts::chooseFamily(""), QStringLiteral("Source Han Sans CN"));
    KSLog::close();

    const QByteArray text = LvTest::readFile(log);
    QVERIFY(text.contains(">>font[0] name=No Such Family Xyz Failure!\n"));
    QVERIFY(!text.contains("Never Tried Family"));
    QVERIFY(text.contains(">>font[0] name=Gone One Failure!\n"));
    QVERIFY(text.contains(">>font[1] name=Gone Two Failure!\n"));
    // Three lines in all: one from the first call, two from the third, none from the second and
    // fourth.
    QCOMPARE(text.count('\n'), 3);
}

void TestTheme::initializeChoosesRegisteredFamily()
{
    const QString font = systemFontFile();
    if (font.isEmpty())
        QSKIP("no font file on this machine");
    // Reads the family name from the file itself, so the expected value is what the font declares.
    const QString family = QRawFont(font, 12).familyName();
    QVERIFY(!family.isEmpty());

    const QString appDir = m_env.path("fontprogram");
    QVERIFY(LvTest::writeFile(appDir + "/fonts/own/face.ttf", LvTest::readFile(font)));
    // The list starts with a name that is not installed, so initialize must move on to the copied
    // font's family; the suffix limits the search to .ttf.
    QVERIFY(LvTest::writeFile(appDir + "/setting/setting.ini",
                              "[FontSetting]\nfont.family=Absent Family:" + family.toUtf8()
                                  + "\nfont.suffix=ttf\n"));
    CKSAppSetting setting(appDir);
    CKSCustomFonts::initialize(setting);
    QCOMPARE(setting.getFontFamily(), family);
    QVERIFY(QFontDatabase().families().contains(family));
}

void TestTheme::skinAssetsAreValidSvg()
{
    const QString skin = LvTest::programDir() + "/skin";
    // Icons loaded by name; a missing one fails with its name.
    const QStringList needed = {"dark/icon/close.svg",          "dark/dialog/info.svg",
                                "dark/dialog/alert.svg",        "dark/dialog/question.svg",
                                "dark/dialog/error.svg",        "dark/top_icon/image_back.svg",
                                "dark/top_icon/image_forward.svg", "common/cursor/image_choice.svg",
                                "common/cursor/image_zoomin.svg", "common/cursor/image_zoomout.svg"};
    for (const QString &name : needed)
        QVERIFY2(QFile::exists(skin + "/" + name), qPrintable(name));

    int count = 0;
    QDirIterator it(skin, {"*.svg"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QSvgRenderer renderer(path);
        // A file that parses but has no size would draw nothing, so every SVG in the skin tree
        // must pass both checks.
        QVERIFY2(renderer.isValid() && !renderer.defaultSize().isEmpty(), qPrintable(path));
        ++count;
    }
    // The walk must have reached at least as many files as the named list, which catches a search
    // that found nothing.
    QVERIFY(count >= needed.size());
}

void TestTheme::logoResource()
{
    // Registers the lvdata resource collection in this test program so the ':/images' path
    // resolves.
    Q_INIT_RESOURCE(lvdata);
    QSvgRenderer renderer(QStringLiteral(":/images/logo.svg"));
    QVERIFY(renderer.isValid());
    QVERIFY(!renderer.defaultSize().isEmpty());
}

QTEST_MAIN(TestTheme)
#include "test_theme.moc"
