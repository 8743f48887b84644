/*
 * Holds the program's settings in one shared object. The constructor derives the program and data
 * folders from the program directory. It reads program defaults from setting/setting.ini plus a
 * channel code from the registry, then the user's per-language INI in the app data folder. It also
 * computes screen ratios and a font size table. Setters change a field and then save at once, save
 * only when m_saveWhenModify is set, or just emit a change signal. The destructor writes
 * everything back, and the login token is kept out of the INI both on load and on save.
 */
#include "cksappsetting.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QSettings>
#include <QSysInfo>
#include <QUrl>

#include "cksprivatefiles.h"
#include "cksthemecolor.h"
#include "cownfolder.h"
#include "cprograminfo.h"
#include "cregistry.h"
#include "cscreeninfo.h"
#include "cspecialfolder.h"
#include "cterminalcode.h"
#include "kslog.h"
#include "loading/cfilekinds.h"
#include "online/csecretstore.h"

namespace {

// Layout ratios and font ratios are measured against this 1920x1080 design size.
const QSize kDesignSize(1920, 1080);
const char kRegistryKey[] = "SOFTWARE/lumivue.invalid/SETTINGS";
const char kDefaultUserRecord[] = "{\"key\":\"value\"}";

// Built-in service addresses: a placeholder host of ours, replaced through
// "setting/setting.ini" by the service the program is pointed at.
const char kBackEndUrl[] = "https://api.lumivue.invalid";
const char kRelayServerHost[] = "relay.lumivue.invalid";
const char kAlbumUrl[] = "https://album.lumivue.invalid";
const char kDownloadAppUrl[] = "https://www.lumivue.invalid/app";
const char kOfficialWebsite[] = "https://www.lumivue.invalid";
const char kAccountCenterUrl[] = "https://account.lumivue.invalid";
const char kHelpUrl[] = "https://www.lumivue.invalid/help";
const char kDuskfenUrl[] = "https://partner.lumivue.invalid";
const char kCloudPrintingUrl[] = "https://print.lumivue.invalid";

// Example: "C:\Data" becomes "C:/Data/". A path that already ends in '/' gets no second one.
QString withSlash(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

bool isUsableFolder(const QString &path)
{
    // Text shorter than two characters, such as "" or "/", is refused. A trailing slash is dropped
    // before checking that the folder exists.
    if (path.size() < 2)
        return false;
    QString folder = path;
    if (folder.endsWith(QLatin1Char('/')) && folder.size() > 1)
        folder.chop(1);
    return QFileInfo(folder).isDir();
}

QString settingText(const QSettings &settings, const QString &key, const QString &defaultValue)
{
    const QVariant value = settings.value(key, defaultValue);
    // An unquoted text with commas comes back as a list.
    if (value.type() == QVariant::StringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

QVariantMap parseUserRecord(const QString &text)
{
    // Text that is not a JSON object gives an empty map.
    return QJsonDocument::fromJson(text.toUtf8()).object().toVariantMap();
}

} // namespace

CKSAppSetting *CKSAppSetting::s_instance = nullptr;

// The instance is created on first use with the running program's directory and lasts until
// destroyInstance or its deletion.
CKSAppSetting *CKSAppSetting::instance()
{
    if (!s_instance)
        s_instance = new CKSAppSetting(QCoreApplication::applicationDirPath());
    return s_instance;
}

CKSAppSetting *CKSAppSetting::createInstance(const QString &appDir)
{
    // Deleting the old instance runs its destructor, which saves its settings before the new
    // instance reads them.
    delete s_instance;
    s_instance = new CKSAppSetting(appDir);
    return s_instance;
}

void CKSAppSetting::destroyInstance()
{
    // Deleting the instance saves its settings through the destructor.
    delete s_instance;
    s_instance = nullptr;
}

CKSAppSetting::CKSAppSetting(const QString &appDir, QObject *parent)
    : QObject(parent)
    , m_appGuid(QStringLiteral("{3D1A7C42-9E05-4B8F-A2C6-5F7E0B9D4A13}"))
    , m_fontFamily(QStringLiteral("Microsoft YaHei Ui"))
    , m_fontPaths(QStringLiteral("/usr/share/fonts"))
    , m_fontSuffix(QStringLiteral("ttf;TTF"))
    , m_languageAll({QStringLiteral("enu"), QStringLiteral("chs"), QStringLiteral("cht")})
    , m_channelCode(QStringLiteral("000"))
    , m_relayServerHost(QString::fromLatin1(kRelayServerHost))
    , m_albumUrl(QString::fromLatin1(kAlbumUrl))
    , m_downloadAppUrl(QString::fromLatin1(kDownloadAppUrl))
    , m_backEndUrl(QString::fromLatin1(kBackEndUrl))
    , m_officialWebsite(QString::fromLatin1(kOfficialWebsite))
    , m_accountCenterUrl(QString::fromLatin1(kAccountCenterUrl))
    , m_helpUrl(QString::fromLatin1(kHelpUrl))
    , m_duskfenUrl(QString::fromLatin1(kDuskfenUrl))
    , m_cloudPrintingUrl(QString::fromLatin1(kCloudPrintingUrl))
    , m_autoLogin(QStringLiteral("y"))
    , m_theme(QStringLiteral("dark"))
    , m_screenSize(kDesignSize)
    , m_userFlag(QStringLiteral("none"))
{
    // Example: a program directory "/opt/lv" gives the root "/opt/lv/" and the skins
    // "/opt/lv/skin/". Swapping "/sound/" for "/setting/" in the sound folder gives the program
    // defaults "/opt/lv/setting/setting.ini".
    const QString dir = QDir::fromNativeSeparators(appDir);
    m_rootPath = dir + QStringLiteral("/");
    m_skinRoot = dir + QStringLiteral("/skin/");
    m_langPath = dir + QStringLiteral("/language/");
    m_soundPath = dir + QStringLiteral("/sound/");
    m_fontsPath = m_rootPath + QStringLiteral("fonts");
    QString settingFolder = m_soundPath;
    settingFolder.replace(QStringLiteral("/sound/"), QStringLiteral("/setting/"));
    m_programSettingFile = settingFolder + QStringLiteral("setting.ini");

    const QString roaming = CSpecialFolder::appData();
    // When the platform gives no roaming folder, data goes beside the program in "AppData/".
    m_appDataPath = roaming.isEmpty() ? dir + QStringLiteral("/AppData/")
                                      : withSlash(roaming) + QStringLiteral("lumivue/");
    CKSPrivateFiles::makeFolder(m_appDataPath);
    // Custom data and its ksdoc folder stay in the app data folder until the user file names
    // another folder.
    m_customDataPath = m_appDataPath;
    m_docDataPath = m_customDataPath + QStringLiteral("ksdoc/");
    CKSPrivateFiles::makeFolder(m_docDataPath);

    // Tests run in a scope of their own, so they never touch the user's real secrets.
    const QString scope = qEnvironmentVariable("LUMIVUE_SCOPE");
    // The store is made before loadSetting because loading may move an old token into it. With
    // LUMIVUE_SCOPE set to "test", its name is "lumivue-test".
    m_secrets =
        new CSecretStore(scope.isEmpty() ? QStringLiteral("lumivue") : QStringLiteral("lumivue-") + scope, this);
    loadSetting();
    m_secrets->load();

    m_qmlImageCachePath = m_appDataPath + QStringLiteral("QmlImageCache");
    CKSPrivateFiles::makeFolder(m_qmlImageCachePath);
    m_tempCachePath = m_appDataPath + QStringLiteral("tmp/");
    CKSPrivateFiles::makeFolder(m_tempCachePath);

    // An empty work area keeps the 1920x1080 design size and a font ratio of 1. A work area 1366
    // wide gives 1366/1920, about 0.71.
    const QRect workArea = CScreenInfo::workArea();
    if (!workArea.isEmpty())
        m_screenSize = workArea.size();
    m_fontSizeRatio = m_screenSize.width() / double(kDesignSize.width());

    m_workArea = {{QStringLiteral("left"), 48},          {QStringLiteral("top"), 80},
                  {QStringLiteral("rightPanelWidth"), 360}, {QStringLiteral("footBarHeight"), 0},
                  {QStringLiteral("x_offset"), 16},      {QStringLiteral("y_offset"), 16}};
    // Font sizes are filled after loading because they depend on the language index and the user's
    // added size.
    fillFontSizes();
    watchPrimaryScreen();
}

CKSAppSetting::~CKSAppSetting()
{
    // All settings are written on destruction, whether or not saving on change is on.
    saveSetting();
    // Only the shared instance clears the pointer, so deleting any other object leaves the
    // singleton in place.
    if (s_instance == this)
        s_instance = nullptr;
}

QSizeF CKSAppSetting::scaleRatios(const QSize &screen)
{
    // Landscape screens are compared with 1920x1080 and portrait ones with 1080x1920. Example:
    // 1280x720 gives 0.667 for both, and 1080x1920 gives 1 and 1.
    if (screen.width() >= screen.height())
        return QSizeF(screen.width() / float(kDesignSize.width()),
                      screen.height() / float(kDesignSize.height()));
    return QSizeF(screen.width() / float(kDesignSize.height()),
                  screen.height() / float(kDesignSize.width()));
}

// Only a real folder of ours is emptied: through a link, or in a folder
// somebody else made, the removal would reach files that are not the program's.
bool CKSAppSetting::removeFolder(const QString &path)
{
    QDir folder(path);
    const QFileInfo info(QDir::cleanPath(path));
    // A path with nothing there counts as already removed. A dangling link still exists as a link,
    // so it goes on to the ownership check.
    if (!info.exists() && !info.isSymLink())
        return true;
    // Returns false without deleting anything when the ownership check fails.
    if (!COwnFolder::isOwned(QDir::cleanPath(path)))
        return false;
    return folder.removeRecursively();
}

// ---- loading and saving ----

void CKSAppSetting::loadSetting()
{
    // Program defaults load first because the user file uses several of them, such as the play
    // settings, as its own defaults.
    loadProgramDefaults();
    KSLog::write(QStringLiteral("LoadSetting setting path:") + getUserSettingFile());
    loadUserSettings();

    updateSkinPaths();
    // updateSkinPaths can already save while the flag still holds the value read from the file;
    // after that, the flag in memory is false whatever the file said.
    m_registerKstFile = false;
}

void CKSAppSetting::loadProgramDefaults()
{
    // Without the file, all the constructor's defaults stay as they are.
    if (!QFileInfo::exists(m_programSettingFile))
        return;
    QSettings ini(m_programSettingFile, QSettings::IniFormat);
    ini.setIniCodec("UTF-8");

    m_enablePuzzle = ini.value(QStringLiteral("HomePage/enablePuzzle"), false).toBool();
    m_appGuid = settingText(ini, QStringLiteral("HomePage/appguid"), m_appGuid);

    m_fontFamily = settingText(ini, QStringLiteral("FontSetting/font.family"), m_fontFamily);
    m_fontPaths = settingText(ini, QStringLiteral("FontSetting/font.paths"), m_fontPaths);
    m_fontSuffix = settingText(ini, QStringLiteral("FontSetting/font.suffix"), m_fontSuffix);

    // An absent key reads as an empty list, which the check below replaces.
    m_languageAll = ini.value(QStringLiteral("KSSetting/LanguageAll")).toStringList();
    m_languageRegion = ini.value(QStringLiteral("KSSetting/LanguageRegion"), 1).toInt();
    // The default region 1 needs at least two languages. Example: three languages with region 3 is
    // out of range, so the list becomes just "chs" with region 0.
    if (m_languageAll.isEmpty() || m_languageRegion < 0 || m_languageRegion >= m_languageAll.size()) {
        m_languageAll = QStringList{QStringLiteral("chs")};
        m_languageRegion = 0;
    }
    m_defaultLanguageIndex = ini.value(QStringLiteral("KSSetting/LanguageIndex"), -1).toInt();
    m_onlineMode = ini.value(QStringLiteral("KSSetting/OnlineMode"), true).toBool();
    m_channelCode = settingText(ini, QStringLiteral("KSSetting/ChannelCode"), m_channelCode);

    m_relayServerHost = settingText(ini, QStringLiteral("transfer/serverip"), m_relayServerHost);
    m_relayServerPort = ini.value(QStringLiteral("transfer/serverport"), 80).toInt();
    m_albumUrl = settingText(ini, QStringLiteral("transfer/url"), m_albumUrl);
    m_downloadAppUrl = settingText(ini, QStringLiteral("transfer/downloadappurl"), m_downloadAppUrl);
    m_backEndUrl = settingText(ini, QStringLiteral("transfer/BackEndUrl"), m_backEndUrl);
    m_officialWebsite = settingText(ini, QStringLiteral("transfer/OfficialWebsite"), m_officialWebsite);
    m_accountCenterUrl = settingText(ini, QStringLiteral("transfer/AccountCenterUrl"), m_accountCenterUrl);
    m_helpUrl = settingText(ini, QStringLiteral("transfer/AhelpUrl"), m_helpUrl);
    m_duskfenUrl = settingText(ini, QStringLiteral("transfer/ADuskfenUrl"), m_duskfenUrl);
    m_cloudPrintingUrl = settingText(ini, QStringLiteral("transfer/CloudPrinting"), m_cloudPrintingUrl);

    m_playRange = ini.value(QStringLiteral("PlaySetting/playRange"), 0).toInt();
    m_playMode = ini.value(QStringLiteral("PlaySetting/playMode"), 0).toInt();
    m_autoplayType = ini.value(QStringLiteral("PlaySetting/autoType"), 0).toInt();
    m_customizedSec = ini.value(QStringLiteral("PlaySetting/customizedSec"), 5).toInt();

    // The installer records the distribution channel per user; without it the file's code stays.
    const QString registryCode =
        CRegistry::value(QString::fromLatin1(kRegistryKey), QStringLiteral("CHANNELCODE")).toString();
    if (!registryCode.isEmpty())
        m_channelCode = registryCode;
}

void CKSAppSetting::loadUserSettings()
{
    const QString file = getUserSettingFile();
    // Whether the file existed before reading decides, at the end, whether a stored data folder is
    // applied.
    const bool exists = QFileInfo::exists(file);
    QSettings ini(file, QSettings::IniFormat);
    ini.setIniCodec("UTF-8");

    // A missing file gives every key its default.
    m_languageIndex = ini.value(QStringLiteral("KSSetting/LanguageIndex"), -1).toInt();
    m_showStartUp = settingText(ini, QStringLiteral("KSSetting/ShowStartUp"), QStringLiteral("y"));
    m_loginModel = settingText(ini, QStringLiteral("KSSetting/LoginModel"), QStringLiteral("vcode"));
    // The old plain token is read early, stored and removed from the file before any other key.
    moveTokenToSecretStore(ini);
    m_autoLogin = settingText(ini, QStringLiteral("KSSetting/AutoLogin"), QStringLiteral("y"));
    m_fontPlusSize = ini.value(QStringLiteral("KSSetting/FontPlusSize"), 0).toInt();
    m_registerKstFile = ini.value(QStringLiteral("KSSetting/registerKstFile"), true).toBool();
    m_showRuler = settingText(ini, QStringLiteral("KSSetting/ShowRuler"), QStringLiteral("y"));
    m_rulerUnit = settingText(ini, QStringLiteral("KSSetting/RulerUnit"), QStringLiteral("px"));
    m_autoSave = settingText(ini, QStringLiteral("KSSetting/AutoSave"), QStringLiteral("y"));
    m_autoSelect = settingText(ini, QStringLiteral("KSSetting/AutoSelect"), QStringLiteral("y"));
    m_showTopMenuText = ini.value(QStringLiteral("KSSetting/ShowTopMenuText"), true).toBool();
    m_userRecord = parseUserRecord(
        settingText(ini, QStringLiteral("KSSetting/UserRecord"), QString::fromLatin1(kDefaultUserRecord)));
    m_preservePassword = ini.value(QStringLiteral("KSSetting/PreservePassword"), false).toBool();
    m_theme = settingText(ini, QStringLiteral("KSSetting/theme"), QStringLiteral("dark"));
    m_addObjSelected = ini.value(QStringLiteral("KSSetting/addObjSelected"), true).toBool();
    m_addObjKeepPrint = ini.value(QStringLiteral("KSSetting/addObjKeepPrint"), false).toBool();
    // The play settings from the program file serve as defaults here, so the user file overrides
    // them key by key.
    m_playRange = ini.value(QStringLiteral("PlaySetting/playRange"), m_playRange).toInt();
    m_playMode = ini.value(QStringLiteral("PlaySetting/playMode"), m_playMode).toInt();
    m_autoplayType = ini.value(QStringLiteral("PlaySetting/autoType"), m_autoplayType).toInt();
    m_customizedSec = ini.value(QStringLiteral("PlaySetting/customizedSec"), m_customizedSec).toInt();
    // Without a stored path, downloads go to "download/" in the app data folder.
    m_downloadPath = settingText(ini, QStringLiteral("transfer/downloadPath"),
                                 m_appDataPath + QStringLiteral("download/"));
    // With no user file, custom data stays in the app data folder chosen by the constructor.
    if (exists)
        applyCustomDataPath(settingText(ini, QStringLiteral("KSSetting/CustomDataPath"), m_appDataPath));
}

// Earlier versions kept the token in the clear in this file: it moves to the
// secret store and leaves the file at once.
void CKSAppSetting::moveTokenToSecretStore(QSettings &ini)
{
    const QString key = QStringLiteral("KSSetting/UserToken");
    if (!ini.contains(key))
        return;
    const QString token = settingText(ini, key, QString());
    // An empty stored token is removed from the file without replacing what the store holds.
    if (!token.isEmpty())
        m_secrets->setToken(token);
    ini.remove(key);
    // The removal is synced at once, so the plain token leaves the disk even if no save follows.
    ini.sync();
}

// The document folder is always derived from the custom-data folder: it is
// removed with all its content when the folder changes and at exit, so a
// stored path is never trusted for that.
void CKSAppSetting::applyCustomDataPath(const QString &path)
{
    // An unusable path, such as "" or a missing folder, falls back to the app data folder.
    // Example: "D:\Pics" becomes "D:/Pics/" with documents in "D:/Pics/ksdoc/".
    m_customDataPath = isUsableFolder(path) ? withSlash(path) : m_appDataPath;
    m_docDataPath = m_customDataPath + QStringLiteral("ksdoc/");
    CKSPrivateFiles::makeFolder(m_docDataPath);
}

void CKSAppSetting::saveSetting()
{
    const QString file = getUserSettingFile();
    CKSPrivateFiles::protectFile(file);
    QSettings ini(file, QSettings::IniFormat);
    ini.setIniCodec("UTF-8");
    ini.beginGroup(QStringLiteral("KSSetting"));
    ini.setValue(QStringLiteral("LanguageIndex"), m_languageIndex);
    ini.setValue(QStringLiteral("ShowStartUp"), m_showStartUp);
    ini.setValue(QStringLiteral("LoginModel"), m_loginModel);
    // A token left by an older file is removed on every save.
    ini.remove(QStringLiteral("UserToken"));
    ini.setValue(QStringLiteral("AutoLogin"), m_autoLogin);
    ini.setValue(QStringLiteral("FontPlusSize"), m_fontPlusSize);
    ini.setValue(QStringLiteral("registerKstFile"), m_registerKstFile);
    ini.setValue(QStringLiteral("ShowRuler"), m_showRuler);
    ini.setValue(QStringLiteral("RulerUnit"), m_rulerUnit);
    ini.setValue(QStringLiteral("theme"), m_theme);
    ini.setValue(QStringLiteral("addObjSelected"), m_addObjSelected);
    ini.setValue(QStringLiteral("addObjKeepPrint"), m_addObjKeepPrint);
    ini.setValue(QStringLiteral("AutoSave"), m_autoSave);
    ini.setValue(QStringLiteral("AutoSelect"), m_autoSelect);
    ini.setValue(QStringLiteral("ShowTopMenuText"), m_showTopMenuText);
    ini.setValue(QStringLiteral("PreservePassword"), m_preservePassword);
    // DocDataPath is written, but loading derives the document folder from CustomDataPath instead.
    ini.setValue(QStringLiteral("CustomDataPath"), m_customDataPath);
    ini.setValue(QStringLiteral("DocDataPath"), m_docDataPath);
    // The record is stored as compact JSON text, which parseUserRecord reads back.
    ini.setValue(QStringLiteral("UserRecord"),
                 QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(m_userRecord))
                                       .toJson(QJsonDocument::Compact)));
    ini.endGroup();
    ini.beginGroup(QStringLiteral("PlaySetting"));
    ini.setValue(QStringLiteral("playRange"), m_playRange);
    ini.setValue(QStringLiteral("playMode"), m_playMode);
    ini.setValue(QStringLiteral("autoType"), m_autoplayType);
    ini.setValue(QStringLiteral("customizedSec"), m_customizedSec);
    ini.endGroup();
    ini.sync();
    CKSPrivateFiles::protectFile(file);
}

void CKSAppSetting::saveIfWanted()
{
    if (m_saveWhenModify)
        saveSetting();
}

QVariant CKSAppSetting::value(const QString &key, const QVariant &defaultValue) const
{
    // The file is opened on each call, so values written by setValue are seen at once.
    QSettings ini(getUserSettingFile(), QSettings::IniFormat);
    ini.setIniCodec("UTF-8");
    const QVariant stored = ini.value(key, defaultValue);
    // INI files keep booleans as text: "true" or "True" comes back as a bool, and other text stays
    // unchanged.
    if (stored.type() == QVariant::String) {
        const QString text = stored.toString();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
    }
    return stored;
}

void CKSAppSetting::setValue(const QString &key, const QVariant &value)
{
    const QString file = getUserSettingFile();
    CKSPrivateFiles::protectFile(file);
    QSettings ini(file, QSettings::IniFormat);
    ini.setIniCodec("UTF-8");
    // The value is written and synced at once, whatever m_saveWhenModify says. A later saveSetting
    // overwrites any key it also writes.
    ini.setValue(key, value);
    ini.sync();
}

// ---- folders ----

QString CKSAppSetting::withHeader(const QString &path, bool bHeader) const
{
    if (!bHeader || m_skinRoot.contains(QLatin1String("assets:")))
        return path;
    return QUrl::fromLocalFile(path).toString();
}

QString CKSAppSetting::getRootPath(bool bHeader) const
{
    return withHeader(m_rootPath, bHeader);
}

QString CKSAppSetting::getSkinPath(bool bHeader) const
{
    return withHeader(m_skinRoot + m_theme + QLatin1Char('/'), bHeader);
}

// The flag is ignored; the language path is always returned as a plain path.
QString CKSAppSetting::getLangPath(bool) const
{
    return m_langPath;
}

QString CKSAppSetting::getSoundPath(bool bHeader) const
{
    return withHeader(m_soundPath, bHeader);
}

QString CKSAppSetting::getAppDataPath(bool bHeader) const
{
    return withHeader(m_appDataPath, bHeader);
}

QString CKSAppSetting::getQmlImageCachePath(bool bHeader) const
{
    return withHeader(m_qmlImageCachePath, bHeader);
}

QString CKSAppSetting::getTempCachePath(bool bHeader) const
{
    return withHeader(m_tempCachePath, bHeader);
}

QString CKSAppSetting::getUserSettingFile() const
{
    // The file name carries the language code, so each language code reads and writes its own user
    // settings file.
    return m_appDataPath + QStringLiteral("config_") + getLanguageCode() + QStringLiteral(".ini");
}

QString CKSAppSetting::getPluginDataPath() const
{
    const QString path = m_appDataPath + QStringLiteral("plugin");
    CKSPrivateFiles::makeFolder(path);
    return path;
}

QString CKSAppSetting::getCustomMaskObjectPath() const
{
    // The account number is part of the path. The result is "" when that folder does not exist.
    const QString path = m_appDataPath + QStringLiteral("custommask/") + m_accountNo + QStringLiteral("/mask/");
    return QFileInfo(path).isDir() ? path : QString();
}

void CKSAppSetting::setCustomDataPath(const QString &path)
{
    // Example: with documents in "/a/ksdoc/", a new folder "/a/ksdoc/pics/" keeps the old folder,
    // while a new "/b/" first removes "/a/ksdoc/" with all its content.
    const QString oldDocDataPath = m_docDataPath;
    const QString newCustomDataPath = isUsableFolder(path) ? withSlash(path) : m_appDataPath;
    // Choosing the folder already in use removes nothing and saves nothing.
    if (newCustomDataPath + QStringLiteral("ksdoc/") == oldDocDataPath)
        return;
    // A new folder inside the old document folder must survive its removal.
    if (!newCustomDataPath.startsWith(oldDocDataPath))
        removeFolder(oldDocDataPath);
    applyCustomDataPath(newCustomDataPath);
    saveIfWanted();
}

void CKSAppSetting::setDownloadPath(const QString &path)
{
    // The path is stored with '/' separators and a trailing slash and written to the file at once.
    m_downloadPath = withSlash(path);
    setValue(QStringLiteral("transfer/downloadPath"), m_downloadPath);
}

// ---- language ----

void CKSAppSetting::setLanguageIndex(int index)
{
    m_languageIndex = index;
    saveIfWanted();
    // The font table depends on the language index, so it is rebuilt before the signal.
    fillFontSizes();
    emit fontSizesChanged();
}

// ---- screen, ratios and fonts ----

float CKSAppSetting::getObjectWidthRatio() const
{
    return float(scaleRatios(m_screenSize).width());
}

float CKSAppSetting::getObjectHeightRatio() const
{
    return float(scaleRatios(m_screenSize).height());
}

void CKSAppSetting::setScreenSize(const QSize &size)
{
    const QSize oldSize = m_screenSize;
    m_screenSize = size;
    // The font ratio follows the width only: a screen 2560 wide gives 1.33.
    m_fontSizeRatio = size.width() / double(kDesignSize.width());
    fillFontSizes();
    emit desktopSizeChanged(size, oldSize);
    emit heightRatioChanged();
    emit widthRatioChanged();
    emit fontSizesChanged();
}

void CKSAppSetting::OnDeskTopResize(const QRect &)
{
    const QRect workArea = CScreenInfo::workArea();
    setScreenSize(workArea.isEmpty() ? kDesignSize : workArea.size());
}

void CKSAppSetting::watchPrimaryScreen()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen, no screen changes are followed.
    if (!screen)
        return;
    connect(screen, &QScreen::logicalDotsPerInchChanged, this,
            [](qreal dpi) { qDebug() << "logicalDotsPerInchChanged" << dpi; });
    connect(screen, &QScreen::geometryChanged, this, &CKSAppSetting::OnDeskTopResize);
    // Panels that come and go change only the available part.
    connect(screen, &QScreen::availableGeometryChanged, this, &CKSAppSetting::OnDeskTopResize);
}

