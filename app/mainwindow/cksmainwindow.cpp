/*
 * Top-level frameless window that ties the application together. It builds a QML root page inside
 * a framed QFrame, embeds the picture viewer as a child widget and hosts further QML pages through
 * CKSDialogHost, and the pages call its slots through the "appMainWindow" context property. Folder
 * listing runs in CFolderListings, which fills the shared photo model under its mutex; stepping
 * reads that model and opens files in the viewer, or walks m_onlineList when the browse source is
 * "online". A command-line start holds the listing and the browse page until the viewer has
 * painted or a timer fires, so the picture shows first. The destructor stops workers before the
 * pages and settings go, in a fixed order.
 */
#include "cksmainwindow.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QImageReader>
#include <QJsonObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QResizeEvent>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <utility>

#include "browsing/cfiledialogs.h"
#include "browsing/cfileservices.h"
#include "browsing/cfolderlistings.h"
#include "browsing/cfoldertree.h"
#include "browsing/displayfilesystemmodel.h"
#include "ccodeimageprovider.h"
#include "shell/cskiniconprovider.h"
#include "cfilebrowser.h"
#include "ckscursortable.h"
#include "cksdialoghost.h"
#include "cksplatformapi.h"
#include "cksmsgbox.h"
#include "ckstooltip.h"
#include "clocalcachemanage.h"
#include "cobjectlistmodel.h"
#include "conlinestepping.h"
#include "cphotorowupdates.h"
#include "cphotostepping.h"
#include "cscreeninfo.h"
#include "cshellexecute.h"
#include "cwindowedgeresizer.h"
#include "loading/cadvancerawreader.h"
#include "loading/cfilekinds.h"
#include "loading/czephrolapreview.h"
#include "online/cfuncparammanage.h"
#include "online/chttpapi.h"
#include "online/cksappinstance.h"
#include "online/conlinealbum.h"
#include "online/conlineservices.h"
#include "online/cpdfplugindownload.h"
#include "online/crememberedlogin.h"
#include "online/csecretstore.h"
#include "online/cstartupthread.h"
#include "online/cusermessagemodel.h"
#include "online/cuserrecordmanage.h"
#include "online/filedownloadcontroller.h"
#include "online/fileupdaterequestcontroller.h"
#include "printing/cprintservice.h"
#include "shell/cksappsetting.h"
#include "shell/cksinstanceguard.h"
#include "shell/ckstranslator.h"
#include "shell/kslog.h"
#include "shell/startuptrace.h"
#include "tooltip.h"
#include "viewer/cbackframe.h"
#include "viewer/cdocumentpages.h"
#include "viewer/closslessturn.h"
#include "viewer/config.h"
#include "viewer/exifreader.h"
#include "viewer/imageinfo.h"
#include "viewer/mainwindow.h"
#include "viewer/picmanager.h"

const char *const CKSMainWindow::kBrowseCtrl = "KsBrowseCtrl.qml";
const char *const CKSMainWindow::kStartupPage = "KsStartup.qml";
CKSMainWindow *CKSMainWindow::s_instance = nullptr;

namespace {
// Each role list is one comma-separated string of role names handed to CObjectListModel.
const char kPhotoListRoles[] = "sortId,name,thumb_url,image_url,image_storage_size,image_pixel_size,selected_flag";
const char kFileRecordsRoles[] = "file,path,time";
const char kUserMessageRoles[] = "id,messageid,status,createtime,viewtime,title,describtion,type,url,icon,ip,event";
const char kImageInfoPage[] = "KsImageInfo.qml";
const char kMyInfoPage[] = "KsMyInfo.qml";
const char kMessagePage[] = "KsMessage.qml";
const char kFolderBrowserPage[] = "KsFolderBrowser.qml";
const char kSmartBeautyPage[] = "KsOpenSmartBeautyDialog.qml";
const char kNullImage[] = "show null image";
const char kKeysHelpPage[] = "KsKeysHelp.qml";
const char kDeletePermanently[] = "DeletePermanently";
// The header height, both panel widths and both strip heights are design sizes: every use
// multiplies them by the object width or height ratio.
constexpr int kHeaderHeight = 45;
constexpr int kWidePanel = 360;
constexpr int kNarrowPanel = 52;
// Longest side allowed for the copy handed out for a big picture.
constexpr int kBigPreview = 2048;
// The longest time, in milliseconds, that a command-line start holds the listing and the browse
// page.
constexpr int kListingHoldMs = 2000;
const char kMultiImgPreview[] = "KsMultiImgPreview.qml";
const char kProgressBar[] = "KsProgressBar.qml";
constexpr int kStripHeight = 180;
constexpr int kStripThumbnailHeight = 130;

// The screen size as the settings report it, not as read from QScreen.
QSize screenSize()
{
    CKSAppSetting *setting = CKSAppSetting::instance();
    return QSize(setting->getScreenWidth(), setting->getScreenHeight());
}
} // namespace

CKSMainWindow *CKSMainWindow::instance()
{
    return s_instance;
}

CKSMainWindow::CKSMainWindow(QWidget *parent)
    : QWidget(parent)
    , m_photoListModel(new CObjectListModel(kPhotoListRoles, this))
    , m_fileRecordsModel(new CObjectListModel(kFileRecordsRoles, this))
    , m_platformApi(new CKSPlatformApi(this))
    , m_toolTip(new ToolTip(this))
{
    // s_instance and the image provider's source both point here until the destructor clears them.
    s_instance = this;
    CCodeImageProvider::setSource(this);
    // A dialog-type window would get no task-bar entry on Linux desktops.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    setWindowTitle(QApplication::applicationName());
    // Set before any QQuickWidget below is created, so every view here uses native text rendering.
    QQuickWindow::setTextRenderType(QQuickWindow::NativeTextRendering);
    buildFrame();

    m_customTooltip = new CKSTooltip(this);
    CKSAppSetting *setting = CKSAppSetting::instance();
    m_toolTip->setToolTipFont(setting->getFontFamily());
    // Any language code other than "chs" counts as English.
    m_englishSystem = setting->getLanguageCode() != "chs";
    m_listings = new CFolderListings(m_photoListModel, this);
    connect(m_listings, &CFolderListings::listed, this, &CKSMainWindow::onListed);
    connect(m_listings, &CFolderListings::ended, this, &CKSMainWindow::onListingEnded);
    connect(m_listings, &CFolderListings::dropIndexListed, this, &CKSMainWindow::onDropImageIndex);
    // The first callback applies queued row updates to the listing one at a time; the second
    // reports progress with both numbers raised by one, the same count + 1 range that onListed
    // sends when a fill starts.
    m_rowUpdates = new CPhotoRowUpdates([this](int position,
                                               const QJsonObject &item) { m_listings->applyItem(position, item); },
                                        [this](int checked, int count) {
                                            emit updateProgressValue(checked + 1, count + 1);
                                            emit updateProgressFinished();
                                        },
                                        this);

    // Order matters: the viewer must exist before createDocumentPages uses its PicManager;
    // createAccount must run before createRootView, because setupContext reads m_appInstance and
    // m_onlineAlbum; createDocumentPages makes m_downloads, which createOnlineServices passes on;
    // and m_online must exist before the startup thread reads its version.
    createUserRecords();
    createViewer();
    createAccount();
    // Every page the host creates gets the shared context properties, plus any page-specific ones
    // chosen by its file name.
    m_dialogs = new CKSDialogHost(
        this, [this](QQmlContext *context, QQuickWidget *, const QString &qmlName) { setupContext(context, qmlName); },
        this);
    connect(m_dialogs, &CKSDialogHost::settingPageChanged, this, &CKSMainWindow::settingPageChanged);
    connect(m_dialogs, &CKSDialogHost::dialogClosed, this, &CKSMainWindow::dialogClosed);
    // The host's tracking of modal pages drives this window's own shortcut flag.
    connect(m_dialogs, &CKSDialogHost::shortcutsEnabled, this, [this](bool enabled) { m_shortcutsEnabled = enabled; });
    createRootView();
    createDocumentPages();
    createOnlineServices();
    createRawReader();
    startStartUpThread();

    // The cursor SVGs come from the "cursor" folder under the common skin path.
    m_cursors = new CKSCursorTable(setting->getCommonSkinFilePath() + "cursor");
    setMinimumSize(minimumWindowSize());
    connect(this, &CKSMainWindow::notifyShowMessage, this, &CKSMainWindow::showInformationBox);
    connect(setting, &CKSAppSetting::desktopSizeChanged, this, &CKSMainWindow::slotScreenSizeChanged);
    // Edge resizing works only while the window is not maximised; the grab border is 6 design
    // units scaled by the width ratio.
    m_edgeResizer = new CWindowEdgeResizer(
        this, new CBackFrame(this), qRound(6 * setting->getObjectWidthRatio()), [this] { return !m_maximized; }, this);
    m_folderTree = new CFolderTree(this);
    // Highlighting a folder in the tree lists it at once, without forcing a relist when it is
    // already the current folder.
    connect(m_folderTree, &CFolderTree::folderHighlighted, this,
            [this](const QString &folder) { notifyFolderChanged(folder, false, QString()); });
    m_keys.loadShortcutFile(Config::instance()->getShortcutFilePath());
}

CKSMainWindow::~CKSMainWindow()
{
    qDebug() << "CKSMainWindow exit begin!";
    // Workers stop before the pages and settings they report to go.
    delete m_rawReader;
    m_rawReader = nullptr;
    delete m_documentPages;
    m_documentPages = nullptr;
    delete m_downloads;
    m_downloads = nullptr;
    m_listings->stopAll();
    delete m_startUpThread; // asks it to end and waits
    delete m_userRecords; // writes the last change and ends
    m_userRecords = nullptr;
    // The pages read the settings while they go; they leave first.
    m_dialogs->deleteAll();
    delete m_rootView;
    m_rootView = nullptr;
    // Cleared before the cursors and settings go, so any image request arriving from now on finds
    // no source.
    CCodeImageProvider::setSource(nullptr);
    delete m_cursors;
    s_instance = nullptr;
    // Settings go last, because every earlier step may still read them.
    CKSAppSetting::destroyInstance();
    qDebug() << "CKSMainWindow exit end!";
}

