#include "cblockprocesstask.h"

#include <QSemaphore>

CBlockProcessTask::CBlockProcessTask(const std::function<void(int, int)> &job, int first, int end, QSemaphore *done)
    : m_job(job)
    , m_first(first)
    , m_end(end)
    , m_done(done)
{
    // Owned by the operation, which may take it back from the queue and run it itself.
    setAutoDelete(false);
}

void CBlockProcessTask::run()
{
    m_job(m_first, m_end);
    m_done->release();
}
