/*
 * A watchdog window that listens for helper-protocol messages through a CWindowMessage and owns a
 * single-shot timer of kWatchdogMs. An INIT_PROCESS_ID report whose named pid equals its sender's
 * records that pid and starts the timer. SHOW_FINISHED stops the timer and quits the application.
 * If the timer fires first, the recorded process is terminated when it is a lumivue of this user
 * from the helper's folder, and then the editor is started maximized with disable_splash.
 */
#include "czphelperwindow.h"

#include <QApplication>
#include <QDebug>
#include <QFileInfo>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <unistd.h>

#include "cprocesstable.h"
#include "cshellexecute.h"
#include "cwindowmessage.h"
#include "helperprotocol.h"

CZpHelperWindow::CZpHelperWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_message(new CWindowMessage(HelperProtocol::kMessage, this))
    , m_timer(new QTimer(this))
{
    setupUi();
    m_timer->setSingleShot(true);
    m_timer->setInterval(kWatchdogMs);
    connect(m_timer, &QTimer::timeout, this, &CZpHelperWindow::motionTimerTimeout);
    connect(m_message, &CWindowMessage::received, this, &CZpHelperWindow::onHelperMessage);
}

void CZpHelperWindow::setupUi()
{
    setObjectName("MainWindow");
    setWindowTitle("MainWindow");
    resize(800, 600);
    auto *central = new QWidget(this);
    central->setObjectName("centralwidget");
    setCentralWidget(central);
    menuBar()->setObjectName("menubar");
    statusBar()->setObjectName("statusbar");
}

void CZpHelperWindow::onHelperMessage(quint64 wParam, qint64 lParam, qint64 senderPid)
{
    if (wParam == HelperProtocol::kInitProcessId) {
        // A report naming any pid other than its sender's is dropped, so one process cannot get
        // another one ended.
        if (lParam != senderPid) {
            qDebug() << "nativeEvent INIT_PROCESS_ID ignored: names" << lParam << "but sent by" << senderPid;
            return;
        }
        m_processId = lParam;
        m_timer->start();
        qDebug() << "nativeEvent INIT_PROCESS_ID:" << m_processId;
    } else if (wParam == HelperProtocol::kShowFinished) {
        m_timer->stop();
        qDebug() << "nativeEvent SHOW_FINISHED:";
        close();
        // The window is usually never shown, so closing it does not end the loop.
        QApplication::quit();
    }
}

// A report names its sender; only a lumivue of this user from this folder is ended.
bool CZpHelperWindow::isWatchedProgram(qint64 pid)
{
    const QString program = QApplication::applicationDirPath() + "/" + CShellExecute::executableName("lumivue");
    const QString running = CProcessTable::executablePath(pid);
    // The owner must be this user and both paths must resolve to the same canonical file; an empty
    // path means the process could not be found.
    return CProcessTable::ownerOf(pid) == qint64(::geteuid()) && !running.isEmpty()
        && QFileInfo(running).canonicalFilePath() == QFileInfo(program).canonicalFilePath();
}

void CZpHelperWindow::motionTimerTimeout()
{
    if (isWatchedProgram(m_processId)) {
        CProcessTable::terminate(m_processId);
        qDebug() << "TerminateProcess process_id:" << m_processId;
    }
    m_timer->stop();
    const QString editor = QApplication::applicationDirPath() + "/" + CShellExecute::executableName("zephrola");
    // The editor starts whether or not a process was ended.
    CShellExecute::execute(editor, "open", {"disable_splash"}, {}, CShellExecute::Maximized);
    qDebug() << "ShellExecute path:" << editor;
}