void CKSAppSetting::setPhysicalDpi(double dpiX, double dpiY)
{
    m_physicalDpiX = dpiX;
    m_physicalDpiY = dpiY;
}

void CKSAppSetting::SetFontSizeRatio(double ratio)
{
    m_fontSizeRatio = ratio;
    fillFontSizes();
    emit fontSizesChanged();
}

void CKSAppSetting::setLeftPanelSize(int size)
{
    m_workArea.insert(QStringLiteral("left"), size);
    emit workAreaChanged();
}

void CKSAppSetting::setRightPanelSize(const QString &panelSize, const QString &strTabId)
{
    int width = 52;
    // The panel is 52 wide unless it is "max": 680 for the "programObject" tab and 360 for any
    // other.
    if (panelSize == QLatin1String("max"))
        width = strTabId == QLatin1String("programObject") ? 680 : 360;
    m_workArea.insert(QStringLiteral("rightPanelWidth"), width);
    emit workAreaChanged();
}

// English texts are longer; the English interface uses smaller type.
int CKSAppSetting::adjustedFontSize(int size) const
{
    // Only language index 0 is reduced: sizes below 10 become 8, and the others lose 2, so 12
    // becomes 10.
    if (m_languageIndex != 0)
        return size;
    return size < 10 ? 8 : size - 2;
}

