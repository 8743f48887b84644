#include "lvjpegdcsplit.h"

#include <chrono>
#include <memory>

namespace {

// MCU starts the second decoder notes: the decoders fall in step within a
// few MCUs, so the first meets one of these or none.
const int MaxRecords = 16384;
// Fresh starts after damaged-looking data before the second decoder gives up.
const int MaxAttempts = 256;
const int MaxBlocks = 10;

} // namespace

LvJpegDcSplit::LvJpegDcSplit(const LvJpegDcScan &scan, ReadAt read, qint64 dataStart)
    : m_scan(scan)
    , m_read(std::move(read))
    , m_dataStart(dataStart)
{ }

LvJpegDcSplit::~LvJpegDcSplit()
{
    stopLower();
}

bool LvJpegDcSplit::decodeAll(const RowSink &sink)
{
    LvJpegDcDecoder decoder(m_scan, m_read, m_dataStart);
    LvJpegDcTrack track(m_scan);
    const int zero[3] = {};
    track.startAt(0, zero, sink, 0);
    return decodeTo(decoder, track, m_scan.mcuCount());
}

bool LvJpegDcSplit::decodeTo(LvJpegDcDecoder &decoder, LvJpegDcTrack &track, qint64 end)
{
    int differences[MaxBlocks];
    while (track.index() < end) {
        if (decoder.decodeMcu(differences) != LvJpegDcDecoder::Decoded || !track.add(differences, decoder.restarted()))
            return false;
    }
    return true;
}

bool LvJpegDcSplit::decodeFromRestart(qint64 entry, qint64 restartsBefore, const RowSink &upper, const Lower &lower,
                                      const Report &report)
{
    m_lower = lower;
    m_meetIndex = restartsBefore * m_scan.restartInterval();
    m_thread = std::thread([this, entry, restartsBefore] {
        LvJpegDcDecoder decoder(m_scan, m_read, entry, restartsBefore);
        LvJpegDcTrack track(m_scan);
        const int zero[3] = {};
        track.startAt(m_meetIndex, zero, lowerSink(), m_lower.firstRow);
        m_lowerOk = decodeTo(decoder, track, m_scan.mcuCount());
        m_lowerDone.store(true, std::memory_order_release);
    });
    LvJpegDcDecoder decoder(m_scan, m_read, m_dataStart);
    LvJpegDcTrack track(m_scan);
    const int zero[3] = {};
    track.startAt(0, zero, upper, 0);
    const qint64 end = qMin(m_scan.mcuCount(), qint64(lower.upperEnd) * m_scan.mcusPerRow());
    // Stopping at an interval's end, the first decoder still checks its marker.
    if (!decodeTo(decoder, track, end) || (end < m_scan.mcuCount() && !decoder.stopsCleanly())) {
        stopLower();
        return false;
    }
    return waitForLower(report);
}

// The second decoder's rows, counted for the reports; a stop ends them.
LvJpegDcSplit::RowSink LvJpegDcSplit::lowerSink()
{
    return [this](int row, const std::vector<qint16> *planes) {
        m_lowerRows.store(row + 1 - m_lower.firstRow, std::memory_order_relaxed);
        return !m_stop.load(std::memory_order_relaxed) && m_lower.sink(row, planes);
    };
}

bool LvJpegDcSplit::decodeSplit(qint64 splitByte, const RowSink &upper, const MakeLower &makeLower,
                                const Report &report)
{
    // The guess cannot know where between restart markers it entered.
    if (m_scan.restartInterval() > 0)
        return decodeAll(upper);
    const qint64 from = unitStart(qMax(splitByte, m_dataStart));
    m_records.resize(MaxRecords);
    m_thread = std::thread([this, from] { runLower(from); });
    LvJpegDcDecoder decoder(m_scan, m_read, m_dataStart);
    LvJpegDcTrack track(m_scan);
    const int zero[3] = {};
    track.startAt(0, zero, upper, 0);
    qint64 end = m_scan.mcuCount();
    bool checking = true;
    int cursor = 0;
    int differences[MaxBlocks];
    while (track.index() < end) {
        if (checking && decoder.position() >= from * 8) {
            const Match found = match(decoder.position(), &cursor);
            checking = found == Ahead;
            if (found == Found)
                end = meet(track, cursor, makeLower);
            else if (found == Never)
                stopLower();
            if (track.index() >= end)
                break;
        }
        if (decoder.decodeMcu(differences) != LvJpegDcDecoder::Decoded || !track.add(differences)) {
            stopLower();
            return false;
        }
    }
    if (m_meetIndex < 0) {
        stopLower();
        return true;
    }
    return waitForLower(report);
}

// A byte where data bytes begin: not after an 0xFF, which would make it part
// of a stuffed pair or fill.
qint64 LvJpegDcSplit::unitStart(qint64 at) const
{
    for (int i = 0; i < 2048 && at > m_dataStart; ++i, ++at) {
        char before = 0;
        if (m_read(at - 1, &before, 1) != 1 || uchar(before) != 0xFF)
            break;
    }
    return at;
}

