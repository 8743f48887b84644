/*
 * Keeps one process-wide memory budget for decodes. The limit starts at three quarters of physical
 * memory. reserve blocks on a condition variable until the requested bytes fit beside those
 * already in flight. release subtracts the bytes and wakes every waiter so each one checks again.
 * DecodeReservation calls reserve in its constructor and releases in its destructor only the bytes
 * that were granted.
 */
#include "decodebudget.h"

#include <QMutexLocker>
#include <climits>
#include <unistd.h>

namespace {
// A quarter of the memory stays for everything else the process and system hold.
qint64 threeQuartersOfMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    // With 4 GiB of physical pages the limit is 4 GiB / 4 * 3 = 3 GiB; when sysconf cannot tell,
    // the limit is LLONG_MAX, which never refuses.
    return pages > 0 && pageSize > 0 ? qint64(pages) * pageSize / 4 * 3 : LLONG_MAX;
}
} // namespace

DecodeBudget &DecodeBudget::instance()
{
    static DecodeBudget budget;
    return budget;
}

DecodeBudget::DecodeBudget()
    : m_limit(threeQuartersOfMemory())
{
}

bool DecodeBudget::reserve(qint64 bytes)
{
    QMutexLocker locker(&m_mutex);
    if (bytes < 0 || bytes > m_limit)
        return false;
    // Example: with a limit of 100 and 60 in flight, a request of 50 waits until 50 or less remain
    // in flight.
    while (m_inFlight > 0 && m_inFlight + bytes > m_limit)
        m_freed.wait(&m_mutex);
    m_inFlight += bytes;
    m_peak = qMax(m_peak, m_inFlight);
    return true;
}

void DecodeBudget::release(qint64 bytes)
{
    QMutexLocker locker(&m_mutex);
    m_inFlight -= bytes;
    m_freed.wakeAll();
}

void DecodeBudget::setLimit(qint64 bytes)
{
    QMutexLocker locker(&m_mutex);
    m_limit = bytes;
    m_peak = 0;
}

qint64 DecodeBudget::peak() const
{
    QMutexLocker locker(&m_mutex);
    return m_peak;
}

DecodeReservation::DecodeReservation(qint64 bytes)
    : m_bytes(bytes)
    , m_granted(DecodeBudget::instance().reserve(bytes))
{
}

DecodeReservation::~DecodeReservation()
{
    if (m_granted)
        DecodeBudget::instance().release(m_bytes);
}