int CKSAppSetting::getFontSize(int size) const
{
    // Example: at ratio 0.667 with language index 0, 12 becomes 10 and then int(6.67) = 6.
    return int(adjustedFontSize(size) * m_fontSizeRatio);
}

int CKSAppSetting::getMobileFontSize(int size) const
{
    // For language index 0, sizes below 20 become 16 and the others lose 4; the result is then
    // scaled like getFontSize.
    if (m_languageIndex == 0)
        size = size < 20 ? 16 : size - 4;
    return int(size * m_fontSizeRatio);
}

void CKSAppSetting::fillFontSizes()
{
    m_fontSizes.clear();
    // The keys run from "font8" to "font31", 24 entries. The user's added size is added after
    // scaling, so it is not scaled.
    for (int i = 8; i <= 31; ++i)
        m_fontSizes.insert(QStringLiteral("font%1").arg(i), getFontSize(i) + m_fontPlusSize);
}

QString CKSAppSetting::getMobileFontFamily() const
{
    return QGuiApplication::font().family();
}

void CKSAppSetting::setFontPlusSize(int size)
{
    m_fontPlusSize = size;
    saveIfWanted();
    emit fontPlusSizeChanged();
    fillFontSizes();
    emit fontSizesChanged();
}

// ---- theme and skin ----

