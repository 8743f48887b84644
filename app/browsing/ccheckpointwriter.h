#pragma once

#include <QElapsedTimer>
#include <QJsonArray>
#include <QThreadPool>
#include <atomic>
#include <functional>

// Writes a listing's thumbnail cache beside the listing, one write at a time,
// in order and at background priority. A checkpoint that falls due while the
// previous write still runs, or before nine times its length has passed, is
// left to a later one: compressing the growing list must not take the cores
// from decoding. The last write always happens, and is the only one told it
// is the last: checkpoints are written cheaply, the last one compactly (it is
// written again when a checkpoint already held everything).
// Threading: one thread (the listing's) calls every method; the writes run on
// the writer's own pool thread, which shares only the writing flag and the
// length of the last write.
class CCheckpointWriter
{
public:
    // A checkpoint falls due every kEvery handled items and after kAfterMs.
    static constexpr int kEvery = 32;
    static constexpr qint64 kAfterMs = 9000;
    // Writes take at most this share (1/n) of the listing's time.
    static constexpr int kWriteShare = 10;

    // last: no write follows this one.
    using Save = std::function<void(const QJsonArray &, bool last)>;

    explicit CCheckpointWriter(Save save);
    ~CCheckpointWriter();

    // The items have something new to write.
    void markUnsaved() { m_unsaved = true; }
    // After every step of the listing, with the number of items handled so far.
    void checkpoint(int handled, const QJsonArray &items);
    // Writes what is still unsaved and waits until every write has ended.
    void finish(const QJsonArray &items);
    bool isWriting() const { return m_writing; }

private:
    void write(const QJsonArray &items, bool last);
    bool isTooSoon() const;

    Save m_save;
    bool m_unsaved = false;
    bool m_checkpointed = false;
    std::atomic<bool> m_writing{false};
    std::atomic<qint64> m_lastWriteMs{0};
    QElapsedTimer m_sinceCheckpoint;
    QElapsedTimer m_sinceWrite;
    QThreadPool m_pool;
};
