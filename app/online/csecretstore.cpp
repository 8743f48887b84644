#include "csecretstore.h"

#include <qt5keychain/keychain.h>

#include "onlinelog.h"

namespace {

const QString kTokenKey = QStringLiteral("token");
const QString kLoginKey = QStringLiteral("remembered-login");
// Between account and password; neither contains it (the login dialog's fields are one line).
const QChar kSeparator(0x16);

} // namespace

CSecretStore::CSecretStore(const QString &service, QObject *parent)
    : QObject(parent)
    , m_service(service)
{ }

void CSecretStore::load()
{
    m_loadStarted = true;
    m_pendingReads = 2;
    read(kTokenKey);
    read(kLoginKey);
}

void CSecretStore::read(const QString &key)
{
    // Jobs are not our children: the secret store's backend calls back into a
    // job even after its owner is gone, so each job deletes itself when finished.
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setAutoDelete(true);
    job->setKey(key);
    // Never the library's plain-text fallback: a secret that cannot be stored is not stored.
    job->setInsecureFallback(false);
    connect(job, &QKeychain::Job::finished, this, &CSecretStore::onReadFinished);
    job->start();
}

void CSecretStore::onReadFinished(QKeychain::Job *job)
{
    auto *reading = static_cast<QKeychain::ReadPasswordJob *>(job);
    if (job->error() == QKeychain::NoError) {
        const QString value = reading->textData();
        // A value set during the load is newer than the stored one.
        if (job->key() == kTokenKey && m_token.isEmpty()) {
            m_token = value;
        } else if (job->key() == kLoginKey && m_rememberedAccount.isEmpty()) {
            m_rememberedAccount = value.section(kSeparator, 0, 0);
            m_rememberedPassword = value.section(kSeparator, 1);
        }
    } else if (job->error() != QKeychain::EntryNotFound) {
        storeFailed(job);
    }
    if (--m_pendingReads == 0)
        emit loaded();
}

void CSecretStore::write(const QString &key, const QString &value)
{
    if (!m_persistent)
        return;
    QKeychain::Job *job;
    if (value.isEmpty()) {
        job = new QKeychain::DeletePasswordJob(m_service);
    } else {
        auto *writing = new QKeychain::WritePasswordJob(m_service);
        writing->setTextData(value);
        job = writing;
    }
    job->setKey(key);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    connect(job, &QKeychain::Job::finished, this, &CSecretStore::onWriteFinished);
    job->start();
}

void CSecretStore::onWriteFinished(QKeychain::Job *job)
{
    if (job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound)
        return;
    storeFailed(job);
    if (job->key() == kLoginKey && !m_rememberedPassword.isEmpty())
        emit passwordNotRemembered();
}

void CSecretStore::storeFailed(QKeychain::Job *job)
{
    qCInfo(lcOnline) << "secret store unavailable, secrets kept for this session:" << job->errorString();
    if (!m_persistent)
        return;
    m_persistent = false;
    emit persistentChanged(false);
}

void CSecretStore::setToken(const QString &token)
{
    m_token = token;
    write(kTokenKey, token);
}

QString CSecretStore::rememberedPassword(const QString &account) const
{
    return !account.isEmpty() && account == m_rememberedAccount ? m_rememberedPassword : QString();
}

void CSecretStore::setRememberedPassword(const QString &account, const QString &password)
{
    const bool forget = account.isEmpty() || password.isEmpty();
    m_rememberedAccount = forget ? QString() : account;
    m_rememberedPassword = forget ? QString() : password;
    if (!forget && !m_persistent) {
        emit passwordNotRemembered();
        return;
    }
    write(kLoginKey, forget ? QString() : account + kSeparator + password);
}
