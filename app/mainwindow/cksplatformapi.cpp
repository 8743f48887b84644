/*
 * Serves the pages' requests to the desktop. openUrl opens an address only when isOpenable accepts
 * it. getVersion forwards the version from CProgramInfo, and isNetworkOnline checks the network
 * interfaces.
 */
#include "cksplatformapi.h"

#include <QDesktopServices>
#include <QNetworkInterface>
#include <QUrl>

#include "cprograminfo.h"
#include "shell/kslog.h"

CKSPlatformApi::CKSPlatformApi(QObject *parent)
    : QObject(parent)
{ }

bool CKSPlatformApi::isOpenable(const QString &url)
{
    // The text is trimmed and parsed leniently, and the scheme is compared in lower case, so a
    // scheme written as HTTPS counts as https.
    const QUrl address = QUrl::fromEncoded(url.trimmed().toUtf8(), QUrl::TolerantMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid())
        return false;
    // A mailto address needs a recipient path. Web addresses need a host, and every other scheme
    // is refused.
    if (scheme == "mailto")
        return !address.path().isEmpty();
    return (scheme == "http" || scheme == "https") && !address.host().isEmpty();
}

bool CKSPlatformApi::openUrl(const QString &url)
{
    if (!isOpenable(url)) {
        // Only the first 200 characters are logged, so a very long address cannot flood the log.
        KSLog::write(QStringLiteral("openUrl refused: %1").arg(url.left(200)));
        return false;
    }
    // The address is parsed exactly as isOpenable parsed it, so the address that was checked is
    // the one opened.
    return QDesktopServices::openUrl(QUrl::fromEncoded(url.trimmed().toUtf8(), QUrl::TolerantMode));
}

QString CKSPlatformApi::getVersion() const
{
    return CProgramInfo::version();
}

bool CKSPlatformApi::isNetworkOnline()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const auto flags = interface.flags();
        // Loopback interfaces and interfaces that are down or not running are skipped. The first
        // remaining interface with at least one address makes the result true.
        if (flags.testFlag(QNetworkInterface::IsLoopBack) || !flags.testFlag(QNetworkInterface::IsUp)
            || !flags.testFlag(QNetworkInterface::IsRunning))
            continue;
        if (!interface.addressEntries().isEmpty())
            return true;
    }
    return false;
}
