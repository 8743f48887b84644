#include "csharedblock.h"

#include "cnamedscope.h"

#include <QFile>
#include <QSharedMemory>
#include <QSystemSemaphore>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
constexpr int kKeyAttempts = 8;
}

CSharedBlock::CSharedBlock(const QString &blockName, const QString &semaphoreName)
    : m_semaphoreKey(CNamedScope::name(semaphoreName))
    , m_baseKey(CNamedScope::name(blockName))
    , m_memory(new QSharedMemory(m_baseKey))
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
    const int fd =
        ::open(QFile::encodeName(m_ownerLockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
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

bool CSharedBlock::createIn(const QString &key, int size)
{
    m_memory->setKey(key);
    if (m_memory->create(size, QSharedMemory::ReadWrite))
        return true;
    if (m_memory->error() != QSharedMemory::AlreadyExists)
        return false;
    reclaimStale();
    return m_memory->create(size, QSharedMemory::ReadWrite);
}

bool CSharedBlock::createExclusive(int size)
{
    QSystemSemaphore semaphore(m_semaphoreKey, 1, QSystemSemaphore::Open);
    semaphore.acquire();
    bool created = false;
    // The owner lock decides who owns the block. The segment's system key is
    // derived from a file's inode, so an unrelated segment can hold it; then
    // the block moves to the next name, which the lock file tells attachers.
    if (takeOwnerLock()) {
        for (int attempt = 0; attempt < kKeyAttempts && !created; ++attempt) {
            const QString key = attempt == 0 ? m_baseKey : m_baseKey + "-" + QString::number(attempt);
            created = createIn(key, size);
        }
        if (created) {
            const QByteArray key = m_memory->key().toUtf8();
            created = ::ftruncate(m_ownerLockFd, 0) == 0 && ::pwrite(m_ownerLockFd, key.constData(), size_t(key.size()), 0) == key.size();
        }
        if (!created) {
            m_memory->detach();
            ::close(m_ownerLockFd);
            m_ownerLockFd = -1;
        }
    }
    semaphore.release();
    return created;
}

bool CSharedBlock::attach()
{
    if (m_memory->isAttached())
        return true;
    QFile lock(m_ownerLockPath);
    if (lock.open(QIODevice::ReadOnly)) {
        const QString key = QString::fromUtf8(lock.read(256)).trimmed();
        if (key == m_baseKey || key.startsWith(m_baseKey + "-"))
            m_memory->setKey(key);
    }
    return m_memory->attach(QSharedMemory::ReadWrite);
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
