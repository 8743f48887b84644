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
        uint uid = 0;    // the user the process runs as
    };

    static QList<Entry> list();
    // True while the process exists and has not ended (a zombie has ended).
    static bool isStillActive(qint64 pid);
    // Ends the process at once, as a hard kill. False when it cannot be ended
    // or pid names no single process.
    static bool terminate(qint64 pid);
    // The full path of the process's executable, empty when it is not ours to see.
    static QString executablePath(qint64 pid);
    // The user the process runs as, or -1 when there is no such process.
    static qint64 ownerOf(qint64 pid);
};
