#pragma once

#include <QMutex>
#include <QWaitCondition>

// One memory budget for every picture being decoded at the same time: each
// decode reserves its picture's bytes before anything is allocated, and waits
// while the decodes in flight leave too little. Several thumbnails of huge
// pictures then fit together instead of each alone.
// Threads: any thread reserves and releases; m_mutex guards the bytes in flight.
class DecodeBudget
{
public:
    static DecodeBudget &instance();

    // False at once when bytes exceed the whole budget; otherwise waits until
    // they fit beside the decodes in flight (a lone decode never waits).
    bool reserve(qint64 bytes);
    void release(qint64 bytes);

    qint64 limit() const { return m_limit; }
    // For tests: another budget, and the most bytes ever in flight at once.
    void setLimit(qint64 bytes);
    qint64 peak() const;

private:
    DecodeBudget();

    mutable QMutex m_mutex;
    QWaitCondition m_freed;
    qint64 m_limit;
    qint64 m_inFlight = 0;
    qint64 m_peak = 0;
};

// Holds a reservation for one decode's lifetime.
class DecodeReservation
{
public:
    explicit DecodeReservation(qint64 bytes);
    ~DecodeReservation();
    DecodeReservation(const DecodeReservation &) = delete;
    DecodeReservation &operator=(const DecodeReservation &) = delete;

    bool isGranted() const { return m_granted; }

private:
    qint64 m_bytes;
    bool m_granted;
};
