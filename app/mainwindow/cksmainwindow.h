#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QMutex>
#include <QPointer>
#include <QRect>
#include <QVariantMap>
#include <QWidget>
#include <functional>

#include "browsing/ceditorlauncher.h"
#include "browsing/ctrashbin.h"
#include "cksviewerkeys.h"
#include "icodeimagesource.h"

class CAdvanceRawReader;
class CDocumentPages;
class CKSAppInstance;
class CKSCursorTable;
class CKSDialogHost;
class CKSInstanceGuard;
class CKSPlatformApi;
class CKSTooltip;
class CFolderListings;
class CFolderTree;
class CObjectListModel;
class COnlineAlbum;
class COnlineServices;
class CUserMessageModel;
class CUserRecordManage;
class CWindowEdgeResizer;
class CPhotoRowUpdates;
class CPrintService;
class CPrintSource;
class FileDownloadController;
class CRememberedLogin;
class CStartUpThread;
class MainWindow;
class QFrame;
class QQmlContext;
class QQuickWidget;
class ToolTip;

// lumivue's single top-level window: frameless, hosting the QML user interface,
// embedding the viewer window and opening further QML pages as dialogs. QML
// reaches the native side through it ("appMainWindow").
class CKSMainWindow : public QWidget, public ICodeImageSource
{
    Q_OBJECT
    Q_PROPERTY(QString curDirectory READ getCurDirectory WRITE setCurDirectory NOTIFY updateFolderInfo)
    Q_PROPERTY(QVariantMap runCache READ getRunCache WRITE setRunCache NOTIFY updateRunCache)
    Q_PROPERTY(QVariantMap userOperRecord READ getUserOperRecord WRITE setUserOperRecord NOTIFY updateUserOperRecord)
    Q_PROPERTY(bool isBeMaximized READ isBeMaximized NOTIFY updateIsBeMaximizedChanged)
    Q_PROPERTY(bool isEnglishSystem READ isEnglishSystem NOTIFY isEnglishSystemChanged)

public:
    static const char *const kBrowseCtrl;
    static const char *const kStartupPage;

    explicit CKSMainWindow(QWidget *parent = nullptr);
    ~CKSMainWindow() override;

    // Where the viewer lies in a window of that size with the browse panel
    // "max" (wide) or narrow; all of the window in full screen.
    static QRect viewerGeometry(const QSize &window, const QString &rightPanelSize, bool fullScreen);
    // The process-wide window; null before it exists and after it is gone.
    static CKSMainWindow *instance();

    // Start-up and hand-over
    void processArgument(const QStringList &arguments);
    void setStartupFile(const QString &file, bool fromCommandLine);
    void setExiting(bool exiting) { m_exiting = exiting; }
    void listenForHandOver(CKSInstanceGuard *guard);

    // Window
    Q_INVOKABLE void quitWindow();
    Q_INVOKABLE void normalWindow();
    Q_INVOKABLE void miniWindow();
    Q_INVOKABLE void windowSwitch();
    Q_INVOKABLE QRect getMainWindowRect() const { return geometry(); }
    Q_INVOKABLE QSize getMainWindowSize() const { return size(); }
    Q_INVOKABLE bool isMacSystem() const { return false; }
    Q_INVOKABLE bool isWin7() const { return false; }
    Q_INVOKABLE void keyPressEvent(int key, int modifiers, bool isAutoRepeat);
    Q_INVOKABLE void keyReleaseEvent(int key, int modifiers, bool isAutoRepeat);
    Q_INVOKABLE bool isShiftEntered() const { return m_shiftEntered; }
    // Lets the desktop move the frameless window with the mouse (title-strip drag).
    Q_INVOKABLE void startWindowMove();
    // A press in the pages that activates the window (2) shows the zoom cursor
    // once the window is active (1); false forgets it (0).
    Q_INVOKABLE void setMousePress(bool pressed);
    int mousePressState() const { return m_pressState; }
    // Where the viewer lies in this window; empty while it is hidden.
    Q_INVOKABLE QRect getChildImageWorkArea() const;
    // Lays the viewer out again and has every page and the viewer paint anew.
    Q_INVOKABLE void forceRefreshUI();
    // A build with debugging, or LUMIVUE_DEBUG set to anything but 0.
    Q_INVOKABLE bool isDebugMode() const;
    bool areShortcutsEnabled() const { return m_shortcutsEnabled; }

