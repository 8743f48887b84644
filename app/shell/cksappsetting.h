/*
 * Declares the process-wide settings object that QML and C++ share: folder paths, program
 * defaults, per-user choices, screen metrics and the signed-in session, all kept in member fields
 * that the getters read. Values that QML binds to are Q_PROPERTYs, and each one names a NOTIFY
 * signal. Other values are plain Q_INVOKABLE getters, so a binding on them does not refresh by
 * itself. One object is reached through instance(), createInstance() and destroyInstance(), which
 * share s_instance. The public constructor still lets tests build separate objects.
 */
#pragma once

#include <QObject>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// Only a pointer (m_secrets) and a reference parameter use these types here, so forward
// declarations are enough and the full headers are needed only where the members are defined.
class CSecretStore;
class QSettings;

// The process-wide settings: every folder the program uses, the installed
// program defaults ("setting/setting.ini"), the per-user settings file in the
// application-data folder, screen metrics and scale ratios, theme colours and
// the user's session. QML reaches it as "appSetting". The user's token is
// kept by the secret store, never in the settings file.
class CKSAppSetting : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantMap workArea READ getWorkArea NOTIFY workAreaChanged)
    Q_PROPERTY(bool enableWebview READ getEnableWebview NOTIFY enableWebviewChanged)
    Q_PROPERTY(bool enablePuzzle READ getEnablePuzzle NOTIFY enablePuzzleChanged)
    Q_PROPERTY(QVariantMap themeColor READ getThemeColor WRITE setThemeColor NOTIFY themeColorChanged)
    Q_PROPERTY(int fontPlusSize READ getFontPlusSize NOTIFY fontPlusSizeChanged)
    Q_PROPERTY(QString themePath READ getThemePath WRITE setThemePath NOTIFY themePathChanged)
    Q_PROPERTY(QString fullSkinPath READ getFullSkinPath NOTIFY fullSkinPathChanged)
    Q_PROPERTY(QString commonSkinPath READ getCommonSkinPath NOTIFY commonSkinPathChanged)
    Q_PROPERTY(int playRange READ getPlayRange WRITE setPlayRange NOTIFY playRangeChanged)
    Q_PROPERTY(int playMode READ getPlayMode WRITE setPlayMode NOTIFY playModeChanged)
    Q_PROPERTY(int autoplayType READ getAutoplayType WRITE setAutoplayType NOTIFY autoplayTypeChanged)
    Q_PROPERTY(int customizedSec READ getCustomizedSec WRITE setCustomizedSec NOTIFY customizedSecChanged)
    Q_PROPERTY(float widthRatio READ getObjectWidthRatio NOTIFY widthRatioChanged)
    Q_PROPERTY(float heightRatio READ getObjectHeightRatio NOTIFY heightRatioChanged)
    Q_PROPERTY(QVariantMap fontSizes READ getFontSizes NOTIFY fontSizesChanged)

