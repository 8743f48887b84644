#include "csharedblock.h"

#include <QFile>
#include <QSharedMemory>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "cnamedscope.h"

namespace {
int openLockFile(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}
} // namespace

CSharedBlock::CSharedBlock(const QString &blockName)
    : m_baseKey(CNamedScope::name(blockName))
    , m_memory(new QSharedMemory(m_baseKey))
{
    const QString locks = CNamedScope::runtimeDir("locks");
    if (!locks.isEmpty()) {
        m_ownerLockPath = locks + "/" + m_baseKey + ".owner";
        m_writeLockPath = locks + "/" + m_baseKey + ".write";
    }
}

CSharedBlock::~CSharedBlock()
{
    m_memory->detach();
    if (m_ownerLockFd >= 0)
        ::close(m_ownerLockFd);
    if (m_writeLockFd >= 0)
        ::close(m_writeLockFd);
}

bool CSharedBlock::takeOwnerLock()
{
    if (m_ownerLockPath.isEmpty())
        return false;
    const int fd = openLockFile(m_ownerLockPath);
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

// The lock alone decides: system semaphores and segment keys can be made by
// any user, so one placed in our way could hang the start or make every start
// a second one.
bool CSharedBlock::createExclusive(int size)
{
    if (!takeOwnerLock())
        return false;
    if (!createBlock(size))
        m_memory->detach();
    return true;
}

// The segment's system key is derived from a file's inode, so an unrelated
// segment can hold it; then the block moves to the next name, which the lock
// file tells attachers.
bool CSharedBlock::createBlock(int size)
{
    bool created = false;
    for (int attempt = 0; attempt < kKeyAttempts && !created; ++attempt) {
        const QString key = attempt == 0 ? m_baseKey : m_baseKey + "-" + QString::number(attempt);
        created = createIn(key, size);
    }
    const QByteArray key = created ? m_memory->key().toUtf8() : QByteArray();
    const bool recorded = ::ftruncate(m_ownerLockFd, 0) == 0
        && ::pwrite(m_ownerLockFd, key.constData(), size_t(key.size()), 0) == key.size();
    return created && recorded;
}

bool CSharedBlock::attach()
{
    if (m_memory->isAttached())
        return true;
    // Only the block the owner made: never a segment somebody placed on a key.
    if (m_ownerLockFd >= 0 || m_ownerLockPath.isEmpty())
        return false;
    QFile lock(m_ownerLockPath);
    if (!lock.open(QIODevice::ReadOnly))
        return false;
    const QString key = QString::fromUtf8(lock.read(256)).trimmed();
    if (key != m_baseKey && !key.startsWith(m_baseKey + "-"))
        return false;
    m_memory->setKey(key);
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
    if (m_writeLockFd < 0 && !m_writeLockPath.isEmpty())
        m_writeLockFd = openLockFile(m_writeLockPath);
    return m_writeLockFd >= 0 && ::flock(m_writeLockFd, LOCK_EX) == 0;
}

bool CSharedBlock::unlock()
{
    return m_writeLockFd >= 0 && ::flock(m_writeLockFd, LOCK_UN) == 0;
}

char *CSharedBlock::data()
{
    return static_cast<char *>(m_memory->data());
}

int CSharedBlock::size() const
{
    return m_memory->size();
}
