/*
 * Checks the application-settings object against throw-away folders. init() gives each test a
 * fresh environment and program folder. makeSetting() destroys any previous instance before
 * building a new one, so a second call stands for a restart that reads back whatever the first
 * instance wrote. The tests set the program-side setting.ini, the registry or the user file before
 * construction to check which source wins. Other tests check token handling, screen-based scaling,
 * moving and removing the document folder, file permissions, skins and supported file kinds. The
 * token tests rely on the test main starting without a secret store.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "cregistry.h"
#include "loading/cfilekinds.h"
#include "lvtestfixture.h"
#include "lvtestmain.h"
#include "online/csecretstore.h"
#include "shell/cksappsetting.h"

namespace {

// Every group and other permission bit; a path is owner-only when none of them is set.
const QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup
    | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

bool ownerOnly(const QString &path)
{
    // A missing path fails as well, so these checks also prove that the file or folder was
    // created.
    return QFile::exists(path) && (QFile::permissions(path) & kOthers) == QFileDevice::Permissions();
}

} // namespace

// Every test gets a fresh application-data folder and a fresh program folder.
class TestAppSetting : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void defaultsWithoutAnyFile();
    void languageListFallback_data();
    void languageListFallback();
    void shippedProgramDefaults();
    void registryChannelCode();
    void userSettingsRoundTrip();
    void logoutRemovesTokenFromDisk();
    void oldTokenMovesToSecretStore();
    void valueTurnsTextIntoBool_data();
    void valueTurnsTextIntoBool();
    void downloadPath();
    void fontSizes_data();
    void fontSizes();
    void ratios_data();
    void ratios();
    void screenChangeUpdatesRatios();
    void panelSizes();
    void customDataPathRemovesOldDocumentFolder();
    void invalidCustomDataPathFallsBack();
    void storedDocumentPathIsNotTrusted();
    void removeFolderKeepsLinkedContent();
    void removeFolderRefusesLinkAndForeignFolder_data();
    void removeFolderRefusesLinkAndForeignFolder();
    void ownerOnlyPermissions();
    void skinPathsAndTheme();
    void supportFileFormat_data();
    void supportFileFormat();

private:
    // Replaces m_setting and returns the new instance; a pointer from an earlier call is dangling
    // afterwards, which is why tests reassign s or use m_setting.
    CKSAppSetting *makeSetting();
    // Writes the program-side setting.ini that the next makeSetting() reads as defaults; call it
    // before makeSetting().
    void writeProgramDefaults(const QByteArray &ini);

    // Owns the temporary folders; recreated in init() so no test sees another's files.
    std::unique_ptr<LvTestEnvironment> m_env;
    // The single live settings object; makeSetting() replaces it and cleanup() releases it.
    std::unique_ptr<CKSAppSetting> m_setting;
    // Program folder handed to each new CKSAppSetting; shippedProgramDefaults points it at the
    // real program folder instead.
    QString m_appDir;
};

void TestAppSetting::init()
{
    m_env = std::make_unique<LvTestEnvironment>();
    QVERIFY(m_env->isValid());
    m_appDir = m_env->path("program");
    QVERIFY(QDir().mkpath(m_appDir));
}

void TestAppSetting::cleanup()
{
    // The settings object is released before the environment that holds its folders.
    m_setting.reset();
    m_env.reset();
}

CKSAppSetting *TestAppSetting::makeSetting()
{
    // The old instance goes first, so a restart never has two objects holding the same user file.
    m_setting.reset();
    m_setting = std::make_unique<CKSAppSetting>(m_appDir);
    return m_setting.get();
}

void TestAppSetting::writeProgramDefaults(const QByteArray &ini)
{
    QVERIFY(LvTest::writeFile(m_appDir + "/setting/setting.ini", ini));
}

void TestAppSetting::defaultsWithoutAnyFile()
{
    CKSAppSetting *s = makeSetting();
    const QString appData = m_env->appDataPath();
    QCOMPARE(s->getAppDataPath(false), appData);
    // Region 1 picks index 1 of the language list, "chs", which names the user file.
    QCOMPARE(s->getUserSettingFile(), appData + "config_chs.ini");
    QCOMPARE(s->getLanguageAll(), QStringList({"enu", "chs", "cht"}));
    QCOMPARE(s->getLanguageRegion(), 1);
    // -1 means no language has been chosen yet.
    QCOMPARE(s->getDefaultLanguageIndex(), -1);
    QCOMPARE(s->getLanguageIndex(), -1);
    QCOMPARE(s->getThemePath(), QStringLiteral("dark"));
    QCOMPARE(s->getShowStartUp(), QStringLiteral("y"));
    QCOMPARE(s->getLoginModel(), QStringLiteral("vcode"));
    QCOMPARE(s->getAutoLogin(), QStringLiteral("y"));
    QCOMPARE(s->getUserToken(), QString());
    QVERIFY(!s->getUserLogon());
    QCOMPARE(s->getCustomizedSec(), 5);
    QCOMPARE(s->getUserRecordMap(), QVariantMap({{"key", "value"}}));
    QVERIFY(s->isOnlineMode());
    QCOMPARE(s->getChannelCode(), QStringLiteral("000"));
    QCOMPARE(s->getFontFamily(), QStringLiteral("Microsoft YaHei Ui"));
    QCOMPARE(s->getFontSuffix(), QStringLiteral("ttf;TTF"));
    QCOMPARE(s->getAppGuid(), QStringLiteral("{3D1A7C42-9E05-4B8F-A2C6-5F7E0B9D4A13}"));
    QCOMPARE(s->getBackEndUrl(), QStringLiteral("https://api.lumivue.invalid"));
    QCOMPARE(s->getUploadUrl(), QStringLiteral("https://api.lumivue.invalid/api/v1/upload"));
    QCOMPARE(s->getSuperResolutionUrl(), QStringLiteral("https://api.lumivue.invalid/api/v2/tool/superResolution"));
    QCOMPARE(s->getRelayServerPort(), 80);

    // Root and language paths end in a slash; the fonts path does not.
    QCOMPARE(s->getRootPath(false), m_appDir + "/");
    QCOMPARE(s->getLangPath(true), m_appDir + "/language/");
    QCOMPARE(s->getFontsPath(), m_appDir + "/fonts");
    QCOMPARE(s->getProgramSettingFile(), m_appDir + "/setting/setting.ini");
    QCOMPARE(s->getCustomDataPath(), appData);
    QCOMPARE(s->getDocDataPath(), appData + "ksdoc/");
    QCOMPARE(s->getDownloadPath(), appData + "download/");
    QCOMPARE(s->getConfigPath(), appData);
    QCOMPARE(s->getTransferSettingFile(), appData + "transfer.ini");
    QVERIFY(QFileInfo(s->getDocDataPath()).isDir());
    QVERIFY(QFileInfo(s->getQmlImageCachePath(false)).isDir());
    QVERIFY(QFileInfo(s->getTempCachePath(false)).isDir());
    // The true form returns the same folder as a file URL.
    QCOMPARE(s->getTempCachePath(true), QUrl::fromLocalFile(appData + "tmp/").toString());
    QVERIFY(!s->getTerminalCode().isEmpty());
    // The system info string is expected to be at least three fields joined by dashes.
    QCOMPARE(s->getSysInfo().count('-') >= 2, true);

    // Loading writes the user file at once.
    QVERIFY(QFile::exists(appData + "config_chs.ini"));
}

void TestAppSetting::languageListFallback_data()
{
    QTest::addColumn<QByteArray>("ksSetting");
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<int>("region");
    QTest::addColumn<QString>("userFile");
    QTest::newRow("region outside the list")
        << QByteArray("LanguageAll=enu,chs\nLanguageRegion=5\n") << QStringList{"chs"} << 0 << "config_chs.ini";
    QTest::newRow("negative region")
        << QByteArray("LanguageAll=enu,chs\nLanguageRegion=-1\n") << QStringList{"chs"} << 0 << "config_chs.ini";
    QTest::newRow("no list") << QByteArray("LanguageRegion=0\n") << QStringList{"chs"} << 0 << "config_chs.ini";
    // With no LanguageRegion the region defaults to 1, here "chs".
    QTest::newRow("region missing means 1")
        << QByteArray("LanguageAll=enu,chs,cht\n") << QStringList{"enu", "chs", "cht"} << 1 << "config_chs.ini";
    // Region 0 on the full list picks "enu", so the user file name changes with it.
    QTest::newRow("English region")
        << QByteArray("LanguageAll=enu,chs,cht\nLanguageRegion=0\n") << QStringList{"enu", "chs", "cht"} << 0
        << "config_enu.ini";
}

void TestAppSetting::languageListFallback()
{
    QFETCH(QByteArray, ksSetting);
    QFETCH(QStringList, languages);
    QFETCH(int, region);
    QFETCH(QString, userFile);
    writeProgramDefaults("[KSSetting]\n" + ksSetting);
    CKSAppSetting *s = makeSetting();
    QCOMPARE(s->getLanguageAll(), languages);
    QCOMPARE(s->getLanguageRegion(), region);
    QCOMPARE(s->getUserSettingFile(), m_env->appDataPath() + userFile);
}

void TestAppSetting::shippedProgramDefaults()
{
    // Reads the setting.ini that ships with the program instead of a written one.
    m_appDir = LvTest::programDir();
    QVERIFY(QFile::exists(m_appDir + "/setting/setting.ini"));
    CKSAppSetting *s = makeSetting();
    QCOMPARE(s->getLanguageAll(), QStringList({"enu", "chs", "cht"}));
    QCOMPARE(s->getUserSettingFile(), m_env->appDataPath() + "config_chs.ini");
    // Font families and suffixes are colon-separated lists here, with the first family expected to
    // match the built-in default.
    const QStringList families = s->getFontFamily().split(':');
    QCOMPARE(families.first(), QStringLiteral("Microsoft YaHei Ui"));
    QVERIFY(families.contains("Noto Sans CJK SC"));
    QVERIFY(families.contains("DejaVu Sans"));
    QVERIFY(s->getFontSuffix().split(':').contains("otf"));
    QCOMPARE(s->getHelpUrl(), QStringLiteral("https://www.lumivue.invalid/help"));
    QCOMPARE(s->getRelayServerHost(), QStringLiteral("relay.lumivue.invalid"));
    QCOMPARE(s->getAppGuid(), QStringLiteral("{3D1A7C42-9E05-4B8F-A2C6-5F7E0B9D4A13}"));
    QCOMPARE(s->getHomepageUrl(),
             QStringLiteral("https://album.lumivue.invalid/web-online-album-app/views/splash.html"));
    QCOMPARE(s->getUpgradeUrl(), QStringLiteral("https://api.lumivue.invalid/upgradePackage/upgrade"));
    QCOMPARE(s->getCustomizedSec(), 5);
}

void TestAppSetting::registryChannelCode()
{
    // BackEndUrl in [transfer] is the base from which the tool URLs are built, as the matting URL
    // below shows.
    writeProgramDefaults("[KSSetting]\nChannelCode=777\n[transfer]\nBackEndUrl=http://127.0.0.1:8080\n");
    QCOMPARE(makeSetting()->getChannelCode(), QStringLiteral("777"));
    QCOMPARE(m_setting->getMattingUrl(), QStringLiteral("http://127.0.0.1:8080/api/v2/tool/imageMatting"));

    // A registry channel code overrides the file's 777; setting it to an empty string makes the
    // file's value win again.
    CRegistry::setValue("SOFTWARE/lumivue.invalid/SETTINGS", "CHANNELCODE", "123");
    QCOMPARE(makeSetting()->getChannelCode(), QStringLiteral("123"));
    CRegistry::setValue("SOFTWARE/lumivue.invalid/SETTINGS", "CHANNELCODE", QString());
    QCOMPARE(makeSetting()->getChannelCode(), QStringLiteral("777"));
}

void TestAppSetting::userSettingsRoundTrip()
{
    CKSAppSetting *s = makeSetting();
    // setUserToken() is expected to emit afterUserLogin once and mark the user as logged on.
    QSignalSpy login(s, &CKSAppSetting::afterUserLogin);
    s->setShowStartUp("n");
    s->setLanguageIndex(2);
    s->setUserToken("token-1");
    QCOMPARE(login.count(), 1);
    QVERIFY(s->getUserLogon());
    QCOMPARE(s->getUserToken(), QStringLiteral("token-1"));
    s->setAutoSave("n"); // stored only; reaches the file with the next save
    s->setPlayMode(3);
    s->setUserRecordMap({{"tool", "crop"}});

    // Restart: the new instance must read these values back from the user file.
    s = makeSetting();
    QCOMPARE(s->getShowStartUp(), QStringLiteral("n"));
    QCOMPARE(s->getLanguageIndex(), 2);
    // The token is the secret store's; without one running it lasted one session.
    QCOMPARE(s->getUserToken(), QString());
    // The token must not reach the user file in any form.
    QVERIFY(!LvTest::readFile(s->getUserSettingFile()).contains("token-1"));
    QCOMPARE(s->getAutoSave(), QStringLiteral("n"));
    QCOMPARE(s->getPlayMode(), 3);
    QCOMPARE(s->getUserRecordMap(), QVariantMap({{"tool", "crop"}}));
    QVERIFY(!s->getRegisterKstFile());

    // Without the flag a setter only stores.
    s->setSaveWhenModify(false);
    // With setSaveWhenModify(false) this value changes in memory only, so the file still holds the
    // earlier "n".
    s->setShowStartUp("y");
    QSettings file(s->getUserSettingFile(), QSettings::IniFormat);
    QCOMPARE(file.value("KSSetting/ShowStartUp").toString(), QStringLiteral("n"));
}

void TestAppSetting::logoutRemovesTokenFromDisk()
{
    CKSAppSetting *s = makeSetting();
    s->setUserToken("secret-token");
    s->setUserName("someone");
    QSignalSpy gone(s, &CKSAppSetting::notifyUserLogout);
    QSignalSpy afterLogout(s, &CKSAppSetting::afterUserLogout);
    // Logging out must emit notifyUserLogout and afterUserLogout once each, clear the user name,
    // reset the flag to "none" and keep the token out of the file.
    s->setUserLogon(false);
    QCOMPARE(gone.count(), 1);
    QCOMPARE(afterLogout.count(), 1);
    QCOMPARE(s->getUserName(), QString());
    QCOMPARE(s->getUserFlag(), QStringLiteral("none"));
    QVERIFY(!LvTest::readFile(s->getUserSettingFile()).contains("secret-token"));
}

void TestAppSetting::oldTokenMovesToSecretStore()
{
    // The first instance only finds the user file's path; it is released before the file is
    // overwritten with a plain-text token.
    const QString file = makeSetting()->getUserSettingFile();
    m_setting.reset();
    // The other keys must survive the move unchanged.
    QVERIFY(LvTest::writeFile(file, "[KSSetting]\nShowStartUp=n\nUserToken=old-token-42\nAutoLogin=n\n"));
    CKSAppSetting *s = makeSetting();
    QCOMPARE(s->getUserToken(), QStringLiteral("old-token-42"));
    const QByteArray stored = LvTest::readFile(file);
    // On load the token is taken out of the file, its key included.
    QVERIFY2(!stored.contains("old-token-42") && !stored.contains("UserToken"), stored.constData());
    QCOMPARE(s->getShowStartUp(), QStringLiteral("n"));
    QCOMPARE(s->getAutoLogin(), QStringLiteral("n"));
    // Reading the store afterwards does not take the moved token back.
    QSignalSpy loaded(s->secretStore(), &CSecretStore::loaded);
    // The store may already have loaded; otherwise wait up to ten seconds for its loaded signal.
    if (!s->secretStore()->isLoaded())
        QVERIFY(loaded.wait(10000));
    QCOMPARE(s->getUserToken(), QStringLiteral("old-token-42"));
    // A save after the store has loaded must still keep the token out of the file.
    s->saveSetting();
    QVERIFY(!LvTest::readFile(file).contains("old-token-42"));
}

void TestAppSetting::valueTurnsTextIntoBool_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QVariant>("expected");
    // Only "true" and "false" in any letter case become bools; other text, digits included, stays
    // a string.
    QTest::newRow("TRUE") << QByteArray("TRUE") << QVariant(true);
    QTest::newRow("False") << QByteArray("False") << QVariant(false);
    QTest::newRow("other text") << QByteArray("yes") << QVariant(QStringLiteral("yes"));
    QTest::newRow("number text") << QByteArray("42") << QVariant(QStringLiteral("42"));
}

void TestAppSetting::valueTurnsTextIntoBool()
{
    QFETCH(QByteArray, stored);
    QFETCH(QVariant, expected);
    CKSAppSetting *s = makeSetting();
    QFile file(s->getUserSettingFile());
    QVERIFY(file.open(QIODevice::Append));
    // Written after the object has loaded; the rows expect value() to see the appended group
    // anyway.
    file.write("\n[extra]\nx=" + stored + "\n");
    file.close();

    const QVariant value = s->value("extra/x");
    QCOMPARE(value.type(), expected.type());
    QCOMPARE(value, expected);
    // A missing key returns the given default.
    QCOMPARE(s->value("extra/missing", 7), QVariant(7));

    s->setValue("transfer/auto_open", true);
    QCOMPARE(s->value("transfer/auto_open"), QVariant(true));
}

void TestAppSetting::downloadPath()
{
    CKSAppSetting *s = makeSetting();
    s->setDownloadPath(m_env->path("dl"));
    // A trailing slash is appended; the next makeSetting() shows the choice is saved.
    QCOMPARE(s->getDownloadPath(), m_env->path("dl") + "/");
    QCOMPARE(makeSetting()->getDownloadPath(), m_env->path("dl") + "/");
}

void TestAppSetting::fontSizes_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("screenWidth");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("expected");
    // English (index 0) shrinks sizes: 9 and 10 become 8, 14 becomes 12; Chinese and an unset
    // language keep the size at the 1920 design width.
    QTest::newRow("English 9 -> 8") << 0 << 1920 << 9 << 8;
    QTest::newRow("English 14 -> 12") << 0 << 1920 << 14 << 12;
    QTest::newRow("English 10 -> 8") << 0 << 1920 << 10 << 8;
    QTest::newRow("Chinese keeps 9") << 1 << 1920 << 9 << 9;
    QTest::newRow("unset language keeps 14") << -1 << 1920 << 14 << 14;
    // Half the design width halves the result: English 14 becomes 12, then 12 × 960 / 1920 = 6.
    QTest::newRow("half-wide screen") << 0 << 960 << 14 << 6;
    // Chinese 13 × 2560 / 1920 = 17.33, truncated to 17.
    QTest::newRow("wide screen truncates") << 1 << 2560 << 13 << 17;
}

void TestAppSetting::fontSizes()
{
    QFETCH(int, language);
    QFETCH(int, screenWidth);
    QFETCH(int, size);
    QFETCH(int, expected);
    CKSAppSetting *s = makeSetting();
    s->setLanguageIndex(language);
    s->setScreenSize(QSize(screenWidth, 1080));
    QCOMPARE(s->getFontSize(size), expected);

    s->setFontPlusSize(2);
    const QVariantMap map = s->getFontSizes();
    // The map holds font8 to font31, 24 keys; each value is that size's result plus the plus size
    // of 2.
    QCOMPARE(map.size(), 24);
    QVERIFY(map.contains("font8") && map.contains("font31"));
    if (size >= 8 && size <= 31)
        QCOMPARE(map.value(QStringLiteral("font%1").arg(size)).toInt(), expected + 2);
}

void TestAppSetting::ratios_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    // The design size is 1920×1080 for landscape; portrait screens are compared with 1080×1920, so
    // 1200×1920 gives a width of 1200 / 1080 and a height of 1.0. The square 1080×1080 counts as
    // landscape: width 1080 / 1920 = 0.5625, height 1.0.
    QTest::newRow("design size") << QSize(1920, 1080) << 1.0 << 1.0;
    QTest::newRow("portrait 1080x1920") << QSize(1080, 1920) << 1.0 << 1.0;
    QTest::newRow("landscape 2560x1440") << QSize(2560, 1440) << 2560 / 1920.0 << 1440 / 1080.0;
    QTest::newRow("landscape 1280x1024") << QSize(1280, 1024) << 1280 / 1920.0 << 1024 / 1080.0;
    QTest::newRow("portrait 1200x1920") << QSize(1200, 1920) << 1200 / 1080.0 << 1.0;
    QTest::newRow("square") << QSize(1080, 1080) << 1080 / 1920.0 << 1.0;
}

void TestAppSetting::ratios()
{
    QFETCH(QSize, screen);
    QFETCH(double, width);
    QFETCH(double, height);
    // The static helper and the object after setScreenSize() must give the same ratios.
    const QSizeF ratios = CKSAppSetting::scaleRatios(screen);
    QVERIFY(qAbs(ratios.width() - width) < 1e-6);
    QVERIFY(qAbs(ratios.height() - height) < 1e-6);

    CKSAppSetting *s = makeSetting();
    s->setScreenSize(screen);
    QVERIFY(qAbs(s->getObjectWidthRatio() - width) < 1e-6);
    QVERIFY(qAbs(s->getObjectHeightRatio() - height) < 1e-6);
    // The widthRatio property exposes the same value as the getter.
    QCOMPARE(s->property("widthRatio").toFloat(), s->getObjectWidthRatio());
    // The font-size ratio follows the width alone.
    QVERIFY(qAbs(s->getFontSizeRatio() - screen.width() / 1920.0) < 1e-9);
}

void TestAppSetting::screenChangeUpdatesRatios()
{
    CKSAppSetting *s = makeSetting();
    s->setScreenSize(QSize(1920, 1080));
    QSignalSpy desktop(s, &CKSAppSetting::desktopSizeChanged);
    QSignalSpy width(s, &CKSAppSetting::widthRatioChanged);
    QSignalSpy fonts(s, &CKSAppSetting::fontSizesChanged);
    // Turning the screen emits desktopSizeChanged once with the new size first and the old size
    // second, plus one width-ratio and one font-size signal.
    s->setScreenSize(QSize(1080, 1920));
    QCOMPARE(desktop.count(), 1);
    QCOMPARE(desktop.first().at(0).toSize(), QSize(1080, 1920));
    QCOMPARE(desktop.first().at(1).toSize(), QSize(1920, 1080));
    QCOMPARE(width.count(), 1);
    QCOMPARE(fonts.count(), 1);
    QVERIFY(s->isVerticalTablet());
}

void TestAppSetting::panelSizes()
{
    CKSAppSetting *s = makeSetting();
    // The left panel starts at 48.
    QCOMPARE(s->getWorkArea().value("left").toInt(), 48);
    QSignalSpy changed(s, &CKSAppSetting::workAreaChanged);
    s->setLeftPanelSize(60);
    // A maximised right panel is 680 wide for "programObject" and 360 for any other page;
    // minimised it is 52 in these rows.
    s->setRightPanelSize("max", "programObject");
    QCOMPARE(s->getWorkArea().value("rightPanelWidth").toInt(), 680);
    s->setRightPanelSize("max", "other");
    QCOMPARE(s->getWorkArea().value("rightPanelWidth").toInt(), 360);
    s->setRightPanelSize("min", "other");
    QCOMPARE(s->getWorkArea().value("rightPanelWidth").toInt(), 52);
    QCOMPARE(s->getWorkArea().value("left").toInt(), 60);
    // Four setter calls, four workAreaChanged signals.
    QCOMPARE(changed.count(), 4);
}

void TestAppSetting::customDataPathRemovesOldDocumentFolder()
{
    CKSAppSetting *s = makeSetting();
    const QString oldDoc = s->getDocDataPath();
    QVERIFY(LvTest::writeFile(oldDoc + "page/content.bin", "x"));
    QVERIFY(LvTest::writeFile(oldDoc + "readonly.txt", "x"));
    // A read-only file inside must not stop the old folder's removal.
    QVERIFY(QFile::setPermissions(oldDoc + "readonly.txt", QFileDevice::ReadOwner));
    const QString custom = m_env->path("custom");
    QVERIFY(QDir().mkpath(custom));

    s->setCustomDataPath(custom);
    QVERIFY(!QFileInfo::exists(oldDoc));
    // The new data path gains a trailing slash and a ksdoc folder is created beneath it.
    QCOMPARE(s->getCustomDataPath(), custom + "/");
    QCOMPARE(s->getDocDataPath(), custom + "/ksdoc/");
    QVERIFY(QFileInfo(s->getDocDataPath()).isDir());

    // The choice survives a restart.
    QCOMPARE(makeSetting()->getDocDataPath(), custom + "/ksdoc/");

    // A folder chosen inside the current document folder is not removed with it.
    const QString inner = custom + "/ksdoc/inner";
    // The new folder lies inside the current document folder; removing the old folder would delete
    // the new one, so the new ksdoc must still exist.
    QVERIFY(QDir().mkpath(inner));
    m_setting->setCustomDataPath(inner);
    QCOMPARE(m_setting->getDocDataPath(), inner + "/ksdoc/");
    QVERIFY(QFileInfo(inner + "/ksdoc/").isDir());
}

void TestAppSetting::invalidCustomDataPathFallsBack()
{
    CKSAppSetting *s = makeSetting();
    const QString custom = m_env->path("custom");
    QVERIFY(QDir().mkpath(custom));
    s->setCustomDataPath(custom);

    // A folder that does not exist falls back to the application-data folder. The ksdoc folder
    // under the previous custom path is removed, but the custom folder itself stays.
    s->setCustomDataPath(m_env->path("does-not-exist"));
    QCOMPARE(s->getCustomDataPath(), m_env->appDataPath());
    QCOMPARE(s->getDocDataPath(), m_env->appDataPath() + "ksdoc/");
    QVERIFY(!QFileInfo::exists(custom + "/ksdoc"));
    QVERIFY(QFileInfo(custom).isDir());

    // A relative name also falls back.
    s->setCustomDataPath("x");
    QCOMPARE(s->getCustomDataPath(), m_env->appDataPath());

    // A stored folder that has gone falls back at load.
    s->setCustomDataPath(custom);
    m_setting.reset();
    // The saved folder is deleted between runs, so the next load must fall back.
    QVERIFY(QDir(custom).removeRecursively());
    QCOMPARE(makeSetting()->getCustomDataPath(), m_env->appDataPath());
}

void TestAppSetting::storedDocumentPathIsNotTrusted()
{
    // The document folder is deleted with its content, so it is never taken from the file.
    const QString victim = m_env->path("victim");
    QVERIFY(LvTest::writeFile(victim + "/precious.txt", "keep"));
    CKSAppSetting *s = makeSetting();
    const QString userFile = s->getUserSettingFile();
    m_setting.reset();
    {
        QSettings file(userFile, QSettings::IniFormat);
        // A crafted DocDataPath is written into the user file while no instance holds it.
        file.setValue("KSSetting/DocDataPath", victim + "/");
    }
    s = makeSetting();
    // The document folder is always derived, never read from the file.
    QCOMPARE(s->getDocDataPath(), m_env->appDataPath() + "ksdoc/");
    const QString custom = m_env->path("custom");
    QVERIFY(QDir().mkpath(custom));
    // Moving the data path removes the current document folder; had the stored path been used,
    // victim would be the folder deleted.
    s->setCustomDataPath(custom);
    QVERIFY(QFile::exists(victim + "/precious.txt"));
}

void TestAppSetting::removeFolderKeepsLinkedContent()
{
    const QString outside = m_env->path("outside");
    QVERIFY(LvTest::writeFile(outside + "/keep.txt", "keep"));
    const QString doc = m_env->path("doc");
    // A hidden file and a link to a folder outside are both inside the folder to remove.
    QVERIFY(LvTest::writeFile(doc + "/sub/.hidden", "x"));
    QVERIFY(QFile::link(outside, doc + "/sub/link"));

    QVERIFY(CKSAppSetting::removeFolder(doc));
    QVERIFY(!QFileInfo::exists(doc));
    // The link is removed without following it, so the outside content stays.
    QVERIFY(QFile::exists(outside + "/keep.txt"));
    // Removing a folder that is already gone counts as success.
    QVERIFY(CKSAppSetting::removeFolder(doc)); // already gone
}

// The document folder emptied at exit may have been replaced by a link or be
// somebody else's: then nothing is removed.
void TestAppSetting::removeFolderRefusesLinkAndForeignFolder_data()
{
    QTest::addColumn<bool>("foreign");
    QTest::newRow("a link to another folder") << false;
    QTest::newRow("another user's folder") << true;
}

void TestAppSetting::removeFolderRefusesLinkAndForeignFolder()
{
    QFETCH(bool, foreign);
    const QString other = m_env->path("other");
    QVERIFY(LvTest::writeFile(other + "/precious.txt", "keep"));
    QString doc = m_env->path("ksdoc");
    if (foreign) {
        if (::geteuid() != 0)
            QSKIP("needs root to give a folder to another user");
        // Hands the folder to another uid; only root may do that, hence the skip above.
        QVERIFY(::chown(QFile::encodeName(other).constData(), 65534, 65534) == 0);
        doc = other;
    } else {
        QVERIFY(QFile::link(other, doc));
    }
    QVERIFY(!CKSAppSetting::removeFolder(doc));
    // The same refusal must hold with a trailing slash.
    QVERIFY(!CKSAppSetting::removeFolder(doc + "/"));
    QVERIFY(QFile::exists(other + "/precious.txt"));
}

void TestAppSetting::ownerOnlyPermissions()
{
    CKSAppSetting *s = makeSetting();
    // Setting a token and a value triggers writes, so the files and folders checked below exist.
    s->setUserToken("token-2");
    s->setValue("transfer/auto_open", false);
    QVERIFY(ownerOnly(m_env->appDataPath()));
    QVERIFY(ownerOnly(s->getUserSettingFile()));
    QVERIFY(ownerOnly(s->getDocDataPath()));
    QVERIFY(ownerOnly(s->getTempCachePath(false)));
    QVERIFY(ownerOnly(s->getPluginDataPath()));

    // A file loosened by hand is tightened again by the next save.
    QVERIFY(QFile::setPermissions(s->getUserSettingFile(), QFile::permissions(s->getUserSettingFile())
                                                               | QFileDevice::ReadOther));
    s->saveSetting();
    QVERIFY(ownerOnly(s->getUserSettingFile()));
}

void TestAppSetting::skinPathsAndTheme()
{
    QVERIFY(LvTest::writeFile(m_appDir + "/skin/dark/color.json", R"({"mainBg": "#101010"})"));
    QVERIFY(LvTest::writeFile(m_appDir + "/skin/light/color.json", R"({"mainBg": "#EEEEEE"})"));
    CKSAppSetting *s = makeSetting();
    QCOMPARE(s->getSkinPath(false), m_appDir + "/skin/dark/");
    // With true the skin path is returned as a file URL.
    QCOMPARE(s->getSkinPath(true), "file://" + m_appDir + "/skin/dark/");
    QCOMPARE(s->getFullSkinPath(), "file://" + m_appDir + "/skin/dark/");
    QCOMPARE(s->getCommonSkinPath(), "file://" + m_appDir + "/skin/common/");
    QCOMPARE(s->getCommonSkinFilePath(), m_appDir + "/skin/common/");
    QCOMPARE(s->getThemeColor().value("mainBg").toString(), QStringLiteral("#101010"));

    QSignalSpy colors(s, &CKSAppSetting::themeColorChanged);
    QSignalSpy skin(s, &CKSAppSetting::fullSkinPathChanged);
    // Changing the theme emits themeColorChanged and fullSkinPathChanged once each, reloads the
    // colours from the new color.json and is saved for the next start.
    s->setThemePath("light");
    QCOMPARE(colors.count(), 1);
    QCOMPARE(skin.count(), 1);
    QCOMPARE(s->property("themeColor").toMap().value("mainBg").toString(), QStringLiteral("#EEEEEE"));
    QCOMPARE(s->getFullSkinPath(), "file://" + m_appDir + "/skin/light/");
    QCOMPARE(makeSetting()->getThemePath(), QStringLiteral("light"));

    // A theme without colours leaves the map empty for the pages' own fallbacks.
    m_setting->setThemePath("none");
    QVERIFY(m_setting->getThemeColor().isEmpty());

    QVERIFY(LvTest::writeFile(m_appDir + "/skin/none/text/license_en.txt", "License text"));
    // Region 1 reads license.txt, so an English-only licence gives an empty string.
    QCOMPARE(m_setting->getUserLicense(), QString()); // Chinese region reads license.txt
    QVERIFY(LvTest::writeFile(m_appDir + "/skin/none/text/license.txt", "许可"));
    QCOMPARE(m_setting->getUserLicense(), QStringLiteral("许可"));
}

void TestAppSetting::supportFileFormat_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("supported");
    // The extension match ignores case and uses only the text after the last dot.
    QTest::newRow("upper-case JPG") << "/pictures/IMG_0001.JPG" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("part of an extension") << "a.jp" << false;
    QTest::newRow("zip") << "archive.zip" << false;
    QTest::newRow("zephrola document") << "plan.zmd" << true;
    QTest::newRow("zephrola template") << "plan.zmt" << true;
    QTest::newRow("raw in the starred part") << "shot.CR3" << true;
    QTest::newRow("second literal") << "scan.tga" << true;
    QTest::newRow("text file") << "notes.txt" << false;
    QTest::newRow("only the last dot counts") << "photo.jpg.txt" << false;
    QTest::newRow("no dot, not in the list") << "README" << false;
}

void TestAppSetting::supportFileFormat()
{
    QFETCH(QString, name);
    QFETCH(bool, supported);
    // The static check and the settings object's wrapper must agree.
    QCOMPARE(CFileKinds::supportFileFormat(name), supported);
    QCOMPARE(makeSetting()->supportFileFormat(name), supported);
    // The openable list is space-separated patterns, and these entries must close it in this
    // order.
    QVERIFY(
        CFileKinds::openableExtensions().endsWith("*.cr3 .pcx .tga .dds .svg .avif .heic .heif .jxl .xcf .exr .qoi"));
}

LV_QTEST_MAIN_WITHOUT_SECRET_STORE(TestAppSetting)
#include "test_appsetting.moc"
