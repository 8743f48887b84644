#pragma once

#include <QJsonObject>
#include <QString>
#include <QThread>

// The automatic login at start-up, off the user interface's thread: one user
// information request with the token it was handed, on its own network
// manager and event loop. The outcome goes back as autoLoginReplied (queued to
// the receiver); the thread touches no settings. A silent service ends the
// request after kSilenceTimeoutMs, and requestInterruption() ends it at once.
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

signals:
    // code: the reply's code, -1 when no readable reply came; data: its "data".
    void autoLoginReplied(int code, QJsonObject data);

protected:
    void run() override;

private:
    QByteArray fetchUserInfo();

    bool m_handed = false;
    QString m_backEndUrl;
    QString m_token;
    QString m_autoLogin;
    int m_silenceTimeoutMs = kSilenceTimeoutMs;
};
