#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <QVariantMap>

class CSecretStore;

// The login dialog's remembered account: "zeapinfo.bin" in the application-data
// folder holds, enciphered, the account, an empty password field and the day
// of saving (account U+0016 password U+0016 yyyyMMdd). The password itself is
// kept by the secret store, never in the file; an older file that still holds
// one has it moved to the store and the file rewritten without it.
// Offered for 30 days after saving. Main thread only.
class CRememberedLogin : public QObject
{
    Q_OBJECT
public:
    static const quint64 kKey = 0x5A17C06E94D3B821ULL;
    static const int kReadLimit = 256;

    CRememberedLogin(const QString &appDataPath, CSecretStore *secrets, QObject *parent = nullptr);

    QString filePath() const { return m_filePath; }

    // Empty texts forget the remembered login.
    Q_INVOKABLE void saveUserPassword(const QString &userName, const QString &userPwd);
    // {"name", "pwd", "bTime"}; {"bTime": "n"} when the account or password is
    // missing; empty when nothing is remembered.
    Q_INVOKABLE QVariantMap getUserNamePassword();

    // The file's plain text: name U+0016 pwd U+0016 day (yyyyMMdd), as Latin-1.
    static QByteArray plainText(const QString &name, const QString &pwd, const QString &day);
    // "y" while a login saved on savedDay (yyyyMMdd) is offered on today, else "n".
    static QString offered(const QString &savedDay, const QDate &today);

private:
    bool writeFile(const QString &name, const QString &day);
    QString readFile() const;

    const QString m_filePath;
    CSecretStore *const m_secrets;
};