void CKSMainWindow::buildFrame()
{
    // The object name lets the style sheet target this frame alone and not its children.
    m_mainFrame = new QFrame(this);
    m_mainFrame->setObjectName("mainframe");
    m_mainFrame->setStyleSheet(QString("QFrame#%1 { background:#000000; border-width: 1px; border-style: solid; "
                                       "border-top-right-radius: 8px; border-top-left-radius: 8px; "
                                       "border-color: #8D8D8D; }")
                                   .arg("mainframe"));
    m_mainFrame->setContentsMargins(0, 0, 0, 0);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_mainFrame);
    // This layout is empty for now; createRootView adds the root view to it.
    auto *frameLayout = new QVBoxLayout(m_mainFrame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
}

void CKSMainWindow::createViewer()
{
    m_browseWidget = new MainWindow(this);
    // A child widget inside this window, not a window of its own: one task-bar
    // entry, no frame from the window manager, and it moves with this window.
    m_browseWidget->setWindowFlags(Qt::Widget);
    connect(m_browseWidget, &MainWindow::browserBtnPressed, this, &CKSMainWindow::browserBtnPressed);
    connect(m_browseWidget, &MainWindow::setCurBrowserImageFileName, this,
            &CKSMainWindow::onSetCurBrowserImageFileName);
    connect(m_browseWidget, &MainWindow::setDropImageName, this, &CKSMainWindow::setDropImageName);
    connect(m_browseWidget, &MainWindow::setBrowseScaledInfo, this, &CKSMainWindow::setBrowseScaledInfo);
    connect(m_browseWidget, &MainWindow::setBrowseImageInfo, this, &CKSMainWindow::setBrowseImageInfo);
    // Keys pressed in the viewer step through the folder like keys on the window.
    m_browseWidget->installEventFilter(this);
    // Filtering the PicManager as well catches keys when focus sits there, and supplies the paint
    // events that end the startup holds.
    m_browseWidget->getPicManager()->installEventFilter(this);
    // Stays hidden until setBrowseWidget places it and shows it.
    m_browseWidget->hide();
    setCursor(Qt::PointingHandCursor);
}

void CKSMainWindow::createRootView()
{
    m_rootView = new QQuickWidget(m_mainFrame);
    // An empty page name marks the root page, which gets the local cache, file records and photo
    // list but no file-system model.
    setupContext(m_rootView->rootContext(), QString());
    m_rootView->setResizeMode(QQuickWidget::SizeRootObjectToView);
    m_rootView->engine()->addImageProvider(CCodeImageProvider::kName, new CCodeImageProvider);
    m_rootView->engine()->addImageProvider(CSkinIconProvider::kName, new CSkinIconProvider);
    m_rootView->setAttribute(Qt::WA_AcceptTouchEvents);
    m_rootView->setSource(QUrl("qrc:///qml/KsMain.qml"));
    m_mainFrame->layout()->addWidget(m_rootView);
}

void CKSMainWindow::createAccount()
{
    CKSAppSetting *setting = CKSAppSetting::instance();
    m_appInstance = CKSAppInstance::instance();
    m_rememberedLogin = new CRememberedLogin(setting->getAppDataPath(false), setting->secretStore(), this);
    connect(m_appInstance, &CKSAppInstance::showMessageDialog, this,
            [this](const QString &title, const QString &text) { showMessage(title, text, "OK", "INFO"); });
    // A picture received here takes the same path as a file handed over on the command line.
    connect(m_appInstance, &CKSAppInstance::openReceivedPicture, this,
            [this](const QString &path) { processArgument({path}); });
    m_userMessageModel = new CUserMessageModel(this);
    connect(m_appInstance, &CKSAppInstance::updateUserMessage, m_userMessageModel, &CUserMessageModel::applyMessages);
    connect(m_appInstance, &CKSAppInstance::userMessagesRead, m_userMessageModel, &CUserMessageModel::markReadUpTo);
    m_appInstance->startMessagePolling();
    createOnlineAlbum();
}

// The album's pictures open from its cache folder; stepping online names an
// address, which the album fetches before the viewer shows it.
void CKSMainWindow::createOnlineAlbum()
{
    CKSAppSetting *setting = CKSAppSetting::instance();
    // The album caches its downloads in "online-album" under the temporary cache path.
    m_onlineAlbum =
        new COnlineAlbum(setting->getBackEndUrl(), setting->getTempCachePath(false) + "/online-album", this);
    connect(this, &CKSMainWindow::browseOnlineImageItem, m_onlineAlbum, &COnlineAlbum::openUrl);
    connect(m_onlineAlbum, &COnlineAlbum::pictureReady, this, [this](const QString &file, int row) {
        // A picture that arrives after the user has switched back to local browsing is dropped.
        if (m_browseSource == "online")
            doBrowseImage(file, row);
    });
}

void CKSMainWindow::doBrowseOnlineImageSelect()
{
    m_onlineAlbum->refresh();
}

// The record of the last use comes back from its file; a thread writes each change.
void CKSMainWindow::createUserRecords()
{
    const QString appData = CKSAppSetting::instance()->getAppDataPath(false);
    // Loaded before the thread starts, so the first readers see the saved state.
    m_userOperRecord = CUserRecordManage::load(CUserRecordManage::recordFile(appData));
    // The thread shares the record, its mutex and the change counter by pointer; setUserOperRecord
    // bumps the counter under the mutex and then wakes the thread.
    m_userRecords = new CUserRecordManage(appData, &m_recordMutex, &m_userOperRecord, &m_recordChanges);
    m_userRecords->start();
}

void CKSMainWindow::createOnlineServices()
{
    CKSAppSetting *setting = CKSAppSetting::instance();
    m_online = new COnlineServices(setting, m_downloads, setting->getSoftWareVersion(), this);
    // Online services ask yes/no questions through a modal message box; only Yes counts as
    // agreement.
    m_online->setQuestion([this](const QString &title, const QString &text) {
        return showMessage(title, text, CKSMsgBox::ButtonYesNo, CKSMsgBox::IconQuestion) == CKSMsgBox::ResultYes;
    });
    connect(m_online->funcParams(), &CFuncParamManage::loadSysFuncParamFinished, this,
            &CKSMainWindow::notifySysFuncParamFinished);
    connect(m_online->httpApi(), &CHttpApi::notifyHttpPostEnd, this, &CKSMainWindow::notifyHttpPostEnd);
    m_online->start();
}

void CKSMainWindow::userFeedback(const QString &feedbackJsonStr)
{
    m_online->userFeedback(feedbackJsonStr);
}

bool CKSMainWindow::isFuncEnabled(const QString &name) const
{
    return m_online->funcParams()->isFuncEnabled(name);
}

CObjectListModel *CKSMainWindow::getUserMessageModel() const
{
    return m_userMessageModel;
}

void CKSMainWindow::showMessageInfo()
{
    // For example, with both ratios at 1 the page is 400x520, placed 8 pixels from the right edge
    // just below the 45-pixel header.
    const int w = int(400 * CKSAppSetting::instance()->getObjectWidthRatio());
    const int h = int(520 * CKSAppSetting::instance()->getObjectHeightRatio());
    const int top = int(kHeaderHeight * CKSAppSetting::instance()->getObjectHeightRatio());
    showDialog(kMessagePage, QString(), false, width() - w - 8, top, w, h, true);
}

CKSAppInstance *CKSMainWindow::appInstance() const
{
    return m_appInstance;
}

// The automatic login needs the token, which the secret store reads first.
void CKSMainWindow::startStartUpThread()
{
    CSecretStore *secrets = CKSAppSetting::instance()->secretStore();
    // Until the store has loaded, this method re-arms itself on loaded; UniqueConnection keeps
    // repeated calls from connecting twice.
    if (!secrets->isLoaded()) {
        connect(secrets, &CSecretStore::loaded, this, &CKSMainWindow::startStartUpThread, Qt::UniqueConnection);
        return;
    }
    // Disconnecting means a later loaded signal starts nothing, and the m_startUpThread check
    // stops a second thread on re-entry.
    disconnect(secrets, &CSecretStore::loaded, this, &CKSMainWindow::startStartUpThread);
    if (m_startUpThread)
        return;
    CKSAppSetting *setting = CKSAppSetting::instance();
    m_startUpThread = new CStartUpThread(this);
    m_startUpThread->setUpgradeCheck(setting->getUpgradeUrl(), m_online->version(),
                                     FileUpdateRequestController::osType());
    m_startUpThread->setAutoLogin(setting->getBackEndUrl(), setting->getUserToken(), setting->getAutoLogin());
    connect(m_startUpThread, &CStartUpThread::upgradeAnswered, m_online, &COnlineServices::onUpgradeAnswer);
    connect(m_startUpThread, &CStartUpThread::autoLoginReplied, m_appInstance, &CKSAppInstance::applyAutoLogin);
    connect(m_startUpThread, &QThread::finished, m_startUpThread, &QObject::deleteLater);
    m_startUpThread->start();
}

void CKSMainWindow::saveUserPassword(const QString &userName, const QString &userPwd)
{
    m_rememberedLogin->saveUserPassword(userName, userPwd);
}

QVariantMap CKSMainWindow::getUserNamePassword()
{
    return m_rememberedLogin->getUserNamePassword();
}

