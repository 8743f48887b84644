#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QMutex>
#include <QString>
#include <QStringList>

struct sqlite3;

// The service's SQLite store: accounts, one-time codes, tokens, the inbox,
// parameters, uploads, reports, feedback, upgrade offers and recorded
// request shapes. Every value goes in through bound parameters.
// Called from the server's worker threads; m_mutex guards the connection.
class CServiceDatabase
{
public:
    struct User
    {
        qint64 id = 0;
        QString account;
        QString nickName;
        QString avatar;
        QString passwordHash;
        QString createTime;
        int flag = 0;
    };
    struct Upgrade
    {
        QString version;
        QString notes;
        QString readme;
        QString file;
        QString time;
    };
    enum class TokenState { Valid, Expired, Unknown };
    enum class CodeCheck { Accepted, Wrong, Missing };

    CServiceDatabase() = default;
    ~CServiceDatabase();
    CServiceDatabase(const CServiceDatabase &) = delete;
    CServiceDatabase &operator=(const CServiceDatabase &) = delete;

    // Opens or creates the file and its schema.
    bool open(const QString &path, QString *errorText);

    bool findUser(const QString &account, User *user);
    bool findUser(qint64 id, User *user);
    // The account, made when it is new (a code login registers it).
    qint64 ensureUser(const QString &account);
    bool setUser(const QString &account, const QString &passwordHash, const QString &nickName,
                 const QString &avatar = QString());

    bool storeCode(const QString &account, const QString &code, qint64 expires, qint64 now);
    // When the last code for account was made, or 0.
    qint64 lastCodeTime(const QString &account);
    CodeCheck checkCode(const QString &account, const QString &code, qint64 now);

    bool addToken(const QByteArray &tokenHash, qint64 userId, qint64 expires);
    TokenState findToken(const QByteArray &tokenHash, qint64 now, qint64 *userId);
    int expireTokens(const QString &account, qint64 now);

    qint64 postMessage(const QString &account, const QString &title, const QString &content);
    // The user's messages newer than afterId, newest first, one page.
    QJsonArray messages(qint64 userId, qint64 afterId, int page, int limit);
    int markMessagesRead(qint64 userId, qint64 uptoId);

    QJsonArray params(const QString &group, const QString &systype);
    bool setParam(const QString &group, const QString &systype, const QString &name, const QString &instruct,
                  const QString &value);

    bool addUpload(const QString &id, const QString &name, qint64 size, const QString &md5, qint64 userId);
    bool findUpload(const QString &id, QString *name);
    // The user's own uploads, newest first, one page, with their number in *total.
    QJsonArray userUploads(qint64 userId, int page, int limit, qint64 *total);
    // Removes the upload's row only when userId owns it.
    bool deleteUpload(const QString &id, qint64 userId);
    bool addReport(const QString &receipt, const QStringList &fields);
    qint64 addFeedback(qint64 userId, const QStringList &fields, int score, int files);

    bool publishUpgrade(const QString &osType, const Upgrade &upgrade);
    QList<Upgrade> upgrades(const QString &osType);

    bool recordRequest(const QString &shape);
    QStringList recordedRequests();

private:
    bool createSchema();
    bool seedParams();
    bool execSql(const char *sql);

    QMutex m_mutex;
    sqlite3 *m_db = nullptr;
};