    // Dialogs
    Q_INVOKABLE void showDialog(const QString &qmlName, const QString &strPageData, bool modalDialog, int x, int y,
                                int width, int height, bool bTop = false);
    Q_INVOKABLE void doShowDialog(const QString &qmlName, const QString &strPageData, bool modalDialog, int x, int y,
                                  int width, int height, bool bTop = false);
    Q_INVOKABLE void closeDialog(const QString &qmlName, const QVariantMap &results = {});
    Q_INVOKABLE void moveDialog(const QString &qmlName, int xOffset, int yOffset);
    Q_INVOKABLE QVariantMap getMessageboxParam() const;
    Q_INVOKABLE void setDialogCached(const QString &qmlName, bool cached);
    Q_INVOKABLE int showMessage(const QString &msgTitle, const QString &msgContent, const QString &strType = "OK",
                                const QString &strIcon = "INFO");
    int showMessage(const QString &msgTitle, const QString &msgContent, int buttonKind, int iconKind);
    Q_INVOKABLE void updateLanguage(const QString &qmlName);
    // Ends the modal page opened last with this result (a map is taken as the
    // results, anything else as {"result": value}), as closeDialog would.
    Q_INVOKABLE void messageboxDoModal(const QVariant &result);
    // The shown picture's information text, "KsImageInfo.qml".
    Q_INVOKABLE void showInfoDlg();
    // The information text of the shown picture, lines in plain text; empty without one.
    Q_INVOKABLE QString getImageInfoText() const;
    // The logged-on user's account page, "KsMyInfo.qml".
    Q_INVOKABLE void showMyInfo();
    Q_INVOKABLE bool getNewWorkStatus() const;
    // The folder browser: the folder tree and the list of the chosen folder.
    Q_INVOKABLE void showFolderBrowser();
    CObjectListModel *getUserMessageModel() const;
    CKSPlatformApi *platformApi() const { return m_platformApi; }
    CKSDialogHost *dialogHost() const { return m_dialogs; }

    // Viewer
    Q_INVOKABLE void setBrowseWidget();
    Q_INVOKABLE void normalBrowseWidget();
    Q_INVOKABLE void setBrowserSize(const QString &rightPanelSize);
    Q_INVOKABLE void setBrowseOpen(bool open) { m_browseOpen = open; }
    Q_INVOKABLE void setBrowseImgInfo(const QString &info) { emit setBrowseImageInfo(info); }
    Q_INVOKABLE void setBrowseScaleInfo(const QString &info) { emit setBrowseScaledInfo(info); }
    Q_INVOKABLE void changeBrowserBgColor(const QString &color);
    Q_INVOKABLE void doBrowseImage(const QString &fileName, int nIndex);
    Q_INVOKABLE void setBrowseSource(const QString &source) { m_browseSource = source; }
    Q_INVOKABLE QString getBrowseSource() const { return m_browseSource; }
    Q_INVOKABLE void setOnlineBrowseList(const QVariantList &jsonList);
    Q_INVOKABLE void backImage(int nStep = 1);
    Q_INVOKABLE void forwardImage(int nStep = 1);
    Q_INVOKABLE void rotateImage(int nRotate);
    Q_INVOKABLE bool deleteImageFile(const QString &strFileName, int nIndex);
    Q_INVOKABLE void setDropImageName(const QString &name);
    Q_INVOKABLE QString getDropImageName() const { return m_dropImageName; }
    Q_INVOKABLE QString getCurrentFile() const { return m_currentFile; }
    Q_INVOKABLE int getCurrentImageIndex() const { return m_currentImageIndex; }
    MainWindow *browseWidget() const { return m_browseWidget; }

    // Keys, deleting to the trash and saving a turn.
    Q_INVOKABLE QVariantList getKeyHelp() const { return m_keys.helpRows(); }
    Q_INVOKABLE void showKeysHelp();
    Q_INVOKABLE QString deleteQuestionText(const QString &fileName) const;
    Q_INVOKABLE bool isDeletePermanent() const;
    Q_INVOKABLE void setDeletePermanent(bool permanent);
    Q_INVOKABLE bool canUndoDelete() const { return m_trash.canUndo(); }
    Q_INVOKABLE bool undoDelete();
    Q_INVOKABLE bool hasUnsavedTurn() const;
    Q_INVOKABLE bool saveTurn();
    // What the key bound to command does; false for an unknown command.
    bool runCommand(const QString &command);

