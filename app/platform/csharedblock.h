#pragma once

#include <QScopedPointer>
#include <QString>

class QSharedMemory;

// A named shared-memory block whose existence marks a running owner, created
// under a named semaphore so copies started at the same moment agree on one
// owner. A block left behind by an owner that crashed is reclaimed: the owner
// holds a lock file for its lifetime, which the system drops with the process.
class CSharedBlock
{
public:
    CSharedBlock(const QString &blockName, const QString &semaphoreName);
    ~CSharedBlock();

    // True when this process now owns a freshly created block of `size` bytes.
    bool createExclusive(int size);
    // Attach to the block another process owns.
    bool attach();
    void detach();
    bool isAttached() const;

    bool lock();
    bool unlock();
    char *data();
    int size() const;

private:
    bool takeOwnerLock();
    bool createIn(const QString &key, int size);
    void reclaimStale();

    QString m_semaphoreKey;
    QString m_baseKey;
    QScopedPointer<QSharedMemory> m_memory;
    QString m_ownerLockPath;
    int m_ownerLockFd = -1;
};
