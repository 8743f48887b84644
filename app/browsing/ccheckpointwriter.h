#pragma once

#include <QElapsedTimer>
#include <QJsonArray>
#include <QThreadPool>
#include <atomic>
#include <functional>

// Writes a listing's thumbnail cache beside the listing, one write at a time,
// in order and at background priority. A checkpoint that falls due while the
// previous write still runs, or before nine times its length has passed, is
// left to a later one: writing the growing list must not take the cores or
// the disk from decoding. The last write always happens, and is the only one
// told it is the last (it is written again when a checkpoint already held
// everything). The items the listing has settled go to the writer's thread
// as they come, once something new is to be written, so the list is
// compressed beside the decoding and not all at the end.
// Threading: one thread (the listing's) calls every method; the writes and
// the settled items run on the writer's own pool thread, in the order they
// were asked, which shares only the writing flag and the length of the last
// write.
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
    // The next items of the list, in order, which will not change any more.
    using Settle = std::function<void(const QJsonArray &next)>;

    explicit CCheckpointWriter(Save save, Settle settle = nullptr);
    ~CCheckpointWriter();

    // The items have something new to write.
    void markUnsaved() { m_unsaved = m_started = true; }
    // The first count items are settled; they go to settle once the
    // listing has made something new (a listing all from the cache has
    // nothing to write).
    void settled(const QJsonArray &items, int count);
    // After every step of the listing, with the number of items handled so far.
    void checkpoint(int handled, const QJsonArray &items);
    // Writes what is still unsaved and waits until every write has ended.
    void finish(const QJsonArray &items);
    bool isWriting() const { return m_writing; }

private:
    void write(const QJsonArray &items, bool last);
    bool isTooSoon() const;

    Save m_save;
    Settle m_settle;
    bool m_unsaved = false;
    bool m_started = false;
    int m_settled = 0;
    bool m_checkpointed = false;
    std::atomic<bool> m_writing{false};
    std::atomic<qint64> m_lastWriteMs{0};
    QElapsedTimer m_sinceCheckpoint;
    QElapsedTimer m_sinceWrite;
    QThreadPool m_pool;
};