    // Document pages (PDF, AI) and their strip
    Q_INVOKABLE void downloadPdfPlugin();
    Q_INVOKABLE void browseMultiImgIndex(int index);
    Q_INVOKABLE void setMultiModelSelected(int index);
    Q_INVOKABLE void adjustMultiImgPreview();
    // The pages of the shown document; its currentPageImage() is the page on screen.
    CDocumentPages *documentPages() const { return m_documentPages; }

    // RAW development: the reader develops the file, "image://CodeImg/rawreadpreview" shows it
    Q_INVOKABLE void developRawPreview(const QString &filePath);
    Q_INVOKABLE QVariantMap getRawCameraInfo() const;
    CAdvanceRawReader *rawReader() const { return m_rawReader; }

    // Cursors and tooltips
    Q_INVOKABLE void setCustomCursor(const QString &type, int angle = 0);
    Q_INVOKABLE void setSliderComboBoxCustomCursor(bool slider);
    Q_INVOKABLE QString getCustomCursorName() const { return m_cursorName; }
    Q_INVOKABLE void showTooltip(const QPoint &pos, const QString &mainText, const QString &additionText = "",
                                 const QString &imgPath = "");
    Q_INVOKABLE void hideTooltip();

    // Fonts
    Q_INVOKABLE QStringList getFontFamilies() const;
    Q_INVOKABLE int getFontFamilyIndex(const QString &family) const;
    Q_INVOKABLE QStringList getFontStyles(const QString &family) const;

    // Files
    Q_INVOKABLE bool isRawImageFile(const QString &filePath) const;
    Q_INVOKABLE bool checkFileExists(const QString &filePath) const;
    Q_INVOKABLE QString getFileNameOrDirForQml(const QString &type, const QString &saveDir = QString());
    Q_INVOKABLE QString getOpenFileName();
    Q_INVOKABLE QString getOpenFileForAddName();
    Q_INVOKABLE void openFileForAddPic(const QString &opType, const QString &fillType = QString());
    Q_INVOKABLE QString getExistingDirectory(const QString &path);
    Q_INVOKABLE QString getDefaultFileName() const;
    Q_INVOKABLE QString getCurFolderOfPictures() const;
    Q_INVOKABLE bool saveImageFile(const QString &strFilePath, const QString &strFileName,
                                   const QByteArray &fileContent);
    Q_INVOKABLE bool deleteFile(const QString &strFileName);
    Q_INVOKABLE void copyToClipboard(const QString &cpContent);
    Q_INVOKABLE qint64 getLocalFileSize(const QString &filePath) const;
    Q_INVOKABLE QSize getImageSize(const QString &filePath) const;
    Q_INVOKABLE int getImgTransformation(const QString &filePath) const;
    Q_INVOKABLE void editImageFile(const QString &strFileName, bool isPuzzle = false, const QString &strTitle = "");
    Q_INVOKABLE bool showInFileBrowser(const QString &filePath);
    QString getLastOpenFolder() const { return m_lastOpenFolder; }

    // Folders
    Q_INVOKABLE void notifyFolderChanged(const QString &folderFullName, bool bForceRefresh = false,
                                         const QString &fileFormat = QString());
    Q_INVOKABLE QString getCurrentFolder() const { return m_currentFolder; }
    Q_INVOKABLE void batchProcessImageClear();
    Q_INVOKABLE void batchProcessChangeFilter(const QString &fileFormat);
    Q_INVOKABLE void showFolderTree(int x = 0, int y = 0, int width = 0, int height = 0,
                                    const QString &opModel = QString());
    Q_INVOKABLE void closeFolderTree();
    Q_INVOKABLE void doBrowseLocalImageSelect() { emit browseLocalImageSelect(); }
    // The online album section was chosen: its list is read again.
    Q_INVOKABLE void doBrowseOnlineImageSelect();
    CFolderTree *folderTree() const { return m_folderTree; }
    CWindowEdgeResizer *edgeResizer() const { return m_edgeResizer; }
    // Whether the folder is still being listed: its thread runs or its
    // thumbnails are still on the way to the grid.
    bool isListing(const QString &folder);

