#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A private CUPS scheduler for the tests: its own configuration, spool and
// log in a temporary folder, reached only through its own local socket (the
// client is pointed there with CUPS_SERVER), and one queue, "lvtest", whose
// pass-through filter keeps each job's PDF and its copy count in the outbox.
// No system printer or configuration is read or touched. Stops with the object.
class LvCupsScheduler
{
public:
    static const char *const kQueue;

    LvCupsScheduler();
    ~LvCupsScheduler();

    // Whether cupsd and lpadmin are on this machine (scripts/deps.sh test installs them).
    static bool isAvailable();
    // Starts the scheduler, adds the queue as the default and points this
    // process's print clients at it; false (with a warning) on failure.
    bool start();
    void stop();
    QString socketPath() const { return m_dir.path() + "/cups.sock"; }
    // Waits for job number job (1 for the first) to leave the filter; its PDF, or "" on time-out.
    QString waitForJob(int job, int timeoutMs = 20000) const;
    // The copy count the print system handed the job.
    int jobCopies(int job) const;
    // How many jobs have left the filter.
    int finishedJobs() const;
    QString log() const;

private:
    bool writeConfiguration();
    bool runLpadmin(const QStringList &arguments) const;

    QTemporaryDir m_dir;
    QProcess m_cupsd;
};
