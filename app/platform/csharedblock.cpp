#include "csharedblock.h"

#include "cnamedscope.h"

#include <QFile>
#include <QSharedMemory>
#include <QSystemSemaphore>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

CSharedBlock::CSharedBlock(const QString &blockName, const QString &semaphoreName)
    : m_semaphoreKey(CNamedScope::name(semaphoreName))
    , m_memory(new QSharedMemory(CNamedScope::name(blockName)))
    , m_ownerLockPath(CNamedScope::runtimeDir("locks") + "/" + CNamedScope::name(blockName) + ".owner")
{
}

CSharedBlock::~CSharedBlock()
{
    m_memory->detach();
    if (m_ownerLockFd >= 0)
        ::close(m_ownerLockFd);
}

bool CSharedBlock::takeOwnerLock()
{
    const int fd = ::open(QFile::encodeName(m_ownerLockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_ownerLockFd = fd;
    return true;
}

void CSharedBlock::reclaimStale()
{
    // Detaching the last attachment removes the segment.
    if (m_memory->attach())
        m_memory->detach();
}

bool CSharedBlock::createExclusive(int size)
{
    QSystemSemaphore semaphore(m_semaphoreKey, 1, QSystemSemaphore::Open);
    semaphore.acquire();
    bool created = false;
    if (takeOwnerLock()) {
        created = m_memory->create(size, QSharedMemory::ReadWrite);
        if (!created && m_memory->error() == QSharedMemory::AlreadyExists) {
            reclaimStale();
            created = m_memory->create(size, QSharedMemory::ReadWrite);
        }
        if (!created) {
            ::close(m_ownerLockFd);
            m_ownerLockFd = -1;
        }
    }
    semaphore.release();
    return created;
}

bool CSharedBlock::attach()
{
    return m_memory->isAttached() || m_memory->attach(QSharedMemory::ReadWrite);
}

void CSharedBlock::detach()
{
    m_memory->detach();
}

bool CSharedBlock::isAttached() const
{
    return m_memory->isAttached();
}

bool CSharedBlock::lock()
{
    return m_memory->lock();
}

bool CSharedBlock::unlock()
{
    return m_memory->unlock();
}

char *CSharedBlock::data()
{
    return static_cast<char *>(m_memory->data());
}

int CSharedBlock::size() const
{
    return m_memory->size();
}