public:
    // The process-wide object, created on first call for the executable's folder.
    static CKSAppSetting *instance();
    // Makes the process-wide object for the program in appDir (tests point it
    // at the built program folder).
    static CKSAppSetting *createInstance(const QString &appDir);
    // Deletes the process-wide object (it saves on destruction).
    static void destroyInstance();

    // A settings object for the program installed in appDir (tests use their own).
    explicit CKSAppSetting(const QString &appDir, QObject *parent = nullptr);
    // An override of QObject's virtual destructor, so deleting the object through a QObject
    // pointer still runs it.
    ~CKSAppSetting() override;

    // Width and height ratio of a screen against the design size
    // (1920 x 1080 on landscape screens, 1080 x 1920 on portrait ones).
    static QSizeF scaleRatios(const QSize &screen);
    // Removes a folder with all its content (read-only files included).
    static bool removeFolder(const QString &path);

    // Loading and saving
    Q_INVOKABLE void saveSetting();
    // The counterpart of saveSetting; both can be called from QML.
    Q_INVOKABLE void loadSetting();
    // Only stores the flag, which starts as true (see m_saveWhenModify); nothing is written by
    // this call.
    Q_INVOKABLE void setSaveWhenModify(bool save) { m_saveWhenModify = save; }
    // If the caller gives no defaultValue, the default passed is an invalid QVariant, so a QML
    // caller that omits it should test the result before using it.
    Q_INVOKABLE QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) const;
    Q_INVOKABLE void setValue(const QString &key, const QVariant &value);

    // Folders and files
    Q_INVOKABLE QString getRootPath(bool bHeader) const;
    Q_INVOKABLE QString getSkinPath(bool bHeader) const;
    Q_INVOKABLE QString getLangPath(bool bHeader) const;
    Q_INVOKABLE QString getSoundPath(bool bHeader) const;
    Q_INVOKABLE QString getAppDataPath(bool bHeader) const;
    Q_INVOKABLE QString getQmlImageCachePath(bool bHeader) const;
    Q_INVOKABLE QString getTempCachePath(bool bHeader) const;
    Q_INVOKABLE QString getDocDataPath() const { return m_docDataPath; }
    Q_INVOKABLE QString getCustomDataPath() const { return m_customDataPath; }
    Q_INVOKABLE void setCustomDataPath(const QString &path);
    // Returns m_appDataPath exactly as stored and ignores bHeader, unlike getAppDataPath(bool),
    // which reads the same folder.
    Q_INVOKABLE QString getConfigPath() const { return m_appDataPath; }
    Q_INVOKABLE QString getDownloadPath() const { return m_downloadPath; }
    Q_INVOKABLE void setDownloadPath(const QString &path);
    Q_INVOKABLE QString getPluginDataPath() const;
    Q_INVOKABLE QString getCustomMaskObjectPath() const;
    QString getFontsPath() const { return m_fontsPath; }
    QString getProgramSettingFile() const { return m_programSettingFile; }
    // Not inline, unlike getProgramSettingFile, which only returns the stored name.
    QString getUserSettingFile() const;
    // Kept by the transfer session; like every file here, for its owner only.
    QString getTransferSettingFile() const { return m_appDataPath + QStringLiteral("transfer.ini"); }

    // Language
    Q_INVOKABLE int getLanguageIndex() const { return m_languageIndex; }
    // The language index starts at -1 (see m_languageIndex).
    Q_INVOKABLE void setLanguageIndex(int index);
    int getDefaultLanguageIndex() const { return m_defaultLanguageIndex; }
    QStringList getLanguageAll() const { return m_languageAll; }
    int getLanguageRegion() const { return m_languageRegion; }
    // QStringList::value returns an empty string for an out-of-range index. With the default
    // region of 1 and a list of only one entry, for example, the code is "" rather than a crash.
    QString getLanguageCode() const { return m_languageAll.value(m_languageRegion); }

    // Screen, ratios and fonts
    Q_INVOKABLE bool isEnableAnimation() const { return false; }
    Q_INVOKABLE bool isEnableSound() const { return false; }
    Q_INVOKABLE float getObjectWidthRatio() const;
    Q_INVOKABLE float getObjectHeightRatio() const;
    // The check is strictly "taller than wide". A 1080 x 1920 screen gives true, a square one
    // gives false, and so does the default QSize, whose width and height are both -1.
    Q_INVOKABLE bool isVerticalTablet() const { return m_screenSize.height() > m_screenSize.width(); }
    // Both return -1 until a screen size has been stored, because m_screenSize starts as a default
    // QSize.
    Q_INVOKABLE int getScreenWidth() const { return m_screenSize.width(); }
    Q_INVOKABLE int getScreenHeight() const { return m_screenSize.height(); }
    // Takes a new screen size: ratios and font sizes follow.
    void setScreenSize(const QSize &size);
    void setPhysicalDpi(double dpiX, double dpiY);
    // Both return 0.0 until setPhysicalDpi runs, so a caller that divides by them must check
    // first.
    double getPhysicalDpiX() const { return m_physicalDpiX; }
    double getPhysicalDpiY() const { return m_physicalDpiY; }
    // The ratio starts at 1.0, and getFontSizeRatio returns whatever was last passed here.
    Q_INVOKABLE void SetFontSizeRatio(double ratio);
    Q_INVOKABLE double getFontSizeRatio() const { return m_fontSizeRatio; }
    Q_INVOKABLE void setLeftPanelSize(int size);
    Q_INVOKABLE void setRightPanelSize(const QString &panelSize, const QString &strTabId);
    Q_INVOKABLE int getFontSize(int size) const;
    Q_INVOKABLE int getMobileFontSize(int size) const;
    Q_INVOKABLE QString getFontFamily() const { return m_fontFamily; }
    void setFontFamily(const QString &family) { m_fontFamily = family; }
    Q_INVOKABLE QString getMobileFontFamily() const;
    QString getFontSuffix() const { return m_fontSuffix; }
    QString getFontPaths() const { return m_fontPaths; }
    // Starts at 0 and backs the fontPlusSize property.
    Q_INVOKABLE int getFontPlusSize() const { return m_fontPlusSize; }
    Q_INVOKABLE void setFontPlusSize(int size);
    // Both return the map by value. QVariantMap is implicitly shared, so this is cheap, and
    // changes made to the copy do not reach the stored map.
    QVariantMap getFontSizes() const { return m_fontSizes; }
    QVariantMap getWorkArea() const { return m_workArea; }

    // Theme and skin
    Q_INVOKABLE QString getThemePath() const { return m_theme; }
    Q_INVOKABLE void setThemePath(const QString &theme);
    QString getFullSkinPath() const { return m_fullSkinPath; }
    Q_INVOKABLE void setFullSkinPath(const QString &path);
    QString getCommonSkinPath() const { return m_commonSkinPath; }
    // The common skin folder as a file-system path.
    QString getCommonSkinFilePath() const { return m_commonSkinFilePath; }
    Q_INVOKABLE void setCommonSkinPath(const QString &path);
    QVariantMap getThemeColor();
    void setThemeColor(const QVariantMap &colors);
    Q_INVOKABLE QString getUserLicense() const;
    Q_INVOKABLE QString getPrivacyPolicy() const;

    // Program defaults and service addresses
    bool getEnableWebview() const { return true; }
    // false until the member is assigned (see m_enablePuzzle).
    bool getEnablePuzzle() const { return m_enablePuzzle; }
    Q_INVOKABLE bool isOnlineMode() const { return m_onlineMode; }
    Q_INVOKABLE QString getChannelCode() const { return m_channelCode; }
    Q_INVOKABLE QString getAppGuid() const { return m_appGuid; }
    Q_INVOKABLE QString getRelayServerHost() const { return m_relayServerHost; }
    // 80 until a value is stored (see m_relayServerPort).
    Q_INVOKABLE int getRelayServerPort() const { return m_relayServerPort; }
    Q_INVOKABLE QString getAlbumUrl() const { return m_albumUrl; }
    Q_INVOKABLE QString getDownloadAppUrl() const { return m_downloadAppUrl; }
    // getHomepageApi returns this same member, so the two always agree.
    Q_INVOKABLE QString getBackEndUrl() const { return m_backEndUrl; }
    Q_INVOKABLE QString getOfficialWebsite() const { return m_officialWebsite; }
    Q_INVOKABLE QString getAccountCenterUrl() const { return m_accountCenterUrl; }
    Q_INVOKABLE QString getHelpUrl() const { return m_helpUrl; }
    Q_INVOKABLE QString getDuskfenUrl() const { return m_duskfenUrl; }
    Q_INVOKABLE QString getCloudPrintingUrl() const { return m_cloudPrintingUrl; }
    // The web album's start page.
    Q_INVOKABLE QString getHomepageUrl() const;
    // The base address of the service's API.
    Q_INVOKABLE QString getHomepageApi() const { return m_backEndUrl; }
    Q_INVOKABLE QString getUploadUrl() const;
    Q_INVOKABLE QString getUpgradeUrl() const;
    Q_INVOKABLE QString getFaceSegmentUrl() const;
    Q_INVOKABLE QString getStylizeUrl() const;
    Q_INVOKABLE QString getMattingUrl() const;
    Q_INVOKABLE QString getSkySegmentUrl() const;
    Q_INVOKABLE QString getSuperResolutionUrl() const;

    // Machine and program
    Q_INVOKABLE QString getSysInfo() const;
    Q_INVOKABLE QString getTerminalCode() const;
    Q_INVOKABLE QString getSoftWareVersion() const;
    // The extension includes its leading dot, so it can be added straight after a base name, as in
    // "album" + ".zmd".
    Q_INVOKABLE QString getFileExt() const { return QStringLiteral(".zmd"); }
    Q_INVOKABLE bool supportFileFormat(const QString &fileName) const;

    // User settings
    Q_INVOKABLE QString getShowStartUp() const { return m_showStartUp; }
    Q_INVOKABLE void setShowStartUp(const QString &show);
    Q_INVOKABLE QString getLoginModel() const { return m_loginModel; }
    Q_INVOKABLE void setLoginModel(const QString &model);
    Q_INVOKABLE QString getUserToken() const;
    Q_INVOKABLE void setUserToken(const QString &token);
    Q_INVOKABLE QString getAutoLogin() const { return m_autoLogin; }
    Q_INVOKABLE void setAutoLogin(const QString &autoLogin);
    // These flags are strings, not bools, so callers must compare text and not test truthiness.
    Q_INVOKABLE QString getShowRuler() const { return m_showRuler; }
    Q_INVOKABLE void setShowRuler(const QString &show);
    Q_INVOKABLE QString getRulerUnit() const { return m_rulerUnit; }
    Q_INVOKABLE void setRulerUnit(const QString &unit);
    Q_INVOKABLE QString getAutoSave() const { return m_autoSave; }
    // Plain assignment with no signal, unlike the out-of-line setters. QML sees the new value only
    // when it calls the getter again.
    Q_INVOKABLE void setAutoSave(const QString &autoSave) { m_autoSave = autoSave; }
    Q_INVOKABLE QString getAutoSelect() const { return m_autoSelect; }
    Q_INVOKABLE void setAutoSelect(const QString &autoSelect) { m_autoSelect = autoSelect; }
    Q_INVOKABLE bool getTopMenuText() const { return m_showTopMenuText; }
    Q_INVOKABLE void setTopMenuText(bool show);
    // Returns a copy; to change the stored record, pass a whole map to setUserRecordMap.
    Q_INVOKABLE QVariantMap getUserRecordMap() const { return m_userRecord; }
    Q_INVOKABLE void setUserRecordMap(const QVariantMap &record);
    Q_INVOKABLE bool getSavePassWord() const { return m_preservePassword; }
    // save defaults to true, so a call from QML with one argument gets true for it. Pass false to
    // change the flag without asking for a save.
    Q_INVOKABLE void setSavePassWord(bool flag, bool save = true);
    Q_INVOKABLE bool getAddObjSelected() const { return m_addObjSelected; }
    Q_INVOKABLE void setAddObjSelected(bool flag, bool save = true);
    Q_INVOKABLE bool getAddObjKeepPrint() const { return m_addObjKeepPrint; }
    Q_INVOKABLE void setAddObjKeepPrint(bool flag, bool save = true);
    // The class has no public setter for this flag, which starts as true, so only the class's own
    // members can change it.
    bool getRegisterKstFile() const { return m_registerKstFile; }
    // The four play values start at 0, 0, 0 and 5 (see the members). Their setters are called
    // through the WRITE side of the matching properties.
    int getPlayRange() const { return m_playRange; }
    void setPlayRange(int value);
    int getPlayMode() const { return m_playMode; }
    void setPlayMode(int value);
    int getAutoplayType() const { return m_autoplayType; }
    void setAutoplayType(int value);
    int getCustomizedSec() const { return m_customizedSec; }
    void setCustomizedSec(int value);

    // Keeps the token (and the login dialog's remembered password); read
    // asynchronously at creation, see CSecretStore::loaded().
    CSecretStore *secretStore() const { return m_secrets; }

    // User session (not stored except the token, which the secret store keeps)
    Q_INVOKABLE bool getUserLogon() const { return m_userLogon; }
    Q_INVOKABLE void setUserLogon(bool logon);
    Q_INVOKABLE void emitLogin();
    Q_INVOKABLE QString getUserName() const { return m_userName; }
    // These session setters only assign the field and emit nothing. The values are session state,
    // held in memory only, and the getters are not properties, so callers read them again on
    // demand.
    Q_INVOKABLE void setUserName(const QString &name) { m_userName = name; }
    Q_INVOKABLE QString getUserAvatar() const { return m_userAvatar; }
    Q_INVOKABLE void setUserAvatar(const QString &avatar) { m_userAvatar = avatar; }
    Q_INVOKABLE QString getAccountNo() const { return m_accountNo; }
    Q_INVOKABLE void setAccountNo(const QString &accountNo) { m_accountNo = accountNo; }
    Q_INVOKABLE QString getUserId() const { return m_userId; }
    Q_INVOKABLE void setUserId(const QString &userId) { m_userId = userId; }
    Q_INVOKABLE QString getUserFlag() const { return m_userFlag; }
    Q_INVOKABLE void setUserFlag(const QString &flag) { m_userFlag = flag; }
    Q_INVOKABLE bool getUserMessageNotRead() const { return m_userMessageNotRead; }
    Q_INVOKABLE void setUserMessageNotRead(bool notRead) { m_userMessageNotRead = notRead; }

    // Likes of this run
    Q_INVOKABLE void addLike(const QString &id) { m_likes.insert(id); }
    Q_INVOKABLE void removeLike(const QString &id) { m_likes.remove(id); }
    // Empties the set in one step. The set is not written to any file, so it starts empty in each
    // new object.
    Q_INVOKABLE void clearLike() { m_likes.clear(); }
    Q_INVOKABLE bool checkLike(const QString &id) const { return m_likes.contains(id); }

