#pragma once

#include <QList>
#include <QString>

// The running processes of the machine: listing, liveness and termination.
class CProcessTable
{
public:
    struct Entry
    {
        qint64 pid = 0;
        QString exeName; // file name of the executable, without folder
    };

    static QList<Entry> list();
    // True while the process exists and has not ended (a zombie has ended).
    static bool isStillActive(qint64 pid);
    // Ends the process at once, as a hard kill. False when it cannot be ended.
    static bool terminate(qint64 pid);
};
