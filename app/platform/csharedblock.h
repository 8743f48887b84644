#pragma once

#include <QScopedPointer>
#include <QString>

class QSharedMemory;

// A named shared-memory block owned by one running process. Ownership is
// decided by a lock file in the user's private runtime folder, held for the
// owner's lifetime and dropped by the system with the process, so a crashed
// owner leaves nothing behind and no other user can take it over. The block's
// system key lives in that file: an attacher uses only the key the owner wrote.
class CSharedBlock
{
public:
    // Keys tried in turn: the base key, then "<key>-1" … "<key>-7".
    static constexpr int kKeyAttempts = 8;

    explicit CSharedBlock(const QString &blockName);
    ~CSharedBlock();

    // True when this process now owns the name. The block itself may still be
    // missing (every key held by foreign segments); then isAttached() is false.
    bool createExclusive(int size);
    // Attach to the block another process owns.
    bool attach();
    void detach();
    bool isAttached() const;

    // Serialises writers of the block through a lock file of our own.
    bool lock();
    bool unlock();
    char *data();
    int size() const;

private:
    bool takeOwnerLock();
    bool createIn(const QString &key, int size);
    bool createBlock(int size);
    void reclaimStale();

    QString m_baseKey;
    QScopedPointer<QSharedMemory> m_memory;
    QString m_ownerLockPath;
    QString m_writeLockPath;
    int m_ownerLockFd = -1;
    int m_writeLockFd = -1;
};
