#pragma once

#include <QObject>

class QSocketNotifier;

// The desktop asking the program to end (SIGTERM, SIGINT, SIGHUP: log-out,
// shut-down, a terminal closing), turned into a signal on the main thread so
// the program can shut down in order instead of dying mid-write.
class CEndSession : public QObject
{
    Q_OBJECT

public:
    explicit CEndSession(QObject *parent = nullptr);
    ~CEndSession() override;

signals:
    void endRequested();

private slots:
    void onSignalArrived();

private:
    QSocketNotifier *m_notifier = nullptr;
};
