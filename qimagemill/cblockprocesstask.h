#pragma once

#include <QRunnable>
#include <functional>

class QSemaphore;

// One band of rows of a parallel operation; releases one unit of the
// operation's semaphore when done.
class CBlockProcessTask : public QRunnable
{
public:
    CBlockProcessTask(const std::function<void(int, int)> &job, int first, int end, QSemaphore *done);
    void run() override;
    ~CBlockProcessTask() override = default;

private:
    std::function<void(int, int)> m_job;
    int m_first;
    int m_end;
    QSemaphore *m_done;
};
