/*
 * Reads and writes the session's transfer keys in an INI file read as UTF-8. Each setter goes
 * through write(), which syncs at once; setServer sets the host unsynced and lets the port's write
 * flush both.
 */
#include "ctransfersettings.h"

#include "cautoreceive.h"
#include "crecenttargets.h"

CTransferSettings::CTransferSettings(const QString &iniPath)
    : m_ini(iniPath, QSettings::IniFormat)
{
    m_ini.setIniCodec("UTF-8");
}

QStringList CTransferSettings::recentTargets() const
{
    return CRecentTargets::parse(m_ini.value(QStringLiteral("transfer/recenttarget")).toString());
}

void CTransferSettings::setRecentTargets(const QStringList &targets)
{
    write(QStringLiteral("transfer/recenttarget"), CRecentTargets::join(targets));
}

int CTransferSettings::autoReceive() const
{
    bool number = false;
    const int mode = m_ini.value(QStringLiteral("transfer/autoreceive"), CAutoReceive::kDefaultMode).toInt(&number);
    // A value that is not a number, or is a number but not a known mode, falls back to the
    // default.
    return number && CAutoReceive::isMode(mode) ? mode : CAutoReceive::kDefaultMode;
}

void CTransferSettings::setAutoReceive(int mode)
{
    write(QStringLiteral("transfer/autoreceive"), mode);
}

bool CTransferSettings::autoOpen() const
{
    return m_ini.value(QStringLiteral("transfer/autoopen"), true).toBool();
}

void CTransferSettings::setAutoOpen(bool on)
{
    write(QStringLiteral("transfer/autoopen"), on);
}

void CTransferSettings::setServer(const QString &host, int port)
{
    m_ini.setValue(QStringLiteral("transfer/serverip"), host);
    write(QStringLiteral("transfer/serverport"), port);
}

void CTransferSettings::write(const QString &key, const QVariant &value)
{
    m_ini.setValue(key, value);
    m_ini.sync();
}
