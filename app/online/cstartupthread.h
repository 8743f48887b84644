#pragma once

#include <QJsonObject>
#include <QString>
#include <QThread>

#include "fileupdaterequestrsp.h"

// The upgrade check and then the automatic login at start-up, off the user
// interface's thread: one upgrade question and one user information request
// with the token it was handed, each on its own network manager and event
// loop. The outcomes go back as upgradeAnswered and autoLoginReplied (queued
// to the receiver); the thread touches no settings. A silent service ends a
// request after its time-out, and requestInterruption() ends it at once.
// Constructed, handed its values and started on the main thread; run() on its
// own thread reads those values only.
class CStartUpThread : public QThread
{
    Q_OBJECT
public:
    static const int kSilenceTimeoutMs = 45000;

    explicit CStartUpThread(QObject *parent = nullptr);
    ~CStartUpThread() override;

    // Before start(): what the automatic login needs. autoLogin "n" or an
    // empty token skips it.
    void setAutoLogin(const QString &backEndUrl, const QString &token, const QString &autoLogin);
    void setSilenceTimeout(int ms) { m_silenceTimeoutMs = ms; }
    bool wantsAutoLogin() const;
    // Before start(): the upgrade address, the running version and the
    // package kind; without it there is no upgrade check.
    void setUpgradeCheck(const QString &upgradeUrl, const QString &version, const QString &osType);

signals:
    // code: the reply's code, -1 when no readable reply came; data: its "data".
    void autoLoginReplied(int code, QJsonObject data);
    void upgradeAnswered(FileUpdateRequestRsp_S rsp);

protected:
    void run() override;

private:
    void checkUpgrade();
    void autoLogin();
    QByteArray fetchUserInfo();

    bool m_handed = false;
    QString m_backEndUrl;
    QString m_token;
    QString m_autoLogin;
    QString m_upgradeUrl;
    QString m_version;
    QString m_osType;
    int m_silenceTimeoutMs = kSilenceTimeoutMs;
};