void CKSMainWindow::setupContext(QQmlContext *context, const QString &qmlName)
{
    context->setContextProperty("appTranslator", CKSTranslator::instance());
    context->setContextProperty("appInstance", m_appInstance);
    context->setContextProperty("appSetting", CKSAppSetting::instance());
    context->setContextProperty("appMainWindow", this);
    context->setContextProperty("mtoolTip", m_toolTip);
    context->setContextProperty("platformAPI", m_platformApi);
    context->setContextProperty("onlineAlbum", m_onlineAlbum);
    // The root page gets the shared models and returns before any file-system model is made.
    if (qmlName.isEmpty()) {
        context->setContextProperty("localCache", CLocalCacheManage::instance());
        context->setContextProperty("fileRecordsModel", m_fileRecordsModel);
        context->setContextProperty("photoListModel", m_photoListModel);
        return;
    }
    // Every page gets a fresh file-system model of its own.
    auto *fileSystem = new DisplayFileSystemModel(context);
    fileSystem->setFilter(QDir::AllDirs | QDir::Drives | QDir::Files | QDir::NoDotAndDotDot);
    // Entries that fail a name filter are hidden rather than shown greyed out.
    fileSystem->setNameFilterDisables(false);
    fileSystem->setResolveSymlinks(true);
    const QModelIndex root = fileSystem->setRootPath(QDir::rootPath());
    context->setContextProperty("fileSystemModel", fileSystem);
    context->setContextProperty("rootPathIndex", root);
    if (qmlName == kBrowseCtrl)
        context->setContextProperty("photoListModel", m_photoListModel);
    if (qmlName == kMultiImgPreview)
        context->setContextProperty("multiImgPreviewModel", m_documentPages->pageModel());
    if (qmlName == kMessagePage)
        context->setContextProperty("userMessageModel", m_userMessageModel);

    if (qmlName == kSmartBeautyPage)
        context->setContextProperty("localCache", CLocalCacheManage::instance());
}

// For example, a 1920x1080 screen with ratios of 1 gives 1616x820: four fifths of the width plus
// 80, and three quarters of the height plus 10.
QSize CKSMainWindow::minimumWindowSize() const
{
    CKSAppSetting *setting = CKSAppSetting::instance();
    const QSize screen = screenSize();
    return QSize(4 * screen.width() / 5 + int(80 * setting->getObjectWidthRatio()),
                 int(10 * setting->getObjectHeightRatio()) + 3 * screen.height() / 4);
}

// ---- Start-up and hand-over ------------------------------------------------

void CKSMainWindow::listenForHandOver(CKSInstanceGuard *guard)
{
    connect(guard, &CKSInstanceGuard::filesHandedOver, this, &CKSMainWindow::onFilesHandedOver);
}

void CKSMainWindow::onFilesHandedOver(const QStringList &names)
{
    // An empty hand-over neither opens anything nor raises the window.
    if (names.isEmpty())
        return;
    processArgument(names);
    // Clears only the minimised bit, so a maximised window stays maximised.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    activateWindow();
}

void CKSMainWindow::processArgument(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        qDebug().noquote() << "processArgument strArgument:" << argument;
        // File names are case-sensitive here: the path is used as given.
        if (!CFileKinds::supportFileFormat(argument))
            continue;
        // The startup page is closed only when it is enabled, and "y" is the only value that
        // counts.
        if (CKSAppSetting::instance()->getShowStartUp() == "y")
            closeDialog(kStartupPage);
        // -1 places the position before the first row; a later step starts from there.
        m_currentImageIndex = -1;
        if (m_browseWidget) {
            m_currentFile = argument;
            openInViewer(argument, -1);
            // As when the viewer shows a picture: its folder becomes current and
            // the local pictures page lists it.
            onSetCurBrowserImageFileName(argument);
        }
    }
}

void CKSMainWindow::setStartupFile(const QString &file, bool fromCommandLine)
{
    m_startedFromCommandLine = fromCommandLine;
    m_startupFile = file;
    // Only a command-line start that names a file holds anything.
    if (fromCommandLine && !file.isEmpty()) {
        m_holdListings = true;
        m_holdBrowsePage = true;
        // A picture that cannot be shown holds nothing for long.
        QTimer::singleShot(kListingHoldMs, this, &CKSMainWindow::releaseListings);
        QTimer::singleShot(kListingHoldMs, this, &CKSMainWindow::releaseBrowsePage);
    }
}

void CKSMainWindow::releaseBrowsePage()
{
    // Runs at most once for each held action: std::exchange clears the slot before the action is
    // called, so the second timer or a later paint finds nothing left to run.
    m_holdBrowsePage = false;
    if (m_heldBrowsePage)
        std::exchange(m_heldBrowsePage, nullptr)();
}

void CKSMainWindow::releaseListings()
{
    m_holdListings = false;
    if (m_heldListing)
        std::exchange(m_heldListing, nullptr)();
}

// Heard from the listings, which pass on only the folder's current listing,
// and from anyone else connected or calling directly.
void CKSMainWindow::notifyFolderThreadEnd(const QString &folder)
{
    if (!m_listings->isStale(folder, sender()))
        onListingEnded();
}

void CKSMainWindow::onListingEnded()
{
    // Only the first listing end after the browse page opened acts, because showDialog sets
    // m_browseOpen only for the browse page.
    if (!m_browseOpen)
        return;
    m_browseOpen = false;
    // A command-line start shows its own file once, instead of the first listed picture.
    if (m_startedFromCommandLine) {
        m_startedFromCommandLine = false;
        if (!m_startupFile.isEmpty()) {
            doBrowseImage(m_startupFile, -1);
            m_startupFile.clear();
        }
        return;
    }
    // The position is -1 here, so a single forward step shows the first picture.
    forwardImage(1);
}

// ---- Window ------------------------------------------------------------------

void CKSMainWindow::quitWindow()
{
    KSLog::write("quitWindow 1");
    close();
    KSLog::write("quitWindow 2");
}

void CKSMainWindow::startWindowMove()
{
    // Lets the window manager drag the frameless window.
    if (QWindow *window = windowHandle())
        window->startSystemMove();
}

void CKSMainWindow::miniWindow()
{
    showMinimized();
}

void CKSMainWindow::windowSwitch()
{
    if (isMinimized())
        showNormal();
    else
        showMinimized();
}

void CKSMainWindow::normalWindow()
{
    // m_maximized records this window's own maximise state, apart from the platform's state, and
    // the edge resizer reads it.
    m_maximized = !m_maximized;
    if (m_maximized) {
        // The geometry is saved before maximising, so restoreNormal can return to it.
        m_normalGeometry = geometry();
        // The window is sized by hand to the screen width and the work-area height after a 100 ms
        // delay, rather than through showMaximized.
        QTimer::singleShot(100, this, &CKSMainWindow::maximizeLater);
    } else {
        restoreNormal();
    }
    emit updateIsBeMaximizedChanged();
}

void CKSMainWindow::maximizeLater()
{
    const QSize screen = CScreenInfo::screenSize();
    const QRect workArea = CScreenInfo::workArea();
    setGeometry(0, 0, screen.width(), workArea.height());
    if (workArea.height() > screen.height())
        resize(workArea.width(), workArea.height() - 2);
    setBrowserSize(m_rightPanelMode);
}

void CKSMainWindow::restoreNormal()
{
    showNormal();
    const QRect screen(QPoint(0, 0), CScreenInfo::screenSize());
    QRect target;
    // The first restore, or one without a saved rectangle, centres a window of minimum size on the
    // screen.
    if (!m_restoredOnce || !m_normalGeometry.isValid()) {
        target = QRect(QPoint(0, 0), minimumSize());
        target.moveCenter(screen.center());
    } else {
        target = m_normalGeometry;
        // A top at or above the screen edge moves to 1, and the rectangle is then clipped to the
        // screen; for example, a saved (100,0,800,600) becomes (100,1,800,600).
        if (target.top() <= 0)
            target.moveTop(1);
        target = target.intersected(screen);
    }
    m_restoredOnce = true;
    setGeometry(target);
    normalBrowseWidget();
}

// Keys forwarded from QML arrive as plain ints, and auto-repeats are handled like fresh presses.
void CKSMainWindow::keyPressEvent(int key, int modifiers, bool isAutoRepeat)
{
    Q_UNUSED(isAutoRepeat)
    if (key == Qt::Key_Shift)
        m_shiftEntered = true;
    handleShortcut(key, Qt::KeyboardModifiers(modifiers));
}

void CKSMainWindow::keyReleaseEvent(int key, int modifiers, bool isAutoRepeat)
{
    Q_UNUSED(modifiers)
    Q_UNUSED(isAutoRepeat)
    if (key == Qt::Key_Shift)
        m_shiftEntered = false;
}

void CKSMainWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Shift)
        m_shiftEntered = true;
    // Unhandled keys go to QWidget so normal propagation continues.
    if (!handleShortcut(event->key(), event->modifiers()))
        QWidget::keyPressEvent(event);
}

void CKSMainWindow::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Shift)
        m_shiftEntered = false;
    QWidget::keyReleaseEvent(event);
}

