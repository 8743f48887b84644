#pragma once

#include <QObject>
#include <QString>

// What the pages ask of the desktop ("platformAPI"): opening a web address in
// the default browser, the program's version and whether the machine is on a
// network. Main thread only.
class CKSPlatformApi : public QObject
{
    Q_OBJECT

public:
    explicit CKSPlatformApi(QObject *parent = nullptr);

    // Opens the address (UTF-8 text) in the default browser. Only web and mail
    // addresses are opened: the pages show addresses that come from the
    // service, and a file or program address must not start anything here.
    Q_INVOKABLE bool openUrl(const QString &url);
    Q_INVOKABLE QString getVersion() const;
    Q_INVOKABLE bool isOnline() const { return isNetworkOnline(); }
    // True when a network interface other than the loopback is up, running and
    // has an address.
    static bool isNetworkOnline();
    // Whether openUrl would open that address.
    static bool isOpenable(const QString &url);
};