    QString getCurDirectory() const { return m_curDirectory; }
    void setCurDirectory(const QString &directory);
    QVariantMap getRunCache() const { return m_runCache; }
    void setRunCache(const QVariantMap &cache);
    QVariantMap getUserOperRecord() const { return m_userOperRecord; }
    void setUserOperRecord(const QVariantMap &record);
    bool isBeMaximized() const { return m_maximized; }
    bool isEnglishSystem() const { return m_englishSystem; }
    CObjectListModel *getPhotoListModel() const { return m_photoListModel; }
    QMutex *getModelMutex();
    QQuickWidget *rootView() const { return m_rootView; }

    // Printing: the print page, its printers and preview, and the job
    Q_INVOKABLE void doMenuprintFile();
    Q_INVOKABLE QVariantList getPrinterList(int dpiValue = 300);
    Q_INVOKABLE QString saveFileForPrint(int maxWidth, int maxHeight);
    Q_INVOKABLE bool doPrint(const QVariantMap &printParam, bool showPrintDialog);
    // Where the print page's preview places the picture, by the print layout.
    Q_INVOKABLE QVariantMap getPrintPlacement(const QVariantMap &printParam, const QSize &pageSize,
                                              const QSize &pictureSize) const;

    // The login dialog's remembered account ("zeapinfo.bin"; the password in the secret store).
    Q_INVOKABLE void saveUserPassword(const QString &userName, const QString &userPwd);
    Q_INVOKABLE QVariantMap getUserNamePassword();
    CKSAppInstance *appInstance() const;

    // The service: the feedback form, the function switches, the inbox page.
    Q_INVOKABLE void userFeedback(const QString &feedbackJsonStr);
    Q_INVOKABLE bool isFuncEnabled(const QString &name) const;
    Q_INVOKABLE void showMessageInfo();
    COnlineServices *onlineServices() const { return m_online; }
    COnlineAlbum *onlineAlbum() const { return m_onlineAlbum; }
    CUserMessageModel *userMessageModel() const { return m_userMessageModel; }

    // ICodeImageSource
    QImage getCurrentImage() const override;
    QImage getRawPreviewImage() const override;
    QImage getRawHistogramImage(const QUrlQuery &query) const override;

    // The online album step: the new index, or -1 when the album is not browsed.
    int stepOnline(int nStep, bool forward);

signals:
    void browserBtnPre();
    void browserBtnNext();
    void browseLocalImageSelect();
    void browseImageOrder(QString browseSource, int nIndex, int imgCnt);
    void browseOnlineImageItem(QString photoUrl, int nIndex);
    void browseDeleteImageSelect();
    void setCurBrowserImageFileName(QString fileName);
    void setCurBrowserImageFileNameList();
    void setBrowseImageInfo(QString imgInfo);
    void setBrowseScaledInfo(QString scaleInfo);
    void notifyShowMessage(QString info);
    void notifyLanguageChanged();
    void dialogClosed();
    void settingPageChanged(QString pageData);
    void updateFolderInfo();
    void photoChanged();
    void notifyZoom(QString zoomType);
    void updateRunCache();
    void updateUserOperRecord();
    void updateIsBeMaximizedChanged();
    void isEnglishSystemChanged();
    void updateProgressValue(int nChecked, int nAmount);
    void updateProgressFinished();
    void notifyDorpIndex(int dorpImageIndex);
    void updateSaveFolderInfo();
    void notifyPrintImgSaved(QString filePath, double scaleValue);
    void deleteUndoChanged();
    void turnChanged();
    // The RAW reader's progress on the preview (100: a new preview or a failure).
    void rawPreviewProgress(int percent);
    void notifySysFuncParamFinished();
    void notifyHttpPostEnd(QString apiType, QString strReply);

public slots:
    void showInformationBox(const QString &info);
    void onSetCurBrowserImageFileName(const QString &fileName);
    void browserBtnPressed(int btnIndex);
    void notifyFolderThreadEnd(const QString &folder);
    void notifyUpgradePhotoListModel(const QString &strFolder, const QJsonArray &listArr, int index, int checkedCnt);
    void onDropImageIndex(int index) { emit notifyDorpIndex(index); }
    void onFilesHandedOver(const QStringList &names);
    void slotScreenSizeChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void releaseListings();
    void releaseBrowsePage();
    void createDocumentPages();
    void createRawReader();
    void onDocumentFirstPage();
    void onPdfPluginDownloadStarting();
    void stepLocal(int nStep, bool forward);
    void buildFrame();
    void createViewer();
    void createRootView();
    void createAccount();
    void createUserRecords();
    void createOnlineServices();
    void createOnlineAlbum();
    void startStartUpThread();
    void setupContext(QQmlContext *context, const QString &qmlName);
    bool handleShortcut(int key, Qt::KeyboardModifiers modifiers);
    bool runViewCommand(const QString &command);
    void askDeleteShown();
    void openInViewer(const QString &fileName, int index);
    void maximizeLater();
    void stackViewer();
    void restoreNormal();
    QSize minimumWindowSize() const;
    // A modal page of that design size, centred in the window.
    void showCentredPage(const QString &qmlName, int designWidth, int designHeight);
    void onListed(const QString &folder, const QJsonArray &items, int index, int checked);
    void onListingEnded();
    CPrintService *printService();
    CPrintSource printSource() const;
    QString runFileDialog(const QString &type, const QString &title, const QString &filter, const QString &saveDir);