bool CKSMainWindow::handleShortcut(int key, Qt::KeyboardModifiers modifiers)
{
    // While a modal page or a message box is open nothing is handled here, not even Ctrl+Q.
    if (!m_shortcutsEnabled)
        return false;
    // Ctrl+Q is fixed here and is checked before the shortcut file, so the file cannot rebind it.
    if (key == Qt::Key_Q && (modifiers & Qt::ControlModifier)) {
        quitWindow();
        return true;
    }
    // Any Ctrl or Alt combination is looked up only in the shortcut file, so Ctrl+Left does not
    // step.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier))
        return runCommand(m_keys.commandFor(key, int(modifiers)));
    switch (key) {
    case Qt::Key_Escape:
        // Escape is consumed only to leave full screen; otherwise it passes on.
        if (!isFullScreen() || !m_browseWidget)
            return false;
        m_browseWidget->changeFullScreen();
        return true;
    case Qt::Key_Left:
        backImage(1);
        return true;
    case Qt::Key_Right:
        forwardImage(1);
        return true;
    case Qt::Key_Up:
        // Up and Down move three pictures, the same as nextRow and previousRow in runCommand.
        backImage(3);
        return true;
    case Qt::Key_Down:
        forwardImage(3);
        return true;
    default:
        // Any other key without Ctrl or Alt, Shift alone included, is looked up in the shortcut
        // file; a key with no command is reported as unhandled.
        return runCommand(m_keys.commandFor(key, int(modifiers)));
    }
}

bool CKSMainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Released once the paint is done: the picture is then on screen.
    if (m_holdListings && event->type() == QEvent::Paint && m_browseWidget
        && watched == m_browseWidget->getPicManager() && m_browseWidget->getPicManager()->hasPicture())
        QTimer::singleShot(0, this, &CKSMainWindow::releaseListings);
    // The browse page is released on any paint once the viewer is no longer awaiting its first
    // picture, even if no picture ends up shown.
    if (m_holdBrowsePage && event->type() == QEvent::Paint && m_browseWidget
        && watched == m_browseWidget->getPicManager() && !m_browseWidget->getPicManager()->isAwaitingFirstPicture())
        QTimer::singleShot(0, this, &CKSMainWindow::releaseBrowsePage);
    // Consuming a handled key here keeps the viewer from acting on it a second time.
    if (event->type() == QEvent::KeyPress && m_browseWidget
        && (watched == m_browseWidget || watched == m_browseWidget->getPicManager())) {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        if (handleShortcut(keyEvent->key(), keyEvent->modifiers()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CKSMainWindow::closeEvent(QCloseEvent *event)
{
    // A second close request while closing is ignored.
    if (m_closing) {
        event->ignore();
        return;
    }
    m_closing = true;
    // All pages are destroyed before the window itself closes.
    m_dialogs->closeAll();
    QWidget::closeEvent(event);
}

void CKSMainWindow::slotScreenSizeChanged()
{
    // A new desktop size changes the minimum size, and the viewer is laid out again if it is
    // showing.
    setMinimumSize(minimumWindowSize());
    if (m_browseWidget && m_browseWidget->isVisible())
        setBrowserSize(m_rightPanelMode);
}

// ---- Dialogs -------------------------------------------------------------------

void CKSMainWindow::showDialog(const QString &qmlName, const QString &strPageData, bool modalDialog, int x, int y,
                               int width, int height, bool bTop)
{
    m_dialogs->show(qmlName, strPageData, modalDialog, QRect(x, y, width, height), bTop);
    // Opening the browse page resets the position and arms onListingEnded to show a first picture.
    if (qmlName == kBrowseCtrl) {
        m_currentImageIndex = -1;
        m_browseOpen = true;
        setBrowserSize(m_rightPanelMode);
    }
}

void CKSMainWindow::doShowDialog(const QString &qmlName, const QString &strPageData, bool modalDialog, int x, int y,
                                 int width, int height, bool bTop)
{
    // Posted to the event loop, so a page can call this from inside its own handlers; the lambda
    // copies every argument.
    QTimer::singleShot(0, this, [=] {
        const auto show = [=] { showDialog(qmlName, strPageData, modalDialog, x, y, width, height, bTop); };
        // During a command-line hold the browse page is parked for releaseBrowsePage, and a later
        // request replaces an earlier parked one.
        if (m_holdBrowsePage && qmlName == kBrowseCtrl)
            m_heldBrowsePage = show;
        else
            show();
    });
}

void CKSMainWindow::closeDialog(const QString &qmlName, const QVariantMap &results)
{
    // Checked before closing, because close may destroy the page.
    const bool browsing = qmlName == kBrowseCtrl && m_dialogs->isOpen(kBrowseCtrl);
    m_dialogs->close(qmlName, results);
    if (browsing && m_browseWidget) {
        // The viewer is given the null-image name before it hides.
        openInViewer(kNullImage, -1);
        m_browseWidget->hide();
    }
}

void CKSMainWindow::moveDialog(const QString &qmlName, int xOffset, int yOffset)
{
    m_dialogs->move(qmlName, xOffset, yOffset);
}

QVariantMap CKSMainWindow::getMessageboxParam() const
{
    return m_dialogs->getResults();
}

void CKSMainWindow::setDialogCached(const QString &qmlName, bool cached)
{
    m_dialogs->setCached(qmlName, cached);
}

// Every open page, not only the one that asked: all of them show texts.
void CKSMainWindow::updateLanguage(const QString &qmlName)
{
    Q_UNUSED(qmlName)
    m_rootView->engine()->retranslate();
    // Each page has its own engine, so each engine needs its own retranslate.
    for (const QString &page : m_dialogs->openPages()) {
        if (QQuickWidget *view = m_dialogs->view(page))
            view->engine()->retranslate();
    }
    emit notifyLanguageChanged();
}

void CKSMainWindow::messageboxDoModal(const QVariant &result)
{
    // Answers the modal page that opened last among those still open.
    const QString page = m_dialogs->topModalPage();
    if (page.isEmpty())
        return;
    const QVariantMap results =
        result.type() == QVariant::Map ? result.toMap() : QVariantMap{{QStringLiteral("result"), result}};
    closeDialog(page, results);
}

void CKSMainWindow::showCentredPage(const QString &qmlName, int designWidth, int designHeight)
{
    CKSAppSetting *setting = CKSAppSetting::instance();
    // Clamped to the window: 560x640 at ratio 1 in an 800x600 window becomes 560x600 at (120,0).
    const int w = qMin(width(), int(designWidth * setting->getObjectWidthRatio()));
    const int h = qMin(height(), int(designHeight * setting->getObjectHeightRatio()));
    showDialog(qmlName, QString(), true, (width() - w) / 2, (height() - h) / 2, w, h);
}

void CKSMainWindow::showInfoDlg()
{
    showCentredPage(kImageInfoPage, 560, 640);
}

// Written anew each time, in the language of the moment. Plain lines: the text
// names the file, and a page must not read a name as markup.
QString CKSMainWindow::getImageInfoText() const
{
    PicManager *pictures = m_browseWidget ? m_browseWidget->getPicManager() : nullptr;
    // Empty text when the viewer is missing or shows no picture.
    if (!pictures || !pictures->hasPicture())
        return QString();
    const QString path = pictures->getCurrentPath();
    QImageReader reader(path);
    ExifReader exif;
    return ImageInfo::infoText(path, pictures->getImage(), QString::fromLatin1(reader.format()), reader.imageCount(),
                               exif)
        .replace(QStringLiteral("<br>"), QStringLiteral("\n"));
}

void CKSMainWindow::showMyInfo()
{
    if (m_appInstance && m_appInstance->userLogined())
        showCentredPage(kMyInfoPage, 420, 300);
}

bool CKSMainWindow::getNewWorkStatus() const
{
    return CKSPlatformApi::isNetworkOnline();
}

void CKSMainWindow::showFolderBrowser()
{
    showCentredPage(kFolderBrowserPage, 1200, 760);
}

void CKSMainWindow::setMousePress(bool pressed)
{
    // 2 means pressed but not yet seen by changeEvent, which lowers it to 1 when the window
    // becomes active; 0 means released.
    m_pressState = pressed ? 2 : 0;
}

QRect CKSMainWindow::getChildImageWorkArea() const
{
    // An empty rectangle while the viewer is hidden.
    return m_browseWidget && m_browseWidget->isVisible() ? m_browseWidget->geometry() : QRect();
}

void CKSMainWindow::forceRefreshUI()
{
    if (m_browseWidget && m_browseWidget->isVisible()) {
        setBrowserSize(m_rightPanelMode);
        m_browseWidget->getPicManager()->update();
    }
    m_rootView->quickWindow()->update();
    for (const QString &page : m_dialogs->openPages()) {
        if (QQuickWidget *view = m_dialogs->view(page))
            view->quickWindow()->update();
    }
}

bool CKSMainWindow::isDebugMode() const
{
    // Any non-empty value other than "0" turns debug mode on; when the variable is unset, the
    // build type decides.
    const QByteArray asked = qgetenv("LUMIVUE_DEBUG");
    if (!asked.isEmpty())
        return asked != "0";
#ifdef QT_DEBUG
    return true;
#else
    return false;
#endif
}

int CKSMainWindow::showMessage(const QString &msgTitle, const QString &msgContent, const QString &strType,
                               const QString &strIcon)
{
    // The button and icon names are mapped to kinds by CKSMsgBox, so QML can pass strings such as
    // "YESNO" and "QUESTION".
    return showMessage(msgTitle, msgContent, CKSMsgBox::buttonKind(strType), CKSMsgBox::iconKind(strIcon));
}

int CKSMainWindow::showMessage(const QString &msgTitle, const QString &msgContent, int buttonKind, int iconKind)
{
    CKSMsgBox box(this, CKSMsgBox::ButtonKind(buttonKind), CKSMsgBox::IconKind(iconKind));
    box.placeOnScreen(screenSize());
    box.setTitle(msgTitle);
    box.setMessage(msgContent);
    const bool wereEnabled = m_shortcutsEnabled;
    // box.exec runs a nested event loop; shortcuts are off while it runs and then go back to their
    // earlier state, not simply back on.
    m_shortcutsEnabled = false;
    const int result = box.exec();
    m_shortcutsEnabled = wereEnabled;
    return result;
}

void CKSMainWindow::showInformationBox(const QString &info)
{
    showMessage(CKSTranslator::instance()->getString("IDS_SETUP_MSG_TITLE", "Message"), info, CKSMsgBox::ButtonOk,
                CKSMsgBox::IconWarning);
}

// ---- Viewer ------------------------------------------------------------------------

void CKSMainWindow::setBrowseWidget()
{
    CKSAppSetting *setting = CKSAppSetting::instance();
    // The panel width comes from the saved work area, scaled by the width ratio.
    const int panel = int(setting->getWorkArea().value("rightPanelWidth").toInt() * setting->getObjectWidthRatio());
    const int top = int(setting->getObjectHeightRatio() * kHeaderHeight);
    const QSize screen = screenSize();
    // The first size is the screen less the panel and the header; setBrowserSize then replaces it
    // with a geometry based on the window.
    const QSize viewer(screen.width() - panel, screen.height() - top);
    stackViewer();
    m_browseWidget->setGeometry(0, top, viewer.width(), viewer.height());
    // The minimums leave room for the panel and the header, and never go below 0.
    m_browseWidget->setMinimumSize(qMax(0, minimumWidth() - panel), qMax(0, minimumHeight() - top));
    m_browseWidget->setMaximumSize(viewer);
    m_browseWidget->show();
    setBrowserSize(m_rightPanelMode);
}

void CKSMainWindow::setBrowserSize(const QString &rightPanelSize)
{
    m_rightPanelMode = rightPanelSize;
    CKSAppSetting *setting = CKSAppSetting::instance();
    // For example, "max" at ratio 1.5 gives a 540-pixel panel, and any other value gives the
    // narrow 78-pixel panel.
    const int panel = int(setting->getObjectWidthRatio() * (rightPanelSize == "max" ? kWidePanel : kNarrowPanel));
    const int top = int(setting->getObjectHeightRatio() * kHeaderHeight);
    if (QWidget *container = m_dialogs->container(kBrowseCtrl)) {
        // The browse page is docked at the right edge, below the header, down to the bottom of the
        // window.
        container->setGeometry(width() - panel, top, panel, height() - top);
        if (QQuickWidget *view = m_dialogs->view(kBrowseCtrl))
            view->setGeometry(0, 0, panel, height() - top);
    }
    if (m_browseWidget) {
        m_browseWidget->setMinimumWidth(qMax(0, minimumWidth() - panel));
        // Clears the maximum set by setBrowseWidget, so the viewer can grow with the window.
        m_browseWidget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        m_browseWidget->setGeometry(viewerGeometry(size(), rightPanelSize, isFullScreen()));
        stackViewer();
    }
    // The document strip follows the viewer's new geometry.
    adjustMultiImgPreview();
}

QRect CKSMainWindow::viewerGeometry(const QSize &window, const QString &rightPanelSize, bool fullScreen)
{
    if (fullScreen)
        return QRect(QPoint(0, 0), window);
    CKSAppSetting *setting = CKSAppSetting::instance();
    const int panel = int(setting->getObjectWidthRatio() * (rightPanelSize == "max" ? kWidePanel : kNarrowPanel));
    const int top = int(setting->getObjectHeightRatio() * kHeaderHeight);
    // For example, a 1600x900 window with the narrow panel and ratios of 1 gives (0,45,1548,855).
    return QRect(0, top, window.width() - panel, window.height() - top);
}

// Full screen shows the picture alone; otherwise the viewer lies on the root
// page, below the pages opened over it (message pages, previews).
void CKSMainWindow::stackViewer()
{
    if (isFullScreen()) {
        m_browseWidget->raise();
    } else {
        // Lowering the frame after the viewer puts the frame at the bottom with the viewer just
        // above it, so both stay below every page.
        m_browseWidget->lower();
        m_mainFrame->lower();
    }
}

void CKSMainWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Every resize lays out the panel, the viewer and the strip again.
    setBrowserSize(m_rightPanelMode);
}

// The window manager maximises, restores and goes full screen on its own too.
void CKSMainWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A press that happened while the window was inactive switches to the zoom-in cursor when the
    // window is next activated.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_pressState == 2) {
        m_pressState = 1;
        setCustomCursor("zoomin");
        setCursor(m_cursors->cursor("zoomin"));
    }
    if (event->type() != QEvent::WindowStateChange)
        return;
    // Minimised and full-screen states leave m_maximized as it is.
    if (!isMinimized() && isMaximized() != m_maximized && !isFullScreen()) {
        m_maximized = isMaximized();
        emit updateIsBeMaximizedChanged();
    }
    setBrowserSize(m_rightPanelMode);
}