// Whether the second decoder started an MCU at position; waits while it has
// not yet got that far.
LvJpegDcSplit::Match LvJpegDcSplit::match(qint64 position, int *cursor) const
{
    for (;;) {
        const bool final = m_recordsFinal.load(std::memory_order_acquire);
        const int published = m_published.load(std::memory_order_acquire);
        while (*cursor < published && m_records[size_t(*cursor)].position < position)
            ++*cursor;
        if (*cursor < published)
            return m_records[size_t(*cursor)].position == position ? Found : Ahead;
        if (final)
            return Never;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

// Hands the rows below the meeting to the second decoder; returns where the
// first decoder stops.
qint64 LvJpegDcSplit::meet(const LvJpegDcTrack &track, int record, const MakeLower &makeLower)
{
    const int perRow = m_scan.mcusPerRow();
    Lower lower = makeLower(int(track.index() / perRow));
    if (lower.firstRow >= m_scan.mcuRows() || !lower.sink) {
        stopLower();
        return m_scan.mcuCount();
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lower = std::move(lower);
        m_meetIndex = track.index();
        m_meetRecord = record;
        for (size_t c = 0; c < m_scan.components().size(); ++c)
            m_meetPredictions[c] = track.predictions()[c];
        m_met.store(true, std::memory_order_release);
    }
    m_wake.notify_all();
    return qMin(m_scan.mcuCount(), qint64(m_lower.upperEnd) * perRow);
}

bool LvJpegDcSplit::waitForLower(const Report &report)
{
    while (!m_lowerDone.load(std::memory_order_acquire)) {
        if (report && !report(m_lowerRows.load(std::memory_order_relaxed))) {
            stopLower();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_thread.join();
    return m_lowerOk && (!report || report(m_lowerRows.load()));
}

void LvJpegDcSplit::stopLower()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void LvJpegDcSplit::runLower(qint64 from)
{
    std::unique_ptr<LvJpegDcDecoder> decoder;
    const bool buffered = bufferLower(from, &decoder);
    m_recordsFinal.store(true, std::memory_order_release);
    if (buffered) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait(lock, [this] { return m_met.load() || m_stop.load(); });
    }
    m_lowerOk = buffered && !m_stop && m_met && lowerFromMeeting(decoder.get());
    std::deque<signed char>().swap(m_buffer);
    m_lowerDone.store(true, std::memory_order_release);
}

// Decodes and buffers until the first decoder meets this one's MCU starts,
// starting afresh past any damage; false when stopped.
bool LvJpegDcSplit::bufferLower(qint64 from, std::unique_ptr<LvJpegDcDecoder> *decoder)
{
    const int blocks = m_scan.blocksPerMcu();
    int differences[MaxBlocks];
    int attempts = 0;
    decoder->reset(new LvJpegDcDecoder(m_scan, m_read, from));
    qint64 count = 0;
    while (!m_met.load(std::memory_order_acquire)) {
        if (m_stop.load(std::memory_order_relaxed))
            return false;
        // At most what a picture this size holds is buffered from one start;
        // the rest waits for the meeting, the decoder where it stopped.
        if (count >= m_scan.mcuCount())
            return true;
        record(**decoder);
        const LvJpegDcDecoder::Result result = (*decoder)->decodeMcu(differences);
        if (result == LvJpegDcDecoder::Corrupt && ++attempts < MaxAttempts) {
            m_brokenAt.push_back(m_buffer.size());
            decoder->reset(new LvJpegDcDecoder(m_scan, m_read, unitStart((*decoder)->position() / 8 + 1)));
            count = 0;
            continue;
        }
        if (result != LvJpegDcDecoder::Decoded) {
            m_ended = true;
            return true;
        }
        ++count;
        for (int b = 0; b < blocks; ++b)
            push(differences[b]);
    }
    return true;
}

void LvJpegDcSplit::record(const LvJpegDcDecoder &decoder)
{
    const int n = m_published.load(std::memory_order_relaxed);
    if (n >= MaxRecords) {
        m_recordsFinal.store(true, std::memory_order_release);
        return;
    }
    m_records[size_t(n)] = {decoder.position(), m_buffer.size(), int(m_brokenAt.size())};
    m_published.store(n + 1, std::memory_order_release);
}

void LvJpegDcSplit::push(int difference)
{
    if (difference >= -127 && difference <= 127) {
        m_buffer.push_back(static_cast<signed char>(difference));
        return;
    }
    m_buffer.push_back(-128);
    m_buffer.push_back(static_cast<signed char>(difference >> 8));
    m_buffer.push_back(static_cast<signed char>(difference & 0xFF));
}

// The buffered MCUs from the meeting on with the first decoder's predictions,
// then on with the decoder itself to the last MCU.
bool LvJpegDcSplit::lowerFromMeeting(LvJpegDcDecoder *decoder)
{
    LvJpegDcTrack track(m_scan);
    track.startAt(m_meetIndex, m_meetPredictions, lowerSink(), m_lower.firstRow);
    size_t at = m_records[size_t(m_meetRecord)].offset;
    // Data that broke off after the meeting ends the buffered part, and the
    // decoder has started afresh since: it cannot go on from there.
    const Record &met = m_records[size_t(m_meetRecord)];
    const bool broken = size_t(met.attempt) < m_brokenAt.size();
    const size_t end = broken ? m_brokenAt[size_t(met.attempt)] : m_buffer.size();
    const int blocks = m_scan.blocksPerMcu();
    int differences[MaxBlocks];
    auto byte = m_buffer.cbegin() + std::ptrdiff_t(at);
    while (at < end && track.index() < m_scan.mcuCount()) {
        for (int b = 0; b < blocks; ++b, ++at) {
            const int first = *byte++;
            if (first == -128) {
                differences[b] = qint16((uchar(byte[0]) << 8) | uchar(byte[1]));
                byte += 2;
                at += 2;
            } else {
                differences[b] = first;
            }
        }
        if (!track.add(differences))
            return false;
    }
    if (broken || m_ended)
        return track.index() == m_scan.mcuCount();
    return decodeTo(*decoder, track, m_scan.mcuCount());
}
