#pragma once

#include <QMutex>
#include <QObject>

// A mutex that a database object can switch off when only one thread uses it.
class CDBRoot : public QObject
{
    Q_OBJECT
public:
    explicit CDBRoot(bool useLock, QObject *parent = nullptr);

    void lock();
    void unlock();

private:
    bool m_useLock;
    QMutex m_mutex;
};
