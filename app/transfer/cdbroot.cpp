/*
 * lock and unlock touch the mutex only when useLock was true.
 */
#include "cdbroot.h"

CDBRoot::CDBRoot(bool useLock, QObject *parent)
    : QObject(parent)
    , m_useLock(useLock)
{ }

void CDBRoot::lock()
{
    if (m_useLock)
        m_mutex.lock();
}

void CDBRoot::unlock()
{
    if (m_useLock)
        m_mutex.unlock();
}