void CKSMainWindow::normalBrowseWidget()
{
    setBrowserSize(m_rightPanelMode);
}

void CKSMainWindow::changeBrowserBgColor(const QString &color)
{
    if (m_browseWidget)
        m_browseWidget->getPicManager()->changeBgColor(QColor(color));
}

void CKSMainWindow::openInViewer(const QString &fileName, int index)
{
    m_browseWidget->getPicManager()->openFile(fileName, index);
}

void CKSMainWindow::doBrowseImage(const QString &fileName, int nIndex)
{
    // The index is stored even when there is no viewer.
    m_currentImageIndex = nIndex;
    if (!m_browseWidget)
        return;
    m_currentFile = fileName;
    openInViewer(fileName, -1);
    emit setCurBrowserImageFileName(fileName);
}

void CKSMainWindow::onSetCurBrowserImageFileName(const QString &fileName)
{
    // An album picture is a cache file: its folder is not the user's to browse.
    if (m_browseSource == "online") {
        emit setCurBrowserImageFileName(fileName);
        return;
    }
    // An empty name keeps the current directory as it is.
    if (!fileName.isEmpty())
        setCurDirectory(QFileInfo(fileName).absolutePath());
    m_lastShownFile = fileName;
    emit updateFolderInfo();
    emit setCurBrowserImageFileName(fileName);
    emit setCurBrowserImageFileNameList();
}

void CKSMainWindow::browserBtnPressed(int btnIndex)
{
    if (btnIndex == 0)
        emit browserBtnPre();
    else
        emit browserBtnNext();
}

void CKSMainWindow::setDropImageName(const QString &name)
{
    // Keeps only the part after the last '/': "/a/b/c.jpg" gives "c.jpg", and a name with no slash
    // is kept whole.
    const int slash = name.lastIndexOf('/');
    m_dropImageName = slash < 0 ? name : name.mid(slash + 1);
}

void CKSMainWindow::setOnlineBrowseList(const QVariantList &jsonList)
{
    m_onlineList.clear();
    // Keys are 0-based positions, matching the indices that stepOnline computes.
    for (int i = 0; i < jsonList.size(); ++i)
        m_onlineList.insert(i, jsonList.at(i).toString());
}

int CKSMainWindow::stepOnline(int nStep, bool forward)
{
    const int count = m_onlineList.size();
    // No step without entries or while logged out; -1 reports that nothing moved, and
    // m_currentImageIndex stays as it was.
    if (count == 0 || !CKSAppSetting::instance()->getUserLogon())
        return -1;
    const int next = forward ? COnlineStepping::forward(count, m_currentImageIndex, nStep)
                             : COnlineStepping::backward(count, m_currentImageIndex, nStep);
    m_currentImageIndex = next;
    const QString file = m_onlineList.value(next);
    // An empty entry still moves the index but announces nothing.
    if (!file.isEmpty()) {
        emit setCurBrowserImageFileName(file);
        emit browseImageOrder(m_browseSource, next, count);
        emit browseOnlineImageItem(file, next);
    }
    return next;
}

void CKSMainWindow::forwardImage(int nStep)
{
    if (m_browseSource == "online")
        stepOnline(nStep, true);
    else
        stepLocal(nStep, true);
}

void CKSMainWindow::backImage(int nStep)
{
    if (m_browseSource == "online")
        stepOnline(nStep, false);
    else
        stepLocal(nStep, false);
}

void CKSMainWindow::stepLocal(int nStep, bool forward)
{
    QString file;
    int count = 0;
    {
        // Count, index and file are read under the model mutex, because the listing thread fills
        // the same model.
        QMutexLocker locker(m_listings->modelMutex());
        count = m_photoListModel->length();
        // One row or fewer is only the open-file tile, so there is nothing to step to.
        if (count <= 1)
            return;
        m_currentImageIndex = forward ? CPhotoStepping::forward(count, m_currentImageIndex, nStep)
                                      : CPhotoStepping::backward(count, m_currentImageIndex, nStep);
        file = m_photoListModel->get(m_currentImageIndex, "image_url").toString();
    }
    // A row with no image_url shows nothing, though the index has already moved.
    if (file.isEmpty())
        return;
    m_currentFile = file;
    openInViewer(file, -1);
    emit setCurBrowserImageFileName(file);
    emit browseImageOrder(m_browseSource, m_currentImageIndex, count);
}

void CKSMainWindow::rotateImage(int nRotate)
{
    if (!m_browseWidget)
        return;
    // The pages ask for a quarter turn either way: -90 turns back, anything else on.
    m_browseWidget->getPicManager()->rotate(nRotate == -90 ? -90 : 90);
    emit turnChanged();
}