public slots:
    // Receives a full QRect, while desktopSizeChanged carries the new and the old size.
    void OnDeskTopResize(const QRect &geometry);

signals:
    void workAreaChanged();
    void enableWebviewChanged();
    void enablePuzzleChanged();
    void themeColorChanged();
    void fontPlusSizeChanged();
    void themePathChanged();
    void fullSkinPathChanged();
    void commonSkinPathChanged();
    void playRangeChanged();
    void playModeChanged();
    void autoplayTypeChanged();
    void customizedSecChanged();
    void widthRatioChanged();
    void heightRatioChanged();
    void fontSizesChanged();
    // afterUserLogin and afterUserLogout are separate from userLogin and notifyUserLogout. Connect
    // to the one the sending code actually emits.
    void afterUserLogin();
    void afterUserLogout();
    void userLogin();
    void topMenuTextChanged(bool show);
    void desktopSizeChanged(QSize szNew, QSize szOld);
    // The user has logged out; the transfer session drops the account's connection.
    void notifyUserLogout();

private:
    void loadProgramDefaults();
    void loadUserSettings();
    void moveTokenToSecretStore(QSettings &ini);
    void applyCustomDataPath(const QString &path);
    void updateSkinPaths();
    // Shares a name root with m_saveWhenModify, the flag that setSaveWhenModify stores.
    void saveIfWanted();
    int adjustedFontSize(int size) const;
    void fillFontSizes();
    void watchPrimaryScreen();
    // Takes the same bHeader flag as the public folder getters.
    QString withHeader(const QString &path, bool bHeader) const;
    QString readSkinText(const QString &name) const;
    // Takes a C string, so callers can pass literals without building a QString.
    QString serviceUrl(const char *path) const;

    // Folders
    QString m_rootPath;
    QString m_skinRoot;
    QString m_langPath;
    QString m_soundPath;
    QString m_fontsPath;
    // getTransferSettingFile appends "transfer.ini" with no separator, so this path must end in
    // one for that file to sit inside the folder. "C:/data/" gives "C:/data/transfer.ini", while
    // "C:/data" gives "C:/datatransfer.ini".
    QString m_appDataPath;
    QString m_customDataPath;
    QString m_docDataPath;
    QString m_qmlImageCachePath;
    QString m_tempCachePath;
    QString m_downloadPath;
    QString m_programSettingFile;
    QString m_fullSkinPath;
    QString m_commonSkinPath;
    QString m_commonSkinFilePath;

    // Program defaults
    bool m_enablePuzzle = false;
    QString m_appGuid;
    QString m_fontFamily;
    QString m_fontPaths;
    QString m_fontSuffix;
    QStringList m_languageAll;
    // The index into m_languageAll that getLanguageCode reads. It starts at 1, the second entry.
    int m_languageRegion = 1;
    // Both language indexes start at -1, which is outside any list's index range.
    int m_defaultLanguageIndex = -1;
    bool m_onlineMode = true;
    QString m_channelCode;
    QString m_relayServerHost;
    // Starts at 80 until another port is assigned.
    int m_relayServerPort = 80;
    QString m_albumUrl;
    QString m_downloadAppUrl;
    QString m_backEndUrl;
    QString m_officialWebsite;
    QString m_accountCenterUrl;
    QString m_helpUrl;
    QString m_duskfenUrl;
    QString m_cloudPrintingUrl;

    // User settings
    int m_languageIndex = -1;
    QString m_showStartUp;
    QString m_loginModel;
    // nullptr until it is assigned, so code that calls secretStore() before then gets a null
    // pointer.
    CSecretStore *m_secrets = nullptr;
    QString m_autoLogin;
    // The extra font size starts at 0.
    int m_fontPlusSize = 0;
    bool m_registerKstFile = true;
    QString m_showRuler;
    QString m_rulerUnit;
    QString m_autoSave;
    QString m_autoSelect;
    bool m_showTopMenuText = true;
    QVariantMap m_userRecord;
    bool m_preservePassword = false;
    QString m_theme;
    bool m_addObjSelected = true;
    bool m_addObjKeepPrint = false;
    int m_playRange = 0;
    int m_playMode = 0;
    int m_autoplayType = 0;
    // Starts at 5, unlike the other play values, which start at 0.
    int m_customizedSec = 5;

    // In memory only
    QSize m_screenSize;
    // The neutral factor 1.0 until SetFontSizeRatio changes it.
    double m_fontSizeRatio = 1.0;
    double m_physicalDpiX = 0.0;
    double m_physicalDpiY = 0.0;
    QVariantMap m_workArea;
    QVariantMap m_themeColor;
    QVariantMap m_fontSizes;
    // Holds ids exactly as passed to addLike and lives only in memory.
    QSet<QString> m_likes;
    bool m_userLogon = false;
    QString m_userName;
    QString m_userAvatar;
    QString m_accountNo;
    QString m_userId;
    QString m_userFlag;
    bool m_userMessageNotRead = false;
    // Starts true; setSaveWhenModify is its only public writer.
    bool m_saveWhenModify = true;

    // The single object behind instance(), createInstance() and destroyInstance(). Objects made
    // directly with the public constructor are not stored here.
    static CKSAppSetting *s_instance;
};
