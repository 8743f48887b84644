#pragma once

#include <QObject>
#include <QString>

namespace QKeychain {
class Job;
}

// The account's secrets — the access token and a remembered password — kept
// in the desktop's secret store. Where none is running, or it refuses, they
// are kept for this session only: isPersistent() turns false and a password
// that cannot be remembered is announced by passwordNotRemembered(), so the
// caller can tell the user. Never written to a file or a log line.
// Main thread only; the store's jobs run one after another.
class CSecretStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool persistent READ isPersistent NOTIFY persistentChanged)
public:
    explicit CSecretStore(const QString &service = QStringLiteral("lumivue"), QObject *parent = nullptr);

    // Reads both secrets from the store; loaded() follows, also when it fails.
    void load();
    bool isLoaded() const { return m_pendingReads == 0 && m_loadStarted; }
    bool isPersistent() const { return m_persistent; }

    QString token() const { return m_token; }
    // An empty token removes it.
    void setToken(const QString &token);
    // The password remembered for account, or empty.
    QString rememberedPassword(const QString &account) const;
    // An empty account or password forgets the remembered one.
    void setRememberedPassword(const QString &account, const QString &password);

signals:
    void loaded();
    void persistentChanged(bool persistent);
    void passwordNotRemembered();

private:
    void read(const QString &key);
    void write(const QString &key, const QString &value);
    void onReadFinished(QKeychain::Job *job);
    void onWriteFinished(QKeychain::Job *job);
    void storeFailed(QKeychain::Job *job);

    const QString m_service;
    QString m_token;
    QString m_rememberedAccount;
    QString m_rememberedPassword;
    bool m_persistent = true;
    bool m_loadStarted = false;
    int m_pendingReads = 0;
};
