/*
 * Builds the text a pairing QR code carries and lists the IPv4 addresses at which a phone could
 * reach this machine. machineAddresses gathers the addresses of every interface and filters them
 * through localAddresses, which keeps only non-loopback IPv4 addresses in interface order.
 */
#include "cpairingcode.h"

#include <QNetworkInterface>

QString CPairingCode::text(const QString &downloadAppUrl, const QString &address, int port, const QString &account)
{
    return downloadAppUrl + QStringLiteral("?url=")
        + QStringLiteral("%1:%2&account=%3").arg(address, QString::number(port), account);
}

QStringList CPairingCode::localAddresses(const QList<QHostAddress> &all)
{
    QStringList addresses;
    for (const QHostAddress &address : all) {
        if (address.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        const QString text = address.toString();
        if (text != QLatin1String("127.0.0.1"))
            addresses.append(text);
    }
    return addresses;
}

QStringList CPairingCode::machineAddresses()
{
    QList<QHostAddress> all;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &networkInterface : interfaces) {
        const QList<QNetworkAddressEntry> entries = networkInterface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries)
            all.append(entry.ip());
    }
    return localAddresses(all);
}