void CKSAppSetting::updateSkinPaths()
{
    // The full and common skin paths become URLs for the interface, while the common folder is
    // also kept as a plain file path.
    m_fullSkinPath = withHeader(m_skinRoot + m_theme + QLatin1Char('/'), true);
    m_commonSkinFilePath = m_skinRoot + QStringLiteral("common/");
    m_commonSkinPath = withHeader(m_commonSkinFilePath, true);
    saveIfWanted();
    emit fullSkinPathChanged();
    emit commonSkinPathChanged();
}

void CKSAppSetting::setThemePath(const QString &theme)
{
    m_theme = theme;
    updateSkinPaths();
    // Colours load from the new theme's folder after the paths have been switched.
    m_themeColor = CKSThemeColor::load(m_skinRoot + m_theme + QStringLiteral("/color.json"));
    emit themeColorChanged();
    emit themePathChanged();
}

void CKSAppSetting::setFullSkinPath(const QString &path)
{
    m_fullSkinPath = path;
    saveIfWanted();
    emit fullSkinPathChanged();
}

void CKSAppSetting::setCommonSkinPath(const QString &path)
{
    m_commonSkinPath = path;
    m_commonSkinFilePath = path.startsWith(QLatin1String("file:")) ? QUrl(path).toLocalFile() : path;
    saveIfWanted();
    emit commonSkinPathChanged();
}

