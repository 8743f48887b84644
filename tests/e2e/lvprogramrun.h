#pragma once

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QScopedPointer>
#include <QStringList>
#include <QVariantMap>
#include <functional>

#include "lvtestfixture.h"
#include "xserver.h"

// The real program on a private X display, as every end-to-end test runs it:
// the display (1600 x 1000, under openbox when asked), the program started
// with a private environment (data, temporary and trash folders of its own),
// its log, its windows measured in the design's 1920 x 1080 pixels, and the
// helpers a run leaves behind ended afterwards.
class LvProgramRun
{
public:
    LvProgramRun();
    ~LvProgramRun();

    // Why the end-to-end tests cannot run on this machine; empty when they can.
    static QString missingTools();
    // Starts the display, and openbox on it when windowManager is set.
    bool startDisplay(bool windowManager);
    // Whether LUMIVUE_E2E_WINDOW_MANAGER asks for openbox (anything else fails the test).
    static bool windowManagerAsked();
    XServer &x() { return m_x; }
    const XServer &x() const { return m_x; }

    // A fresh private environment for the next start (start() makes one when none waits).
    LvTestEnvironment &newEnvironment();
    LvTestEnvironment *environment() const { return m_env.data(); }
    // The program's environment: this process's, the display, the private
    // temporary folder, and more on top.
    QProcessEnvironment processEnvironment(const QProcessEnvironment &more = QProcessEnvironment()) const;
    // The built program copied into folder (it reads its settings beside
    // itself), the rest of its folder linked, programSettings written into
    // the copy's setting/setting.ini; the copy's path, empty on failure.
    static QString copyProgram(const QString &folder, const QVariantMap &programSettings);
    // Starts program (the build's lumivue unless named) with arguments; true once it runs.
    bool start(const QStringList &arguments, const QString &workingDirectory = QString(),
               const QProcessEnvironment &more = QProcessEnvironment(), const QString &program = QString());
    // Waits, serving this process's event loop, until the main window reports its start.
    bool waitForInit(int timeoutMs = 20000) const;
    QProcess *process() const { return m_program.data(); }
    qint64 pid() const { return m_program ? m_program->processId() : 0; }
    QByteArray log() const;
    // Kills a program still running, ends the helpers it left and drops the environment.
    void stop();

    double widthRatio() const { return m_x.size().width() / 1920.0; }
    double heightRatio() const { return m_x.size().height() / 1080.0; }
    // The largest visible window of the program.
    QRect mainWindow() const;
    // The message box (560 x 290 design pixels), or a null rectangle while none is up.
    QRect messageBox() const;
    // The viewer's part of a window: below the 45-pixel header, left of the 360-pixel panel.
    QRect viewerArea(const QRect &window) const;
    // The middle of the browse control's tool at row and column (from 0): a
    // panel of 360 design pixels right of the viewer; in it, 6 pixels in, the
    // panel toggle (40 high) and then the tools two to a row, 40 high, 4 apart.
    QPoint panelTool(const QRect &window, int row, int column) const;
    // Screenshots until done holds for one, or timeoutMs pass: a busy machine
    // draws late, so a check waits for the screen instead of a fixed time.
    // The last one is kept as keepAs when named.
    QImage screenshotWhen(const std::function<bool(const QImage &)> &done, int timeoutMs = 20000,
                          const QString &keepAs = QString()) const;
    // Focuses the main window, so that typed keys reach it.
    bool focusMainWindow() const;
    // The bounding box of what differs from the viewer's background (#1b1b1b)
    // inside area, looking at every step-th pixel.
    static QRect pictureOn(const QImage &shot, const QRect &area, int step = 1);

private:
    void endHelpers() const;

    XServer m_x;
    QScopedPointer<LvTestEnvironment> m_env;
    QScopedPointer<QProcess> m_program;
};