bool CKSMainWindow::deleteImageFile(const QString &strFileName, int nIndex)
{
    // Removing needs no rights on the file itself: its permissions are left as
    // they are, and a link is removed or trashed, not the file it points to.
    const bool permanent = isDeletePermanent();
    if (!(permanent ? CTrashBin::removePermanently(strFileName) : m_trash.moveToTrash(strFileName))) {
        // A failed move to the trash warns only for a regular file; a failed permanent delete, or
        // a failure on a path that is not a regular file, says nothing.
        if (!permanent && QFileInfo(strFileName).isFile())
            showInformationBox(
                CKSTranslator::instance()->getString("IDS_TRASH_FAILED", "The file could not be moved to the trash."));
        return false;
    }
    if (!permanent)
        emit deleteUndoChanged();
    // removeRow returns the number of rows left, and that count decides the check below.
    const int remaining = m_listings->removeRow(nIndex);
    // Stepping back one first makes the forward step land on the row that moved into the deleted
    // one's place: deleting row 4 of 10 shows the new row 4.
    --m_currentImageIndex;
    forwardImage(1);
    emit browseDeleteImageSelect();
    // Only the open-file tile left (or no listing at all): nothing to show.
    if (remaining <= 1) {
        m_currentImageIndex = -1;
        m_currentFile.clear();
        openInViewer(QString(), -1);
        emit setCurBrowserImageFileName(QString());
    }
    return true;
}

// ---- Keys, trash and turns ------------------------------------------------------------

bool CKSMainWindow::runCommand(const QString &command)
{
    // An empty command, as for an unbound key, is reported as unhandled.
    if (command.isEmpty())
        return false;
    if (command == "quit")
        quitWindow();
    else if (command == "previous" || command == "next")
        command == "next" ? forwardImage(1) : backImage(1);
    else if (command == "previousRow" || command == "nextRow")
        command == "nextRow" ? forwardImage(3) : backImage(3);
    else if (command == "first" || command == "last") {
        // From before the first row a step lands on the first picture, and back on the last.
        m_currentImageIndex = command == "first" ? 0 : -1;
        command == "first" ? forwardImage(1) : backImage(1);
    } else if (command == "delete")
        askDeleteShown();
    else if (command == "undoDelete")
        return undoDelete();
    else if (command == "open")
        openFileForAddPic("browse");
    else if (command == "relist")
        batchProcessChangeFilter("all_supported");
    else if (command == "help")
        showKeysHelp();
    else if (command == "print" && !m_currentFile.isEmpty())
        doMenuprintFile();
    else if (command == "saveTurn")
        return saveTurn();
    else
        return runViewCommand(command);
    return true;
}

bool CKSMainWindow::runViewCommand(const QString &command)
{
    if (!m_browseWidget)
        return false;
    PicManager *view = m_browseWidget->getPicManager();
    // leaveFullScreen toggles only while in full screen, so it can never enter it.
    if (command == "fullScreen" || (command == "leaveFullScreen" && isFullScreen()))
        m_browseWidget->changeFullScreen();
    else if (command == "zoomIn" || command == "zoomOut")
        view->zoomIn(command == "zoomIn" ? 0.1 : -0.1);
    else if (command == "fit")
        view->fitToView();
    else if (command == "actualSize")
        view->zoomToActualSize();
    else if (command == "turnRight" || command == "turnLeft")
        rotateImage(command == "turnRight" ? 90 : -90);
    else
        return false;
    return true;
}

void CKSMainWindow::showKeysHelp()
{
    CKSAppSetting *setting = CKSAppSetting::instance();
    const int w = int(560 * setting->getObjectWidthRatio());
    const int h = int(640 * setting->getObjectHeightRatio());
    showDialog(kKeysHelpPage, QString(), true, (width() - w) / 2, (height() - h) / 2, w, h);
}

bool CKSMainWindow::isDeletePermanent() const
{
    // Off unless set, so deleting uses the trash by default.
    return CKSAppSetting::instance()->value(kDeletePermanently, false).toBool();
}

void CKSMainWindow::setDeletePermanent(bool permanent)
{
    CKSAppSetting::instance()->setValue(kDeletePermanently, permanent);
}

// The question says what will happen: into the trash, or gone for good.
QString CKSMainWindow::deleteQuestionText(const QString &fileName) const
{
    CKSTranslator *translator = CKSTranslator::instance();
    if (isDeletePermanent())
        return translator->getString("IDS_BROWSER_DELETE_Q1", "Are you sure to delete file[") + fileName
            + translator->getString("IDS_BROWSER_DELETE_Q2", "]?");
    return translator->getString("IDS_BROWSER_TRASH_Q1", "Move file[") + fileName
        + translator->getString("IDS_BROWSER_TRASH_Q2", "] to the trash?");
}

void CKSMainWindow::askDeleteShown()
{
    // Only local browsing with a shown file can delete.
    if (m_browseSource != "local" || m_currentFile.isEmpty())
        return;
    const QString title = CKSTranslator::instance()->getString("IDS_BROWSER_DELETE_TITLE", "Message");
    // A result of 0 from the message box is taken as yes here.
    if (showMessage(title, deleteQuestionText(m_currentFile), "YESNO", "QUESTION") == 0)
        deleteImageFile(m_currentFile, m_currentImageIndex);
}

bool CKSMainWindow::undoDelete()
{
    // deleteUndoChanged is sent even when nothing was restored, so pages can check again whether
    // undo is still possible.
    const QString restored = m_trash.undo();
    emit deleteUndoChanged();
    if (restored.isEmpty())
        return false;
    // Shown as a picture handed over; its folder is listed again.
    processArgument({restored});
    return true;
}

bool CKSMainWindow::hasUnsavedTurn() const
{
    // A rotation that is a whole number of turns, such as 360 or -360, counts as no turn.
    return m_browseWidget && m_browseWidget->getPicManager()->getRotation() % 360 != 0
        && !m_browseWidget->getPicManager()->getCurrentPath().isEmpty();
}

// Lossless for a JPEG whose blocks allow it; anything else is re-encoded only
// when the user agrees.
bool CKSMainWindow::saveTurn()
{
    if (!hasUnsavedTurn())
        return false;
    PicManager *view = m_browseWidget->getPicManager();
    const QString path = view->getCurrentPath();
    const int turn = view->getRotation();
    const bool withOrientation = Config::instance()->getAutoRotate();
    // The lossless save comes first; only NeedsReencode leads to the question.
    CLosslessTurn::Result result = CLosslessTurn::saveLossless(path, turn, withOrientation);
    if (result == CLosslessTurn::NeedsReencode) {
        CKSTranslator *translator = CKSTranslator::instance();
        const QString question = translator->getString(
            "IDS_TURN_REENCODE_Q", "This picture cannot be turned without loss. Save it encoded again?");
        if (showMessage(translator->getString("IDS_BROWSER_DELETE_TITLE", "Message"), question, "YESNO", "QUESTION")
            != 0)
            return false;
        ExifReader exif;
        // The file's own JPEG quality is reused when it can be read, otherwise -1 is passed.
        const int quality = exif.readJpegInfo(path) ? exif.getQuality() : -1;
        result = CLosslessTurn::saveReencoded(path, turn, withOrientation, quality) ? CLosslessTurn::Saved
                                                                                    : CLosslessTurn::Failed;
    }
    if (result != CLosslessTurn::Saved) {
        showInformationBox(
            CKSTranslator::instance()->getString("IDS_TURN_SAVE_FAILED", "The picture could not be saved."));
        return false;
    }
    // The file is reloaded only after a successful save.
    view->reloadCurrent();
    emit turnChanged();
    return true;
}

// ---- Cursors, tooltips, fonts, files ----------------------------------------------------

void CKSMainWindow::setCustomCursor(const QString &type, int angle)
{
    // Builds and caches the cursor without applying it; callers set it on a widget themselves.
    m_cursors->cursor(type, angle);
    m_cursorName = type;
}

void CKSMainWindow::setSliderComboBoxCustomCursor(bool slider)
{
    if (slider)
        setCursor(m_cursors->cursor("slider"));
    else
        setCursor(Qt::PointingHandCursor);
}

void CKSMainWindow::showTooltip(const QPoint &pos, const QString &mainText, const QString &additionText,
                                const QString &imgPath)
{
    m_customTooltip->showAt(pos, mainText, additionText, imgPath);
}

void CKSMainWindow::hideTooltip()
{
    m_customTooltip->hide();
}

QStringList CKSMainWindow::getFontFamilies() const
{
    return QFontDatabase().families();
}

int CKSMainWindow::getFontFamilyIndex(const QString &family) const
{
    // -1 when the family is not installed.
    return getFontFamilies().indexOf(family);
}

QStringList CKSMainWindow::getFontStyles(const QString &family) const
{
    return QFontDatabase().styles(family);
}

bool CKSMainWindow::isRawImageFile(const QString &filePath) const
{
    return CFileKinds::isRawImageFile(filePath);
}

bool CKSMainWindow::checkFileExists(const QString &filePath) const
{
    QString path = filePath;
    if (path.startsWith("file:///"))
        path = QUrl(path).toLocalFile();
    // An empty path counts as missing.
    return !path.isEmpty() && QFileInfo::exists(path);
}

void CKSMainWindow::setCurDirectory(const QString &directory)
{
    QString target = directory;
    // A missing or non-directory target falls back to Pictures under the home folder, then to the
    // home folder itself.
    if (target.isEmpty() || !QFileInfo(target).isDir()) {
        target = QDir::homePath() + "/Pictures";
        if (!QFileInfo(target).isDir())
            target = QDir::homePath();
    }
    // No signal when the directory is unchanged.
    if (target == m_curDirectory)
        return;
    m_curDirectory = target;
    emit updateFolderInfo();
}

void CKSMainWindow::setRunCache(const QVariantMap &cache)
{
    m_runCache = cache;
    emit updateRunCache();
}

void CKSMainWindow::setUserOperRecord(const QVariantMap &record)
{
    {
        // Written under the mutex the record thread reads with; the counter tells the thread a
        // change is waiting.
        QMutexLocker locker(&m_recordMutex);
        m_userOperRecord = record;
        ++m_recordChanges;
    }
    // The record thread is gone once the window is being destroyed.
    if (m_userRecords)
        m_userRecords->wake();
    emit updateUserOperRecord();
}

