/*
 * Runs the built program end to end on a private X server. startDisplay brings up the display, and
 * start launches the program there with an environment whose temporary folder lies in a fresh test
 * environment. waitForInit polls the program's log in that folder until the main window reports it
 * is ready. The geometry helpers read the program's windows from the server and map the layout's
 * 1920 by 1080 design pixels onto the 1600 by 1000 display through widthRatio and heightRatio.
 * stop kills the program, ends leftover helpers and drops the environment, and the destructor
 * calls it.
 */
#include "lvprogramrun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include "cwindowmessage.h"

LvProgramRun::LvProgramRun() = default;

LvProgramRun::~LvProgramRun()
{
    stop();
}

QString LvProgramRun::missingTools()
{
    // Missing either tool makes the tests skip, and the returned text says how to install both.
    if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
        return QStringLiteral("Xvfb and xdotool are installed by scripts/deps.sh test");
    return QString();
}

bool LvProgramRun::windowManagerAsked()
{
    // An unset variable means no window manager. Any value other than the one known manager aborts
    // the whole run through qFatal, not just one test.
    const QString manager = qEnvironmentVariable("LUMIVUE_E2E_WINDOW_MANAGER");
    if (manager.isEmpty())
        return false;
    if (manager != QLatin1String("openbox"))
        qFatal("LUMIVUE_E2E_WINDOW_MANAGER names %s; only openbox is known", qPrintable(manager));
    return true;
}

bool LvProgramRun::startDisplay(bool windowManager)
{
    if (!m_x.start(QSize(1600, 1000)))
        return false;
    if (windowManager && !m_x.startWindowManager()) {
        qWarning("openbox and wmctrl are installed by scripts/deps.sh test");
        return false;
    }
    return true;
}

QString LvProgramRun::copyProgram(const QString &folder, const QVariantMap &programSettings)
{
    const QDir built(LvTest::programDir());
    const QDir copy(folder);
    for (const QFileInfo &entry : built.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        // The settings folder is skipped here and copied below, so edits to the copy never reach
        // the build's own settings.
        if (entry.fileName() == QLatin1String("setting"))
            continue;
        const QString target = copy.filePath(entry.fileName());
        // Only the executable is a real copy, since it reads its settings beside itself; every
        // other entry is a link into the build folder. Any failure returns an empty path and
        // leaves a partial copy in folder.
        const bool made = entry.fileName() == QLatin1String("lumivue") ? QFile::copy(entry.absoluteFilePath(), target)
                                                                       : QFile::link(entry.absoluteFilePath(), target);
        if (!made)
            return QString();
    }
    const QDir settings(built.filePath("setting"));
    if (!copy.mkpath("setting"))
        return QString();
    for (const QString &name : settings.entryList(QDir::Files))
        if (!QFile::copy(settings.filePath(name), copy.filePath("setting/" + name)))
            return QString();
    // Each programSettings key is written into the copied setting.ini, with slashes in keys read
    // as groups by QSettings. The copy's executable path is returned only when the write succeeds.
    QSettings ini(copy.filePath("setting/setting.ini"), QSettings::IniFormat);
    for (auto it = programSettings.cbegin(); it != programSettings.cend(); ++it)
        ini.setValue(it.key(), it.value());
    ini.sync();
    return ini.status() == QSettings::NoError ? copy.filePath("lumivue") : QString();
}

LvTestEnvironment &LvProgramRun::newEnvironment()
{
    m_env.reset(new LvTestEnvironment);
    // Made before the program starts, since processEnvironment points TMPDIR at this folder.
    QDir().mkpath(m_env->path("tmp"));
    return *m_env;
}

QProcessEnvironment LvProgramRun::processEnvironment(const QProcessEnvironment &more) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", m_x.display());
    env.insert("QT_QPA_PLATFORM", "xcb");
    if (m_env)
        env.insert("TMPDIR", m_env->path("tmp"));
    // Values in more go in last, so they override the display, the platform and TMPDIR set above.
    env.insert(more);
    return env;
}

bool LvProgramRun::start(const QStringList &arguments, const QString &workingDirectory, const QProcessEnvironment &more,
                         const QString &program)
{
    if (!m_env)
        newEnvironment();
    // Merged channels give stdout and stderr one stream. An empty working directory leaves the
    // program in this process's current one.
    m_program.reset(new QProcess);
    m_program->setProcessEnvironment(processEnvironment(more));
    m_program->setProcessChannelMode(QProcess::MergedChannels);
    m_program->setWorkingDirectory(workingDirectory);
    m_program->start(program.isEmpty() ? LvTest::programDir() + "/lumivue" : program, arguments);
    return m_program->waitForStarted();
}

// The log is read afresh on each poll, and qWaitFor keeps processing events between checks until
// the line appears or timeoutMs passes.
bool LvProgramRun::waitForInit(int timeoutMs) const
{
    // The local sockets the program talks to need this event loop served.
    return QTest::qWaitFor([this] { return log().contains("CKSMainWindow init finished"); }, timeoutMs);
}