QVariantMap CKSAppSetting::getThemeColor()
{
    // Colours are loaded on first request, and an empty result is loaded again on each later call.
    if (m_themeColor.isEmpty())
        m_themeColor = CKSThemeColor::load(m_skinRoot + m_theme + QStringLiteral("/color.json"));
    return m_themeColor;
}

void CKSAppSetting::setThemeColor(const QVariantMap &colors)
{
    m_themeColor = colors;
    emit themeColorChanged();
}

QString CKSAppSetting::readSkinText(const QString &name) const
{
    QFile file(m_skinRoot + m_theme + QStringLiteral("/text/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A missing or unreadable file gives "".
    return QString::fromUtf8(file.readAll());
}

QString CKSAppSetting::getUserLicense() const
{
    // Only "chs" reads the plain-named file; every other language reads the "_en" one.
    const bool chinese = getLanguageCode() == QLatin1String("chs");
    return readSkinText(chinese ? QStringLiteral("license.txt") : QStringLiteral("license_en.txt"));
}

QString CKSAppSetting::getPrivacyPolicy() const
{
    const bool chinese = getLanguageCode() == QLatin1String("chs");
    return readSkinText(chinese ? QStringLiteral("privacy_policy.txt")
                                : QStringLiteral("privacy_policy_en.txt"));
}

// ---- service addresses ----

QString CKSAppSetting::serviceUrl(const char *path) const
{
    // The path is appended as it is, so a base ending in '/' gives a double slash.
    return m_backEndUrl + QLatin1String(path);
}

QString CKSAppSetting::getHomepageUrl() const
{
    return m_albumUrl + QStringLiteral("/web-online-album-app/views/splash.html");
}

QString CKSAppSetting::getUploadUrl() const { return serviceUrl("/api/v1/upload"); }
QString CKSAppSetting::getUpgradeUrl() const { return serviceUrl("/upgradePackage/upgrade"); }
QString CKSAppSetting::getFaceSegmentUrl() const { return serviceUrl("/api/v1/facealignment/segment"); }
QString CKSAppSetting::getStylizeUrl() const { return serviceUrl("/api/v1/facealignment/stylize"); }
QString CKSAppSetting::getMattingUrl() const { return serviceUrl("/api/v2/tool/imageMatting"); }
QString CKSAppSetting::getSkySegmentUrl() const { return serviceUrl("/api/v2/tool/segmentSky"); }
QString CKSAppSetting::getSuperResolutionUrl() const { return serviceUrl("/api/v2/tool/superResolution"); }

// ---- machine and program ----

QString CKSAppSetting::getSysInfo() const
{
    // The pretty name, the product type and the version are joined with dashes.
    return QStringLiteral("%1-%2-%3")
        .arg(QSysInfo::prettyProductName(), QSysInfo::productType(), QSysInfo::productVersion());
}

QString CKSAppSetting::getTerminalCode() const
{
    return CTerminalCode::get();
}

QString CKSAppSetting::getSoftWareVersion() const
{
    return CProgramInfo::version();
}

bool CKSAppSetting::supportFileFormat(const QString &fileName) const
{
    return CFileKinds::supportFileFormat(fileName);
}

// ---- user settings ----

void CKSAppSetting::setShowStartUp(const QString &show)
{
    m_showStartUp = show;
    saveIfWanted();
}

void CKSAppSetting::setLoginModel(const QString &model)
{
    m_loginModel = model;
    saveIfWanted();
}

QString CKSAppSetting::getUserToken() const
{
    // The token lives only in the secret store, never in a field here.
    return m_secrets->token();
}

void CKSAppSetting::setUserToken(const QString &token)
{
    m_secrets->setToken(token);
    // An empty token logs the user out, which clears the store again and empties the account
    // fields.
    setUserLogon(!token.isEmpty());
    saveIfWanted();
}

void CKSAppSetting::setAutoLogin(const QString &autoLogin)
{
    m_autoLogin = autoLogin;
    saveIfWanted();
}

void CKSAppSetting::setShowRuler(const QString &show)
{
    m_showRuler = show;
    saveIfWanted();
}

void CKSAppSetting::setRulerUnit(const QString &unit)
{
    m_rulerUnit = unit;
    saveIfWanted();
}

void CKSAppSetting::setTopMenuText(bool show)
{
    m_showTopMenuText = show;
    // Not saved here; the value is written by the next saveSetting, at the latest on destruction.
    emit topMenuTextChanged(show);
}

void CKSAppSetting::setUserRecordMap(const QVariantMap &record)
{
    m_userRecord = record;
    saveIfWanted();
}

void CKSAppSetting::setSavePassWord(bool flag, bool save)
{
    // With save set, all settings are written at once regardless of m_saveWhenModify; otherwise
    // they wait for the next save.
    m_preservePassword = flag;
    if (save)
        saveSetting();
}

void CKSAppSetting::setAddObjSelected(bool flag, bool save)
{
    m_addObjSelected = flag;
    if (save)
        saveSetting();
}

void CKSAppSetting::setAddObjKeepPrint(bool flag, bool save)
{
    m_addObjKeepPrint = flag;
    if (save)
        saveSetting();
}

void CKSAppSetting::setPlayRange(int value)
{
    // An unchanged value emits nothing. Play settings are not saved here; saveSetting writes them,
    // at the latest on destruction.
    if (m_playRange == value)
        return;
    m_playRange = value;
    emit playRangeChanged();
}

void CKSAppSetting::setPlayMode(int value)
{
    if (m_playMode == value)
        return;
    m_playMode = value;
    emit playModeChanged();
}

void CKSAppSetting::setAutoplayType(int value)
{
    if (m_autoplayType == value)
        return;
    m_autoplayType = value;
    emit autoplayTypeChanged();
}

void CKSAppSetting::setCustomizedSec(int value)
{
    if (m_customizedSec == value)
        return;
    m_customizedSec = value;
    emit customizedSecChanged();
}

// ---- user session ----

void CKSAppSetting::setUserLogon(bool logon)
{
    m_userLogon = logon;
    // A logon only sets the flag and emits userLogin, then afterUserLogin.
    if (logon) {
        emit userLogin();
        emit afterUserLogin();
        return;
    }
    m_secrets->setToken(QString());
    m_userAvatar.clear();
    m_accountNo.clear();
    m_userName.clear();
    // A logout resets the user flag to "none", as in the constructor.
    m_userFlag = QStringLiteral("none");
    // The token must not outlive the logout on disk.
    saveIfWanted();
    emit afterUserLogout();
    emit notifyUserLogout();
}

void CKSAppSetting::emitLogin()
{
    // Emits userLogin alone, without afterUserLogin and without changing the logon flag.
    emit userLogin();
}
