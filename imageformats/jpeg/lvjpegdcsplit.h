#pragma once

#include <QtGlobal>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "lvjpegdcdecoder.h"
#include "lvjpegdctrack.h"

// The DC values of a scan without restart markers, decoded by two threads.
// The first decodes from the start of the data; the second from a byte near
// the middle, as if an MCU began there, noting where each of its MCUs starts.
// Once the first starts an MCU where the second started one, the two are in
// step from there on: the second's rows below that point are kept (its values
// follow from the first's DC predictions there), the first stops a row or two
// later, and whatever the second decoded before that point is dropped. Until
// then the second keeps its DC differences in a compact buffer. If they never
// meet, the first decodes everything. A file with restart markers needs no
// guess: the second decoder enters at a marker.
// Threading: the caller's thread runs the first decoder and the sinks it is
// given; the second decoder runs on a thread of the split's own, calling the
// lower sink. The records of the second's MCU starts are published through
// m_published; the meeting through m_met (under m_mutex for the wake-up).
class LvJpegDcSplit
{
public:
    using ReadAt = LvJpegDcDecoder::ReadAt;
    using RowSink = LvJpegDcTrack::RowSink;
    // Where the second decoder's rows go once the two met in MCU row
    // meetingRow: rows from firstRow on, while the first decoder does the rows
    // before upperEnd. A first row past the last leaves all to the first.
    struct Lower
    {
        RowSink sink;
        int firstRow = 0;
        int upperEnd = 0;
    };
    using MakeLower = std::function<Lower(int meetingRow)>;
    // Called now and then on the caller's thread with the rows of MCUs the
    // second decoder has handed on; false cancels it.
    using Report = std::function<bool(int rowsDone)>;

    LvJpegDcSplit(const LvJpegDcScan &scan, ReadAt read, qint64 dataStart);
    ~LvJpegDcSplit();
    LvJpegDcSplit(const LvJpegDcSplit &) = delete;
    LvJpegDcSplit &operator=(const LvJpegDcSplit &) = delete;

    // One decoder for every row: false when the data is damaged or ends
    // early, or the sink said stop.
    bool decodeAll(const RowSink &sink);
    // Two decoders, the second starting at splitByte (moved past a stuffed
    // FF 00): the same rows as decodeAll, or false where it gives false.
    bool decodeSplit(qint64 splitByte, const RowSink &upper, const MakeLower &makeLower, const Report &report);
    // Two decoders, the second entering at a restart interval that starts a
    // row of MCUs: entry is the byte after its marker, restartsBefore the
    // markers before it; lower.firstRow must be the interval's row.
    bool decodeFromRestart(qint64 entry, qint64 restartsBefore, const RowSink &upper, const Lower &lower,
                           const Report &report);
    // The MCU at which the decoders met (or the second entered), -1 if they did not.
    qint64 meetingIndex() const { return m_meetIndex; }

private:
    struct Record
    {
        qint64 position;
        size_t offset; // of the MCU's differences in the buffer
        int attempt; // which start of the second decoder's it belongs to
    };
    enum Match { Found, Ahead, Never };

    static bool decodeTo(LvJpegDcDecoder &decoder, LvJpegDcTrack &track, qint64 end);
    RowSink lowerSink();
    qint64 unitStart(qint64 at) const;
    Match match(qint64 position, int *cursor) const;
    qint64 meet(const LvJpegDcTrack &track, int record, const MakeLower &makeLower);
    bool waitForLower(const Report &report);
    void stopLower();
    void runLower(qint64 from);
    bool bufferLower(qint64 from, std::unique_ptr<LvJpegDcDecoder> *decoder);
    void record(const LvJpegDcDecoder &decoder);
    bool lowerFromMeeting(LvJpegDcDecoder *decoder);
    void push(int difference);

    const LvJpegDcScan &m_scan;
    ReadAt m_read;
    qint64 m_dataStart;

    // The second decoder's: its buffered differences, and where its starts
    // that met damaged data ended in the buffer (it went on from a later byte).
    // In pieces, so that growing it never copies what it holds.
    std::deque<signed char> m_buffer;
    std::vector<size_t> m_brokenAt;
    bool m_ended = false;
    // Written by the second decoder, read by the first after m_published.
    std::vector<Record> m_records;
    std::atomic<int> m_published{0};
    std::atomic<bool> m_recordsFinal{false};
    // Written by the first decoder before m_met.
    qint64 m_meetIndex = -1;
    int m_meetRecord = -1;
    int m_meetPredictions[3] = {};
    Lower m_lower;
    std::atomic<bool> m_met{false};
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::atomic<int> m_lowerRows{0};
    std::atomic<bool> m_lowerDone{false};
    bool m_lowerOk = false;
    std::thread m_thread;
};
