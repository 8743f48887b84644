#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QSslSocket>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleFactory>
#include <QTextStream>
#include <QThreadPool>
#include <QTimer>
#include <cstdio>

#include "browsing/cthumbnailworker.h"
#include "browsing/displayfilesystemmodel.h"
#include "browsing/filecontent.h"
#include "cendsession.h"
#include "cmessageposter.h"
#include "cscreeninfo.h"
#include "cshellexecute.h"
#include "csystemmessagebox.h"
#include "loading/cfilekinds.h"
#include "loading/cimageformatplugins.h"
#include "loading/cpageworker.h"
#include "mainwindow/cksmainwindow.h"
#include "mainwindow/zpimage.h"
#include "online/cksappinstance.h"
#include "shell/ccommandline.h"
#include "shell/cksappsetting.h"
#include "shell/ckscustomfonts.h"
#include "shell/cksinstanceguard.h"
#include "shell/ckstranslator.h"
#include "shell/copenglprobe.h"
#include "shell/csoftwarerendering.h"
#include "shell/kslog.h"
#include "shell/startuptrace.h"
#include "transfer/ksqrcode.h"
#include "viewer/cfirstpicture.h"
#include "viewer/config.h"
#include "zphelper/helperprotocol.h"

namespace {
// The renderer check of a start that does not know it runs after the first
// frame and the folder listing's hold.
constexpr int kAskRendererMs = 2500;
// How long the start-up watchdog may take to listen before it is not told.
constexpr int kHelperPatienceMs = 15000;

void startHelper()
{
    const QString helper = QApplication::applicationDirPath() + "/" + CShellExecute::executableName("zphelper");
    CShellExecute::execute(helper, "open", {}, {}, CShellExecute::Hidden);
}

// The window's first message poll has the toolkit load and set up its TLS
// library, several milliseconds on the window thread; done aside now, the
// poll finds it ready.
void prepareTlsAside()
{
    QThreadPool::globalInstance()->start([] { QSslSocket::supportsSsl(); });
}

void openLog()
{
    const QString folder = KSLog::folderIn(QStandardPaths::writableLocation(QStandardPaths::TempLocation));
    if (!folder.isEmpty())
        KSLog::open(folder + "/LumiVueLog.txt");
}

QStringList rawArguments(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// Files named relative to where the program was started: the program moves
// to its own folder before it opens them.
QStringList absoluteFiles(const QStringList &files)
{
    QStringList arguments;
    for (const QString &argument : files) {
        const QFileInfo file(argument);
        arguments.append(file.isRelative() && file.exists() ? file.absoluteFilePath() : argument);
    }
    return arguments;
}

// --help, --version and --info answer on the terminal and end: no display,
// window, log or instance lock.
int answerOnTerminal(int argc, char *argv[], const CCommandLine &line)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (line.mode() == CCommandLine::Help) {
        out << CCommandLine::helpText();
        return 0;
    }
    if (line.mode() == CCommandLine::Version) {
        out << CCommandLine::versionText();
        return 0;
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath() + "/plugins");
    return CCommandLine::printInfo(line.files(), out, err);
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
    // The running viewer shows the picture; its decode here stops before the toolkit goes.
    CFirstPicture::instance()->discard();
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

void registerQmlTypes()
{
    qmlRegisterType<ZpImage>("com.kestrune.ZpImage", 1, 0, "ZpImage");
    qmlRegisterType<CKSMainWindow>("com.kestrune.mainwindow", 1, 0, "CKSMainWindow");
    qmlRegisterType<FileContent>("protocol.filecontent", 1, 0, "FileContentItem");
    qmlRegisterType<DisplayFileSystemModel>("io.qt.examples.quick.controls.filesystembrowser", 1, 0, "FileSystemModel");
    qmlRegisterType<KsQrcode>("com.kestrune.KsQrcode", 1, 0, "KsQrcode");
}

void prepareSoleInstance(QApplication &app, const QStringList &arguments)
{
    registerQmlTypes();
    CKSCustomFonts::initialize(*CKSAppSetting::instance());
    CKSAppInstance::instance()->setArguments(arguments);
    app.setApplicationName(CKSTranslator::instance()->getString("IDS_LUMIVUE_NAME", "Lumi Vue"));
    app.setOrganizationName("orvan");
    QDir::setCurrent(QApplication::applicationDirPath());
    app.setWindowIcon(QIcon(":/images/logo.svg"));
    if (QStyle *style = QStyleFactory::create("Cleanlooks"))
        app.setStyle(style);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        CKSAppSetting::instance()->setPhysicalDpi(screen->physicalDotsPerInchX(), screen->physicalDotsPerInchY());
}

// The picture processArgument will show (the last one it supports) starts
// decoding now, for the view a maximised window will have, while the window
// is being built.
void startFirstPicture(const QStringList &arguments)
{
    for (auto it = arguments.crbegin(); it != arguments.crend(); ++it) {
        if (!CFileKinds::supportFileFormat(*it))
            continue;
        // Documents open through their pages, which the image loader cannot read.
        const QString suffix = QFileInfo(*it).suffix().toLower();
        if (suffix == QLatin1String("pdf") || suffix == QLatin1String("ai") || suffix == QLatin1String("eps"))
            return;
        const Config *config = Config::instance();
        DisplayRequest display;
        display.scaleMode = config->getScaleMode();
        display.view = CKSMainWindow::viewerGeometry(CScreenInfo::workArea().size(), "max", false).size();
        display.devicePixelRatio = qApp->devicePixelRatio();
        display.smooth = config->getAntialiasMode() != Config::NoAntialias;
        CFirstPicture::instance()->start(*it, display, config->getAutoRotate());
        return;
    }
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
    CFirstPicture::instance()->discard();
    CKSAppSetting::removeFolder(CKSAppSetting::instance()->getDocDataPath());
    KSLog::write("CApplication exit");
    CKSAppInstance::destroyInstance();
    KSLog::write("CApplication finish");
    KSLog::close();
}
} // namespace

int main(int argc, char *argv[])
{
    // A thumbnail worker decodes files nobody chose to open, in a process of
    // its own: no watchdog, log, instance lock or window.
    if (CThumbnailWorker::isWorkerCall(argc, argv))
        return CThumbnailWorker::run(argc, argv);
    // So does a page worker, which renders document pages within its limits.
    if (CPageWorker::isWorkerCall(argc, argv))
        return CPageWorker::run(argc, argv);
    if (COpenGLProbe::isProbeCall(argc, argv))
        return COpenGLProbe::run(argc, argv);
    const CCommandLine line = CCommandLine::parse(rawArguments(argc, argv));
    if (line.mode() != CCommandLine::View)
        return answerOnTerminal(argc, argv, line);
    StartupTrace::mark("main");
    // Before the application object: our plug-ins must be the first the toolkit finds.
    CImageFormatPlugins::putFirst();
    // The resources live in a static library; nothing else pulls them in.
    Q_INIT_RESOURCE(lvdata);
    Q_INIT_RESOURCE(qml);
    const bool askRenderer = !CSoftwareRendering::applyKnownAnswer();
    // Not known yet: this start draws in software and asks once its window
    // is up, so the renderer check takes nothing from the first frame.
    if (askRenderer)
        CSoftwareRendering::drawInSoftware();
    QCoreApplication::setOrganizationName("velquore");
    QApplication app(argc, argv);
    StartupTrace::mark("application made");
    const QStringList arguments = absoluteFiles(line.files());
    // The picture's decode is the longest road to the first frame: it starts
    // before everything it does not need, even the helper's and the renderer
    // check's processes (a second start stops it at once).
    startFirstPicture(arguments);
    prepareTlsAside();
    COpenGLProbe openGL;
    if (askRenderer) {
        openGL.onAnswer(&CSoftwareRendering::keep);
        QTimer::singleShot(kAskRendererMs, &app, [&openGL] { openGL.start(); });
    }

    startHelper();
    openLog();
    KSLog::write("CApplication start,argc =" + QString::number(argc));
    initLanguage(app);
    StartupTrace::mark("settings and language");
    KSLog::write("CApplication checkProcessRunning Ret=0,count=0");

    CKSInstanceGuard instance;
    if (!instance.becomeSoleInstance())
        return secondStart(arguments);

    StartupTrace::mark("sole instance");
    prepareSoleInstance(app, arguments);
    StartupTrace::mark("fonts, style, QML types");
    auto *window = new CKSMainWindow;
    window->listenForHandOver(&instance);
    KSLog::write("CKSMainWindow init finished");
    StartupTrace::mark("main window made");

    // The watchdog started above may not listen yet: it is told once it does.
    auto *helper = new CMessagePoster(HelperProtocol::kMessage, kHelperPatienceMs, &app);
    helper->post(HelperProtocol::kInitProcessId, QCoreApplication::applicationPid());
    showMainWindow(*window);
    StartupTrace::mark("main window shown");
    helper->post(HelperProtocol::kShowFinished, 0);

    app.installEventFilter(window);
    window->processArgument(arguments);
    StartupTrace::mark("arguments processed");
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