    static CKSMainWindow *s_instance;

    QString m_rightPanelMode = "max";
    QString m_browseSource = "local";
    QString m_fileFilter = "all_supported";
    QFrame *m_mainFrame = nullptr;
    QQuickWidget *m_rootView = nullptr;
    CKSDialogHost *m_dialogs = nullptr;
    // The process-wide session; start-up deletes it before the window.
    QPointer<CKSAppInstance> m_appInstance;
    CRememberedLogin *m_rememberedLogin = nullptr;
    QPointer<CStartUpThread> m_startUpThread;
    MainWindow *m_browseWidget = nullptr;
    CObjectListModel *m_photoListModel = nullptr;
    CObjectListModel *m_fileRecordsModel = nullptr;
    CKSPlatformApi *m_platformApi = nullptr;
    int m_pressState = 0;
    ToolTip *m_toolTip = nullptr;
    CKSTooltip *m_customTooltip = nullptr;
    CKSCursorTable *m_cursors = nullptr;
    QString m_cursorName;
    bool m_maximized = false;
    bool m_restoredOnce = false;
    QRect m_normalGeometry;
    int m_currentImageIndex = -1;
    QString m_currentFile;
    QString m_lastShownFile;
    QString m_dropImageName;
    QString m_curDirectory;
    bool m_startedFromCommandLine = false;
    QString m_startupFile;
    // A start with a picture holds the folder listing until that picture is
    // on screen: both want the cores, and the picture is what the user waits for.
    bool m_holdListings = false;
    std::function<void()> m_heldListing;
    // Making the browse panel's page is the user-interface thread's longest
    // step after the window's: at such a start it waits until the picture
    // (reduced or whole) or its load error is painted.
    bool m_holdBrowsePage = false;
    std::function<void()> m_heldBrowsePage;
    bool m_browseOpen = false;
    bool m_exiting = false;
    bool m_closing = false;
    bool m_shortcutsEnabled = true;
    bool m_shiftEntered = false;
    bool m_englishSystem = false;
    QVariantMap m_runCache;
    QVariantMap m_userOperRecord;
    // Guards m_userOperRecord and m_recordChanges against the record thread's copy.
    QMutex m_recordMutex;
    int m_recordChanges = 0;
    CUserRecordManage *m_userRecords = nullptr;
    COnlineServices *m_online = nullptr;
    CUserMessageModel *m_userMessageModel = nullptr;
    QMap<int, QString> m_onlineList;
    COnlineAlbum *m_onlineAlbum = nullptr;
    QString m_currentFolder;
    QString m_lastFilledFolder;
    CFolderListings *m_listings = nullptr;
    CPhotoRowUpdates *m_rowUpdates = nullptr;
    QString m_lastOpenFolder;
    CFolderTree *m_folderTree = nullptr;
    CWindowEdgeResizer *m_edgeResizer = nullptr;
    FileDownloadController *m_downloads = nullptr;
    CDocumentPages *m_documentPages = nullptr;
    CAdvanceRawReader *m_rawReader = nullptr;
    QString m_rawPreviewFile;
    CEditorLauncher m_editor;
    CPrintService *m_print = nullptr;
    CKSViewerKeys m_keys;
    CTrashBin m_trash;
};
