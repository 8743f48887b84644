#include "ccheckpointwriter.h"

#include "cthreadpriority.h"

CCheckpointWriter::CCheckpointWriter(Save save)
    : m_save(std::move(save))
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
    if (handled % kEvery != 0 && m_sinceCheckpoint.elapsed() <= kAfterMs)
        return;
    m_sinceCheckpoint.restart();
    if (m_unsaved && !m_writing && !isTooSoon()) {
        write(items);
        m_unsaved = false;
    }
}

void CCheckpointWriter::finish(const QJsonArray &items)
{
    if (m_unsaved)
        write(items);
    m_unsaved = false;
    m_pool.waitForDone();
}

bool CCheckpointWriter::isTooSoon() const
{
    return m_sinceWrite.isValid() && m_sinceWrite.elapsed() < kWriteShare * m_lastWriteMs;
}

void CCheckpointWriter::write(const QJsonArray &items)
{
    m_pool.waitForDone();
    m_writing = true;
    m_sinceWrite.start();
    m_pool.start([this, items] {
        CThreadPriority::lowerCurrentThread();
        QElapsedTimer clock;
        clock.start();
        m_save(items);
        m_lastWriteMs = clock.elapsed();
        m_writing = false;
    });
}
