#include "browsing/displayfilesystemmodel.h"
#include "browsing/filecontent.h"
#include "loading/cfilekinds.h"
#include "mainwindow/cksmainwindow.h"
#include "mainwindow/zpimage.h"
#include "shell/cksappsetting.h"
#include "shell/ckscustomfonts.h"
#include "shell/cksinstanceguard.h"
#include "shell/ckstranslator.h"
#include "shell/kslog.h"
#include "zphelper/helperprotocol.h"

#include "cendsession.h"
#include "cscreeninfo.h"
#include "cshellexecute.h"
#include "csystemmessagebox.h"
#include "cwindowmessage.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QOpenGLContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleFactory>

namespace {

void startHelper()
{
    const QString helper = QApplication::applicationDirPath() + "/" + CShellExecute::executableName("zphelper");
    CShellExecute::execute(helper, "open", {}, {}, CShellExecute::Hidden);
}

void openLog()
{
    const QString folder = KSLog::folderIn(QStandardPaths::writableLocation(QStandardPaths::TempLocation));
    if (!folder.isEmpty())
        KSLog::open(folder + "/LumiVueLog.txt");
}

QStringList argumentList(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

void initLanguage(QApplication &app)
{
    CKSAppSetting *setting = CKSAppSetting::instance();
    const int stored = setting->getLanguageIndex();
    const int chosen = stored > -1 ? stored : setting->getDefaultLanguageIndex();
    CKSTranslator *translator = CKSTranslator::instance();
    translator->InitialTranslator(&app, setting->getLangPath(false), chosen);
    if (translator->GetLanguage() != stored)
        setting->setLanguageIndex(translator->GetLanguage());
}

int secondStart(const QStringList &arguments)
{
    CKSInstanceGuard::handOver(arguments, &CFileKinds::supportFileFormat);
    if (arguments.isEmpty()) {
        CKSTranslator *translator = CKSTranslator::instance();
        CSystemMessageBox::information(
            translator->getString("IDS_MSGBOX_INFO_TITLE", "Information"),
            translator->getString("IDS_PROGRAM_IS_RUNNING", "The program is already running. Please try again later")
                + "!");
    }
    return 0;
}

// Without a working OpenGL (virtual machines, remote desktops) the QML pages
// draw in software instead of failing to show.
void chooseSceneGraphBackend()
{
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        return;
    QOpenGLContext probe;
    if (!probe.create())
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
}

void registerQmlTypes()
{
    qmlRegisterType<ZpImage>("com.kestrune.ZpImage", 1, 0, "ZpImage");
    qmlRegisterType<CKSMainWindow>("com.kestrune.mainwindow", 1, 0, "CKSMainWindow");
    qmlRegisterType<FileContent>("protocol.filecontent", 1, 0, "FileContentItem");
    qmlRegisterType<DisplayFileSystemModel>("io.qt.examples.quick.controls.filesystembrowser", 1, 0, "FileSystemModel");
}

void prepareSoleInstance(QApplication &app)
{
    registerQmlTypes();
    chooseSceneGraphBackend();
    CKSCustomFonts::initialize(*CKSAppSetting::instance());
    app.setApplicationName(CKSTranslator::instance()->getString("IDS_LUMIVUE_NAME", "Lumi Vue"));
    app.setOrganizationName("orvan");
    QDir::setCurrent(QApplication::applicationDirPath());
    app.setWindowIcon(QIcon(":/images/logo.svg"));
    if (QStyle *style = QStyleFactory::create("Cleanlooks"))
        app.setStyle(style);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        CKSAppSetting::instance()->setPhysicalDpi(screen->physicalDotsPerInchX(), screen->physicalDotsPerInchY());
}

void showMainWindow(QWidget &window)
{
    const int screenHeight = CScreenInfo::screenSize().height();
    const QRect workArea = CScreenInfo::workArea();
    if (workArea.height() > screenHeight) {
        window.setGeometry(0, 0, workArea.width(), workArea.height() - 2);
        window.showNormal();
    } else {
        window.showMaximized();
    }
}

void shutDown()
{
    CKSAppSetting::removeFolder(CKSAppSetting::instance()->getDocDataPath());
    KSLog::write("CApplication exit");
    KSLog::write("CApplication finish");
    KSLog::close();
}
} // namespace

int main(int argc, char *argv[])
{
    // The resources live in a static library; nothing else pulls them in.
    Q_INIT_RESOURCE(lvdata);
    Q_INIT_RESOURCE(qml);
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QCoreApplication::setOrganizationName("velquore");
    QApplication app(argc, argv);

    startHelper();
    openLog();
    QCoreApplication::addLibraryPath(QApplication::applicationDirPath() + "/plugins");
    KSLog::write("CApplication start,argc =" + QString::number(argc));
    const QStringList arguments = argumentList(argc, argv);
    initLanguage(app);
    KSLog::write("CApplication checkProcessRunning Ret=0,count=0");

    CKSInstanceGuard instance;
    if (!instance.becomeSoleInstance())
        return secondStart(arguments);

    prepareSoleInstance(app);
    auto *window = new CKSMainWindow;
    window->listenForHandOver(&instance);
    KSLog::write("CKSMainWindow init finished");

    CWindowMessage::post(HelperProtocol::kMessage, HelperProtocol::kInitProcessId, QCoreApplication::applicationPid());
    showMainWindow(*window);
    CWindowMessage::post(HelperProtocol::kMessage, HelperProtocol::kShowFinished, 0);

    app.installEventFilter(window);
    window->processArgument(arguments);
    window->setStartupFile(arguments.isEmpty() ? QString() : arguments.last(), true);
    app.setFont(QFont(CKSAppSetting::instance()->getFontFamily()));
    CEndSession endSession;
    QObject::connect(&endSession, &CEndSession::endRequested, &app, &QApplication::quit);
    const int exitCode = app.exec();

    window->setExiting(true);
    shutDown();
    // The window's destruction also saves and releases the settings.
    delete window;
    return exitCode;
}
