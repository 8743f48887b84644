#pragma once

#include <QMainWindow>

class QTimer;
class CWindowMessage;

// The start-up watchdog. lumivue reports when its main window object exists
// (1000, its process id) and when the window is shown (2000). If the second
// report does not come within 8 seconds, the hanging lumivue is ended and the
// editor is started in its place. The first report counts only when it
// names its own sender, so nobody can point the watchdog at another process.
class CZpHelperWindow : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr int kWatchdogMs = 8000;

    // Whether pid is a lumivue of this user started from this helper's folder.
    static bool isWatchedProgram(qint64 pid);

    explicit CZpHelperWindow(QWidget *parent = nullptr);

public slots:
    void motionTimerTimeout();

private slots:
    void onHelperMessage(quint64 wParam, qint64 lParam, qint64 senderPid);

private:
    void setupUi();

    CWindowMessage *m_message = nullptr;
    QTimer *m_timer = nullptr;
    qint64 m_processId = 0;
};
