/*
 * Asks the kernel for the peer's pid and uid through SO_PEERCRED; a failed call or a short reply
 * keeps the −1 defaults, so isValid and isThisUser both report false.
 */
#include "cpeercredentials.h"

#include <sys/socket.h>
#include <unistd.h>

CPeerCredentials CPeerCredentials::of(qintptr socketDescriptor)
{
    CPeerCredentials peer;
    struct ucred credentials = {};
    socklen_t length = sizeof(credentials);
    if (socketDescriptor >= 0
        && ::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0
        && length == sizeof(credentials)) {
        peer.m_pid = credentials.pid;
        peer.m_uid = credentials.uid;
    }
    return peer;
}

bool CPeerCredentials::isThisUser() const
{
    return isValid() && m_uid == qint64(::geteuid());
}
