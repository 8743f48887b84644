#pragma once

#include <QtGlobal>

// Who is at the other end of a connected local socket, as the kernel vouches
// for it; a message's own fields can claim anything.
class CPeerCredentials
{
public:
    // Invalid (pid and uid −1) when the descriptor is not a local socket.
    static CPeerCredentials of(qintptr socketDescriptor);

    bool isValid() const { return m_pid > 0; }
    bool isThisUser() const;
    qint64 pid() const { return m_pid; }

private:
    qint64 m_pid = -1;
    qint64 m_uid = -1;
};