QByteArray LvProgramRun::log() const
{
    // Empty without an environment, since the log lives in its temporary folder.
    return m_env ? LvTest::readFile(m_env->path("tmp/kstmp/LumiVueLog.txt")) : QByteArray();
}

void LvProgramRun::stop()
{
    // Helpers are ended only when a program was started. The environment is dropped last, so the
    // next start makes a new one.
    if (m_program && m_program->state() != QProcess::NotRunning) {
        m_program->kill();
        m_program->waitForFinished();
    }
    if (m_program)
        endHelpers();
    m_program.reset();
    m_env.reset();
}

// Posts the end message up to 20 times, 100 ms apart, for as long as each post, given 2000 ms,
// returns more than zero.
void LvProgramRun::endHelpers() const
{
    // A helper that missed the start-up reports waits for the next start.
    for (int i = 0; i < 20 && CWindowMessage::post("kestrune_kill_msg", 2000, 0) > 0; ++i)
        QTest::qWait(100);
}

QRect LvProgramRun::mainWindow() const
{
    QRect largest;
    // Areas are compared as 64-bit products so large windows cannot overflow int; with no windows,
    // the result is a null rectangle.
    for (const QRect &window : m_x.windowsOf(pid()))
        if (qint64(window.width()) * window.height() > qint64(largest.width()) * largest.height())
            largest = window;
    return largest;
}

QRect LvProgramRun::messageBox() const
{
    // A window matches when it is within 2 pixels of 560 by 290 design pixels scaled to the
    // display; on 1600 by 1000 that is about 466.7 by 268.5.
    for (const QRect &window : m_x.windowsOf(pid()))
        if (qAbs(window.width() - 560 * widthRatio()) < 3 && qAbs(window.height() - 290 * heightRatio()) < 3)
            return window;
    return {};
}

QRect LvProgramRun::viewerArea(const QRect &window) const
{
    // On 1600 by 1000 the header is int(41.67) = 41 pixels high and the panel int(300) = 300
    // pixels wide.
    return window.adjusted(0, int(45 * heightRatio()), -int(360 * widthRatio()), 0);
}

QPoint LvProgramRun::panelTool(const QRect &window, int row, int column) const
{
    const double r = widthRatio();
    const int panelWidth = int(360 * r);
    const double panelLeft = window.right() + 1 - panelWidth;
    const double panelTop = window.top() + int(45 * heightRatio());
    // Sizes inside the panel scale by the width ratio only, vertical ones too. With r = 0.833 each
    // tool is (300 - 10 - 3.33) / 2 = 143.3 wide, so row 0, column 0 lands 76.7 right of the
    // panel's left and 58.3 below its top.
    const double toolWidth = (panelWidth - 12 * r - 4 * r) / 2;
    const double x = panelLeft + 6 * r + column * (toolWidth + 4 * r) + toolWidth / 2;
    const double y = panelTop + 6 * r + 40 * r + 4 * r + row * (40 * r + 4 * r) + 20 * r;
    return QPoint(qRound(x), qRound(y));
}

QImage LvProgramRun::screenshotWhen(const std::function<bool(const QImage &)> &done, int timeoutMs,
                                    const QString &keepAs) const
{
    QElapsedTimer timer;
    timer.start();
    QImage shot = m_x.screenshot(keepAs);
    // A null shot counts as not done. The last shot is returned even when the timeout passes
    // without done holding, so callers must check it again.
    while ((shot.isNull() || !done(shot)) && timer.elapsed() < timeoutMs) {
        QTest::qWait(250);
        shot = m_x.screenshot(keepAs);
    }
    return shot;
}

bool LvProgramRun::focusMainWindow() const
{
    // The search waits for a visible window of the program's process with the expected title, and
    // the focus step waits until focus has landed.
    return m_x.xdotool({"search", "--sync", "--onlyvisible", "--limit", "1", "--pid", QString::number(pid()), "--name",
                        "Lumi Vue", "windowfocus", "--sync"});
}

QRect LvProgramRun::pictureOn(const QImage &shot, const QRect &area, int step)
{
    const QRgb background = qRgb(0x1b, 0x1b, 0x1b);
    const QImage rgb = shot.convertToFormat(QImage::Format_RGB32);
    QRect picture;
    // The area is clipped to the image, so an area wholly outside it gives a null rectangle.
    const QRect inside = area & rgb.rect();
    for (int y = inside.top(); y <= inside.bottom(); y += step) {
        const QRgb *row = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = inside.left(); x <= inside.right(); x += step) {
            const QRgb pixel = row[x];
            // A pixel counts when its red, green and blue differences from the background add up
            // to more than 90, and |= grows the box to include it. With step above 1, the box can
            // fall up to step - 1 pixels short on each side.
            if (qAbs(qRed(pixel) - qRed(background)) + qAbs(qGreen(pixel) - qGreen(background))
                    + qAbs(qBlue(pixel) - qBlue(background))
                > 90)
                picture |= QRect(x, y, 1, 1);
        }
    }
    return picture;
}
