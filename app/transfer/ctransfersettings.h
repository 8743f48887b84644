#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

// The session's own settings file ("transfer.ini"): recent targets, the
// auto-receive mode, auto-open and the relay server last chosen. Each change
// is written at once. Main thread only.
class CTransferSettings
{
public:
    explicit CTransferSettings(const QString &iniPath);

    QStringList recentTargets() const;
    void setRecentTargets(const QStringList &targets);
    // The stored mode, or the default when the file holds none or no valid one.
    int autoReceive() const;
    void setAutoReceive(int mode);
    bool autoOpen() const;
    void setAutoOpen(bool on);
    void setServer(const QString &host, int port);

private:
    void write(const QString &key, const QVariant &value);

    QSettings m_ini;
};
