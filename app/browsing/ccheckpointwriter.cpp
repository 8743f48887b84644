/*
 * Queues a listing's cache writes and settled-item handoffs as tasks on a pool of one thread, so
 * they run one at a time in the order they were queued. checkpoint limits writes by item count, by
 * elapsed time and by how long the last write took. settled forwards only the items not yet sent.
 * finish queues the final write and then drains the pool.
 */
#include "ccheckpointwriter.h"

#include "cthreadpriority.h"

CCheckpointWriter::CCheckpointWriter(Save save, Settle settle)
    : m_save(std::move(save))
    , m_settle(std::move(settle))
{
    m_pool.setMaxThreadCount(1);
    m_sinceCheckpoint.start();
}

CCheckpointWriter::~CCheckpointWriter()
{
    m_pool.waitForDone();
}

void CCheckpointWriter::checkpoint(int handled, const QJsonArray &items)
{
    // At 33 handled items, 2 s after the last checkpoint, neither condition holds and nothing
    // happens; at 64 handled items the count alone makes a checkpoint due.
    if (handled % kEvery != 0 && m_sinceCheckpoint.elapsed() <= kAfterMs)
        return;
    m_sinceCheckpoint.restart();
    if (m_unsaved && !m_writing && !isTooSoon()) {
        write(items, false);
        m_unsaved = false;
        m_checkpointed = true;
    }
}

void CCheckpointWriter::settled(const QJsonArray &items, int count)
{
    if (!m_settle || !m_started || count <= m_settled)
        return;
    // Only the new items travel: a task holding the whole list would have the
    // listing copy it at its next change.
    QJsonArray next;
    for (; m_settled < count; ++m_settled)
        next.append(items.at(m_settled));
    m_pool.start([this, next] {
        CThreadPriority::lowerCurrentThread();
        m_settle(next);
    });
}

void CCheckpointWriter::finish(const QJsonArray &items)
{
    if (m_unsaved || m_checkpointed)
        write(items, true);
    m_unsaved = false;
    m_checkpointed = false;
    m_pool.waitForDone();
}

bool CCheckpointWriter::isTooSoon() const
{
    // If the last write took 200 ms, the next may start only 2000 ms after that write was queued
    // (10 × 200).
    return m_sinceWrite.isValid() && m_sinceWrite.elapsed() < kWriteShare * m_lastWriteMs;
}

void CCheckpointWriter::write(const QJsonArray &items, bool last)
{
    // The pool's one thread keeps the writes and settled items in order.
    m_writing = true;
    m_sinceWrite.start();
    m_pool.start([this, items, last] {
        CThreadPriority::lowerCurrentThread();
        QElapsedTimer clock;
        clock.start();
        m_save(items, last);
        m_lastWriteMs = clock.elapsed();
        m_writing = false;
    });
}