QImage CKSMainWindow::getCurrentImage() const
{
    if (!m_browseWidget)
        return {};
    const QImageMill &image = m_browseWidget->getPicManager()->getImage();
    // A big picture's rows are not reachable through QImage: hand out a
    // screen-sized copy instead.
    if (image.isBigImage())
        return image.scaledEx(QSize(kBigPreview, kBigPreview), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage CKSMainWindow::getRawPreviewImage() const
{
    return m_rawReader ? m_rawReader->getResultImage() : QImage();
}

QImage CKSMainWindow::getRawHistogramImage(const QUrlQuery &) const
{
    // Histogram requests always get a null image.
    return {};
}

// ---- Folder listing ------------------------------------------------------------

void CKSMainWindow::notifyFolderChanged(const QString &folderFullName, bool bForceRefresh, const QString &fileFormat)
{
    StartupTrace::mark("folder listing asked for");
    // A path that is not a directory falls back to the user's Pictures folder, with a forced
    // relist, unless that folder is missing or is the same path; the recursion ends there.
    if (!QFileInfo(folderFullName).isDir()) {
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        if (QFileInfo(pictures).isDir() && pictures != folderFullName)
            notifyFolderChanged(pictures, true, fileFormat);
        return;
    }
    // The same folder without force does nothing, not even a record update.
    if (folderFullName == m_currentFolder && !bForceRefresh)
        return;
    m_currentFolder = folderFullName;
    QVariantMap record = m_userOperRecord;
    // The record's "localpic" entry is replaced whole and keeps only curdir.
    record.insert("localpic", QVariantMap{{"curdir", folderFullName}});
    setUserOperRecord(record);
    emit updateFolderInfo();
    // Old rows and pending updates are cleared before the new listing starts, so nothing from the
    // previous folder mixes in.
    m_listings->clearRows();
    m_rowUpdates->clear();
    // A format passed in wins over the saved filter.
    const QString filterWord = fileFormat.isEmpty() ? m_fileFilter : fileFormat;
    // Settings are read here, on the user-interface thread; the listing gets values.
    auto start = [this, folderFullName, filterWord, dropName = getDropImageName(),
                  appData = CKSAppSetting::instance()->getAppDataPath(false)] {
        m_listings->start(folderFullName, filterWord, dropName, appData);
    };
    // While listing is held, only the latest request is kept for releaseListings.
    if (m_holdListings)
        m_heldListing = start;
    else
        start();
}

bool CKSMainWindow::isListing(const QString &folder)
{
    // Row updates still pending for the current folder count as listing, even after its thread has
    // ended.
    if (folder == m_currentFolder && !m_rowUpdates->isEmpty())
        return true;
    return m_listings->isRunning(folder);
}

QMutex *CKSMainWindow::getModelMutex()
{
    return m_listings->modelMutex();
}

void CKSMainWindow::batchProcessImageClear()
{
    // Held for the whole loop, because the listing thread may be writing rows.
    QMutexLocker locker(m_listings->modelMutex());
    for (int row = 0; row < m_photoListModel->length(); ++row) {
        if (m_photoListModel->get(row, "selected_flag").toBool())
            m_photoListModel->setProperty(row, "selected_flag", false);
    }
}

void CKSMainWindow::batchProcessChangeFilter(const QString &fileFormat)
{
    batchProcessImageClear();
    // The saved filter applies to this listing and to later ones; when no folder has been listed
    // yet, m_curDirectory is used.
    m_fileFilter = fileFormat;
    notifyFolderChanged(m_currentFolder.isEmpty() ? m_curDirectory : m_currentFolder, true, QString());
}

void CKSMainWindow::notifyUpgradePhotoListModel(const QString &strFolder, const QJsonArray &listArr, int index,
                                               int checkedCnt)
{
    if (!m_listings->isStale(strFolder, sender()))
        onListed(strFolder, listArr, index, checkedCnt);
}

void CKSMainWindow::onListed(const QString &folder, const QJsonArray &items, int index, int checked)
{
    // Listings for any folder other than the current one are dropped.
    if (folder != m_currentFolder)
        return;
    if (!QFileInfo(folder).isDir()) {
        m_rowUpdates->clear();
        m_listings->showPlaceholderOnly();
        return;
    }
    const int count = items.size();
    // The first batch for a folder resets the position; after that, a batch with a valid index is
    // a single row update queued in m_rowUpdates.
    if (m_lastFilledFolder != folder) {
        m_lastFilledFolder = folder;
        m_currentImageIndex = -1;
        emit browseImageOrder(m_browseSource, -1, 0);
    } else if (index >= 0 && index < count) {
        m_rowUpdates->add(index, items.at(index).toObject(), checked, count);
        return;
    }
    // A full fill carries every update still waiting.
    m_rowUpdates->clear();
    m_listings->fill(items);
    emit updateProgressValue(0, count);
    // Progress is sent twice, the second time with count + 1, the range the row-update callback
    // also uses.
    emit updateProgressValue(0, count + 1);
    emit updateProgressFinished();
}

void CKSMainWindow::showFolderTree(int, int, int, int, const QString &)
{
    const QString startFolder = m_currentFolder;
    // Connected for one answer: the handler disconnects itself before it acts.
    connect(m_folderTree, &CFolderTree::folderChosen, this, [this, startFolder](const QString &chosen) {
        disconnect(m_folderTree, &CFolderTree::folderChosen, this, nullptr);
        // startFolder is captured, so the choice is judged against the folder that was current
        // when the tree opened.
        const QString folder = CFolderTree::folderAfterDialog(chosen, startFolder, m_currentFolder);
        if (!folder.isEmpty())
            notifyFolderChanged(folder, true, QString());
    });
    m_folderTree->exec(startFolder);
}

void CKSMainWindow::closeFolderTree()
{
    m_folderTree->close();
}

// ---- File dialogs and file services ------------------------------------------------

QString CKSMainWindow::runFileDialog(const QString &type, const QString &title, const QString &filter,
                                     const QString &saveDir)
{
    const CFileDialogs::Request request =
        type.isEmpty() ? CFileDialogs::Request{CFileDialogs::OpenFile, title, filter} : CFileDialogs::forType(type);
    QFileDialog dialog(this, request.title, CFileDialogs::startFolder(saveDir, m_runCache), request.filter);
    if (request.mode == CFileDialogs::ChooseFolder) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    } else if (request.mode == CFileDialogs::SaveFile) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    // Cancel, or no selection, returns an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return CFileDialogs::finalName(request.mode, dialog.selectedFiles().first(), dialog.selectedNameFilter());
}

QString CKSMainWindow::getFileNameOrDirForQml(const QString &type, const QString &saveDir)
{
    // An empty type from QML means a save dialog.
    return runFileDialog(type.isEmpty() ? QStringLiteral("save") : type, QString(), QString(), saveDir);
}

QString CKSMainWindow::getOpenFileName()
{
    const QString path = runFileDialog(
        QString(), CKSTranslator::instance()->getString("IDS_SETUP_SELECT_IMAGE_FILE", "Please choose an image file"),
        "PNG Files(*.png);;JPEG Files(*.jpg *.jpeg);;BMP Files(*.bmp)", QString());
    // A chosen file ending in "kestrune.main" is returned but not remembered.
    if (!path.isEmpty() && !path.endsWith("kestrune.main")) {
        m_lastOpenFolder = QFileInfo(path).absolutePath();
        QVariantMap record = m_userOperRecord;
        // Replaces the "dirparam" entry whole.
        record.insert("dirparam", QVariantMap{{"savedir", m_lastOpenFolder}});
        setUserOperRecord(record);
        emit updateSaveFolderInfo();
    }
    return path;
}

QString CKSMainWindow::getOpenFileForAddName()
{
    return runFileDialog(QString(), CKSTranslator::instance()->getString("IDS_FILE_OPEN", "Open"),
                         CFileDialogs::addPictureFilter(), QString());
}

void CKSMainWindow::openFileForAddPic(const QString &opType, const QString &)
{
    const QString path = getOpenFileForAddName();
    // Only "browse" opens the chosen picture; any other type only asks for a file.
    if (opType == "browse" && !path.isEmpty())
        doBrowseImage(path, -1);
}

QString CKSMainWindow::getExistingDirectory(const QString &path)
{
    return QFileDialog::getExistingDirectory(this, CKSTranslator::instance()->getString("IDS_EDIT_BROWSE", "Browse"),
                                             CFileDialogs::startFolder(path, m_runCache),
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
}

QString CKSMainWindow::getDefaultFileName() const
{
    // The time now, written without separators as year, month, day, an underscore, then hours,
    // minutes and seconds.
    return QDateTime::currentDateTime().toString("yyyyMMdd_hhmmss");
}

QString CKSMainWindow::getCurFolderOfPictures() const
{
    QString first;
    {
        QMutexLocker locker(m_listings->modelMutex());
        // Row 0 is the open-file tile; the first picture tells the folder.
        if (m_photoListModel->length() > 1)
            first = m_photoListModel->get(1, "image_url").toString();
    }
    // When the list holds no picture, this falls back to the folder last chosen in
    // getOpenFileName.
    return first.isEmpty() ? m_lastOpenFolder : QFileInfo(first).absolutePath();
}

bool CKSMainWindow::saveImageFile(const QString &strFilePath, const QString &strFileName,
                                  const QByteArray &fileContent)
{
    const bool saved = CFileServices::saveImageFile(strFilePath, strFileName, fileContent);
    if (!saved)
        KSLog::write("saveImageFile failed: " + strFilePath + "/" + strFileName);
    return saved;
}

bool CKSMainWindow::deleteFile(const QString &strFileName)
{
    // Directories and missing paths are refused; removal is permanent and does not use the trash.
    return QFileInfo(strFileName).isFile() && QFile::remove(strFileName);
}

void CKSMainWindow::copyToClipboard(const QString &cpContent)
{
    QGuiApplication::clipboard()->setText(cpContent);
}

qint64 CKSMainWindow::getLocalFileSize(const QString &filePath) const
{
    return QFileInfo(CFileServices::localPath(filePath)).size();
}

QSize CKSMainWindow::getImageSize(const QString &filePath) const
{
    return CFileServices::getImageSize(CFileServices::localPath(filePath));
}

int CKSMainWindow::getImgTransformation(const QString &filePath) const
{
    return CFileServices::getImgTransformation(CFileServices::localPath(filePath));
}

void CKSMainWindow::editImageFile(const QString &strFileName, bool, const QString &)
{
    const QString path = CFileServices::localPath(strFileName);
    // Only a missing editor leads to the question; any other outcome returns quietly.
    if (m_editor.open(path) != CEditorLauncher::NotInstalled)
        return;
    CKSTranslator *translator = CKSTranslator::instance();
    const int answer = showMessage(
        translator->getString("IDS_MSGBOX_INFO_TITLE", "Information"),
        translator->getString("IDS_INFO_GOTO_WEBSITE",
                              "You have not installed Zephrola.Go to the official website to download it")
            + "?",
        "YESNO", "QUESTION");
    // 0 is the yes answer, and the website then opens with the "open" verb.
    if (answer == 0)
        CShellExecute::execute(CKSAppSetting::instance()->getOfficialWebsite(), "open");
}

bool CKSMainWindow::showInFileBrowser(const QString &filePath)
{
    return CFileBrowser::showInFolder(CFileServices::localPath(filePath));
}

// ---- Printing -------------------------------------------------------------------

void CKSMainWindow::doMenuprintFile()
{
    // The print page is modal and covers the whole window.
    showDialog("KsPrint.qml", "docType=normalImg", true, 0, 0, width(), height());
}

QVariantList CKSMainWindow::getPrinterList(int dpiValue)
{
    return printService()->printerList(dpiValue);
}

QString CKSMainWindow::saveFileForPrint(int maxWidth, int maxHeight)
{
    return printService()->savePreview(CKSAppSetting::instance()->getAppDataPath(false), maxWidth, maxHeight);
}

bool CKSMainWindow::doPrint(const QVariantMap &printParam, bool showPrintDialog)
{
    return printService()->print(printParam, showPrintDialog, this);
}

QVariantMap CKSMainWindow::getPrintPlacement(const QVariantMap &printParam, const QSize &pageSize,
                                             const QSize &pictureSize) const
{
    return CPrintService::placement(printParam, pageSize, pictureSize);
}

CPrintService *CKSMainWindow::printService()
{
    // Made on first use; the source callback is asked at print time, so it uses the file shown at
    // that moment.
    if (!m_print) {
        m_print = new CPrintService([this] { return printSource(); }, this);
        connect(m_print, &CPrintService::previewSaved, this, &CKSMainWindow::notifyPrintImgSaved);
    }
    return m_print;
}

// A document prints the page on screen (AI and PostScript files are shown as
// pages too), a zephrola document its preview.
CPrintSource CKSMainWindow::printSource() const
{
    const QString path = CFileServices::localPath(m_currentFile);
    const QString suffix = QFileInfo(path).suffix().toLower();
    // Documents print the image rendered in the viewer; the suffix is lowercased, so "a.PDF"
    // matches too.
    if (suffix == QLatin1String("pdf") || suffix == QLatin1String("ai") || suffix == QLatin1String("ps"))
        return CPrintSource::fromPicture(m_browseWidget ? m_browseWidget->getPicManager()->getImage() : QImageMill());
    if (suffix == QLatin1String("zpd") || suffix == QLatin1String("zpt"))
        return CPrintSource::fromFile(CZephrolaPreview::extractPreview(path));
    return CPrintSource::fromFile(path);
}

// ---- Document pages ------------------------------------------------------------

void CKSMainWindow::createDocumentPages()
{
    CKSAppSetting *setting = CKSAppSetting::instance();
    m_downloads = new FileDownloadController(this);
    m_documentPages = new CDocumentPages(this);
    // Strip thumbnails use the design height scaled by the height ratio.
    m_documentPages->setThumbnailHeight(int(kStripThumbnailHeight * setting->getObjectHeightRatio()));
    m_documentPages->setPluginDownload(
        new CPdfPluginDownload(m_downloads, setting->getPluginDataPath(), setting->getBackEndUrl(), m_documentPages));
    PicManager *viewer = m_browseWidget->getPicManager();
    viewer->setDocumentPages(m_documentPages);
    // Every image change hands the new path to the document pages to check.
    connect(viewer, &PicManager::imageChanged, m_documentPages,
            [this, viewer] { m_documentPages->pagePreviewCheck(viewer->getCurrentPath()); });
    // The progress page shows at once; page 0 comes from the renderer's thread.
    connect(m_documentPages, &CDocumentPages::renderingStarted, this,
            [this] { showDialog(kProgressBar, QString(), false, 0, 0, width(), height(), true); });
    connect(m_documentPages, &CDocumentPages::firstPageReady, this, &CKSMainWindow::onDocumentFirstPage);
    connect(m_documentPages, &CDocumentPages::stripClosed, this, [this] {
        // Closing the strip also closes any progress page still open.
        closeDialog(kProgressBar);
        closeDialog(kMultiImgPreview);
    });
    connect(m_documentPages, &CDocumentPages::pluginDownloadStarting, this,
            &CKSMainWindow::onPdfPluginDownloadStarting);
    connect(m_documentPages, &CDocumentPages::pluginReady, this, [this](const QString &document) {
        // Once the plugin is ready, the document opens again as if it had been handed over.
        m_currentFile = document;
        openInViewer(document, -1);
        onSetCurBrowserImageFileName(document);
    });
}

void CKSMainWindow::onDocumentFirstPage()
{
    // An empty name with index 0 opens page 0 of the current document.
    openInViewer(QString(), 0);
    closeDialog(kProgressBar);
    // The zero geometry is temporary; adjustMultiImgPreview sets the real one right after.
    showDialog(kMultiImgPreview, QString(), false, 0, 0, 0, 0, true);
    adjustMultiImgPreview();
}

void CKSMainWindow::onPdfPluginDownloadStarting()
{
    CKSTranslator *translator = CKSTranslator::instance();
    showMessage(translator->getString("IDS_MSGBOX_INFO_TITLE", "Information"),
                translator->getString("IDS_CUTOUT_MSG_FUNCTION_DISABLE",
                                      "This feature component needs to be downloaded.The software will be downloaded "
                                      "automatically according to the network condition after running.Please wait."),
                CKSMsgBox::ButtonOk, CKSMsgBox::IconInfo);
}

void CKSMainWindow::downloadPdfPlugin()
{
    m_documentPages->downloadPdfPlugin();
}

void CKSMainWindow::browseMultiImgIndex(int index)
{
    openInViewer(QString(), index);
    setMultiModelSelected(index);
}

void CKSMainWindow::setMultiModelSelected(int index)
{
    m_documentPages->setSelectedPage(index);
}

// The strip lies over the bottom of the viewer, as wide as the viewer.
void CKSMainWindow::adjustMultiImgPreview()
{
    // Nothing to do before the host exists or while the strip is closed.
    QWidget *container = m_dialogs ? m_dialogs->container(kMultiImgPreview) : nullptr;
    if (!container)
        return;
    const QRect viewer = viewerGeometry(size(), m_rightPanelMode, isFullScreen());
    const int stripHeight =
        qMin(viewer.height(), int(CKSAppSetting::instance()->getObjectHeightRatio() * kStripHeight));
    // For example, a viewer at (0,45,1548,855) with ratio 1 gives a 1548x180 strip starting at y
    // 720.
    container->setGeometry(viewer.x(), viewer.bottom() + 1 - stripHeight, viewer.width(), stripHeight);
    if (QQuickWidget *view = m_dialogs->view(kMultiImgPreview))
        view->setGeometry(0, 0, viewer.width(), stripHeight);
    // Raised so the strip stays over the viewer after stackViewer has lowered things.
    container->raise();
}

// ---- RAW development ---------------------------------------------------------------

void CKSMainWindow::createRawReader()
{
    m_rawReader = new CAdvanceRawReader(this);
    connect(m_rawReader, &CAdvanceRawReader::notifyFailedMessage, this, &CKSMainWindow::showInformationBox);
    connect(m_rawReader, &CAdvanceRawReader::readedPercent, this, &CKSMainWindow::rawPreviewProgress);
}

// A quick development for the panel's preview: half size, the camera's white
// balance and automatic brightness.
void CKSMainWindow::developRawPreview(const QString &filePath)
{
    // The pages report the same picture more than once; one development (and
    // one failure message) per picture shown.
    if (!isRawImageFile(filePath) || filePath == m_rawPreviewFile)
        return;
    // Stored before the read starts, so a failed development is not retried for the same file.
    m_rawPreviewFile = filePath;
    m_rawReader->getCameraInfoForQml(filePath);
    m_rawReader->initForNewRawFile();
    // The developed picture is read later through getRawPreviewImage, which serves the CodeImg
    // "rawreadpreview" address.
    m_rawReader->readWithThread(filePath,
                                {{"halfSizeColorImage", 1},
                                 {"autoBrightness", true},
                                 {"whiteBalance", 1},
                                 {"brightness", 1.0},
                                 {"outputColorSpace", 1},
                                 {"customWhiteBalance", 6500},
                                 {"customWhiteBalanceGreen", 1.0}},
                                false);
}

QVariantMap CKSMainWindow::getRawCameraInfo() const
{
    return m_rawReader->getCameraInfo();
}
