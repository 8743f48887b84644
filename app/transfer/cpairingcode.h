#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

// What the pairing QR code offers a phone: this PC's address and direct port
// and the account, behind the address where the phone application is offered.
// Pure functions.
class CPairingCode
{
public:
    // downloadAppUrl + "?url=" + "address:port&account=account".
    static QString text(const QString &downloadAppUrl, const QString &address, int port, const QString &account);
    // The IPv4 addresses of all, in their order, without "127.0.0.1".
    static QStringList localAddresses(const QList<QHostAddress> &all);
    // localAddresses() of this machine's network interfaces.
    static QStringList machineAddresses();
    // The address offered first: the last one listed (-1 when there is none).
    static int initialIndex(const QStringList &addresses) { return int(addresses.size()) - 1; }
};
