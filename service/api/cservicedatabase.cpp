/*
 * Keeps the service's persistent state in one SQLite file: accounts, sign-in codes, token hashes,
 * inbox messages and read marks, parameters, uploads, reports, feedback, upgrade offers and
 * recorded request shapes. open sets up the connection, WAL journaling and foreign keys, creates
 * missing tables, and seeds default parameters on a new database. Every public method except
 * open's helpers holds m_mutex for its whole body, so one thread at a time uses the single
 * connection. Statements go through CSqlStatement, with ?N placeholders bound by number. Row times
 * are either local text from nowText or epoch seconds passed in by the caller.
 */
#include "cservicedatabase.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMutexLocker>
#include <openssl/crypto.h>
#include <sqlite3.h>

#include "csqlstatement.h"

namespace {

// Each table is made with IF NOT EXISTS, so running the schema on an existing file only adds
// missing tables and alters none. A message whose user_id is NULL is meant for every user. Tokens
// are keyed by their hash bytes.
const char kSchema[] = R"(
CREATE TABLE IF NOT EXISTS users(id INTEGER PRIMARY KEY, account TEXT UNIQUE NOT NULL, nick TEXT NOT NULL DEFAULT '',
  avatar TEXT NOT NULL DEFAULT '', password_hash TEXT NOT NULL DEFAULT '', flag INTEGER NOT NULL DEFAULT 0,
  created TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS codes(account TEXT PRIMARY KEY, code TEXT NOT NULL, expires INTEGER NOT NULL,
  made INTEGER NOT NULL, attempts INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS tokens(hash BLOB PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id),
  expires INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS messages(id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER REFERENCES users(id),
  title TEXT NOT NULL, content TEXT NOT NULL, created TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS message_reads(user_id INTEGER NOT NULL, message_id INTEGER NOT NULL,
  PRIMARY KEY(user_id, message_id));
CREATE TABLE IF NOT EXISTS params(grp TEXT NOT NULL, systype TEXT NOT NULL, name TEXT NOT NULL,
  instruct TEXT NOT NULL, value TEXT NOT NULL, PRIMARY KEY(grp, systype, name, instruct));
CREATE TABLE IF NOT EXISTS uploads(id TEXT PRIMARY KEY, name TEXT NOT NULL, size INTEGER NOT NULL,
  md5 TEXT NOT NULL, user_id INTEGER, created TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS reports(id INTEGER PRIMARY KEY, receipt TEXT NOT NULL, app_name TEXT, app_version TEXT,
  channel TEXT, os_info TEXT, terminal TEXT, local_time TEXT, received TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS feedback(id INTEGER PRIMARY KEY, user_id INTEGER, version TEXT, ostype TEXT,
  option TEXT, description TEXT, opinion TEXT, contact TEXT, score INTEGER, files INTEGER, received TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS upgrades(id INTEGER PRIMARY KEY, os_type TEXT NOT NULL, version TEXT NOT NULL,
  notes TEXT NOT NULL, readme TEXT NOT NULL, file TEXT NOT NULL, created TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS requests(id INTEGER PRIMARY KEY, shape TEXT NOT NULL);
)";

// The functions the program offers only when the service switches them on,
// and how often it polls the inbox (seconds).
const char *const kDefaultFunctions[] = {"faceSegment",     "stylize",     "imageMatting", "segmentSky",
                                         "superResolution", "retouchskin", "liquifyface",  "facebeauty",
                                         "facetidyup",      "facemakeup",  "aigc"};

// Local wall-clock time as text to the second. Its fixed-width, most-significant-first format
// sorts in time order as plain text.
QString nowText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Column positions must match the SELECT lists in both findUser overloads: id, account, nick,
// avatar, password_hash, flag, created.
void readUser(const CSqlStatement &query, CServiceDatabase::User *user)
{
    user->id = query.integer(0);
    user->account = query.text(1);
    user->nickName = query.text(2);
    user->avatar = query.text(3);
    user->passwordHash = query.text(4);
    user->flag = int(query.integer(5));
    user->createTime = query.text(6);
}

} // namespace

CServiceDatabase::~CServiceDatabase()
{
    // sqlite3_close accepts a null handle, so destroying a database that was never opened does
    // nothing.
    sqlite3_close(m_db);
}

bool CServiceDatabase::open(const QString &path, QString *errorText)
{
    QMutexLocker lock(&m_mutex);
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        *errorText = QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }
    // The administration commands write while the server runs.
    sqlite3_busy_timeout(m_db, 5000);
    // WAL lets readers go on while a writer commits. SQLite leaves foreign keys off per connection
    // unless they are switched on, so they are enabled for this one.
    if (!execSql("PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON;") || !createSchema()) {
        *errorText = QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }
    return true;
}

bool CServiceDatabase::execSql(const char *sql)
{
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool CServiceDatabase::createSchema()
{
    // Whether params exists is read before the schema runs, because afterwards it always does.
    CSqlStatement count(m_db, "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='params'");
    const bool fresh = count.next() && count.integer(0) == 0;
    // Only a database that lacked params is seeded. Defaults an administrator later changed or
    // removed are therefore not put back on the next open.
    return execSql(kSchema) && (!fresh || seedParams());
}

bool CServiceDatabase::seedParams()
{
    for (const char *function : kDefaultFunctions) {
        // Each default function becomes one row in group aifunctions with systype '5' and value
        // '1', with the function's name stored as instruct.
        CSqlStatement insert(m_db, "INSERT INTO params VALUES('aifunctions', '5', 'aifunctions', ?1, '1')");
        if (!insert.bind(1, QString::fromLatin1(function)).exec())
            return false;
    }
    // The inbox poll interval row, with 600 seconds as its value.
    return CSqlStatement(m_db, "INSERT INTO params VALUES('messagetimer', '5', 'messagetimer', 'seconds', '600')")
        .exec();
}

bool CServiceDatabase::findUser(const QString &account, User *user)
{
    QMutexLocker lock(&m_mutex);
    CSqlStatement query(m_db,
                        "SELECT id, account, nick, avatar, password_hash, flag, created FROM users "
                        "WHERE account = ?1");
    query.bind(1, account);
    if (!query.next())
        return false;
    readUser(query, user);
    return true;
}

bool CServiceDatabase::findUser(qint64 id, User *user)
{
    QMutexLocker lock(&m_mutex);
    CSqlStatement query(m_db,
                        "SELECT id, account, nick, avatar, password_hash, flag, created FROM users "
                        "WHERE id = ?1");
    query.bind(1, id);
    if (!query.next())
        return false;
    readUser(query, user);
    return true;
}

qint64 CServiceDatabase::ensureUser(const QString &account)
{
    QMutexLocker lock(&m_mutex);
    // INSERT OR IGNORE makes a call for an existing account a no-op. The lookup below then gives
    // either the new or the existing id, and 0 when no row could be made.
    CSqlStatement insert(m_db, "INSERT OR IGNORE INTO users(account, created) VALUES(?1, ?2)");
    insert.bind(1, account).bind(2, nowText()).exec();
    CSqlStatement query(m_db, "SELECT id FROM users WHERE account = ?1");
    query.bind(1, account);
    return query.next() ? query.integer(0) : 0;
}

bool CServiceDatabase::setUser(const QString &account, const QString &passwordHash, const QString &nickName,
                               const QString &avatar)
{
    QMutexLocker lock(&m_mutex);
    // An upsert: a new account gets all five values. An existing one keeps its id and created
    // time, and has nick, password hash and avatar replaced.
    CSqlStatement upsert(m_db,
                         "INSERT INTO users(account, nick, password_hash, created, avatar) VALUES(?1, ?2, ?3, ?4, ?5) "
                         "ON CONFLICT(account) DO UPDATE SET nick = ?2, password_hash = ?3, avatar = ?5");
    return upsert.bind(1, account).bind(2, nickName).bind(3, passwordHash).bind(4, nowText()).bind(5, avatar).exec();
}

bool CServiceDatabase::storeCode(const QString &account, const QString &code, qint64 expires, qint64 now)
{
    QMutexLocker lock(&m_mutex);
    // OR REPLACE swaps out the whole row, so a new code replaces any earlier one and resets
    // attempts to 0 through the column default.
    CSqlStatement insert(m_db, "INSERT OR REPLACE INTO codes(account, code, expires, made) VALUES(?1, ?2, ?3, ?4)");
    return insert.bind(1, account).bind(2, code).bind(3, expires).bind(4, now).exec();
}

qint64 CServiceDatabase::lastCodeTime(const QString &account)
{
    QMutexLocker lock(&m_mutex);
    CSqlStatement query(m_db, "SELECT made FROM codes WHERE account = ?1");
    query.bind(1, account);
    // 0 when the account has no stored code, including after a code was accepted and deleted.
    return query.next() ? query.integer(0) : 0;
}

// A code is good for a few tries only, so four digits cannot be guessed.
CServiceDatabase::CodeCheck CServiceDatabase::checkCode(const QString &account, const QString &code, qint64 now)
{
    constexpr int kMaxAttempts = 5;
    QMutexLocker lock(&m_mutex);
    CSqlStatement query(m_db, "SELECT code, expires, attempts FROM codes WHERE account = ?1");
    query.bind(1, account);
    // Missing, expired and used-up codes all give Missing. Attempts counts wrong guesses, so after
    // five wrong ones it reaches 5, and the sixth try is refused even if it is right.
    if (!query.next() || query.integer(1) < now || query.integer(2) >= kMaxAttempts)
        return CodeCheck::Missing;
    const QByteArray stored = query.text(0).toUtf8();
    const QByteArray given = code.toUtf8();
    // Lengths are compared first, then CRYPTO_memcmp, whose running time does not depend on where
    // the bytes differ.
    const bool same = stored.size() == given.size()
        && CRYPTO_memcmp(stored.constData(), given.constData(), size_t(stored.size())) == 0;
    if (same) {
        // An accepted code is deleted, so it works once only.
        CSqlStatement(m_db, "DELETE FROM codes WHERE account = ?1").bind(1, account).exec();
        return CodeCheck::Accepted;
    }
    // Each wrong guess adds one attempt toward the limit checked above.
    CSqlStatement(m_db, "UPDATE codes SET attempts = attempts + 1 WHERE account = ?1").bind(1, account).exec();
    return CodeCheck::Wrong;
}

bool CServiceDatabase::addToken(const QByteArray &tokenHash, qint64 userId, qint64 expires)
{
    QMutexLocker lock(&m_mutex);
    // A plain INSERT: a hash that already exists fails on the primary key, and false is returned.
    CSqlStatement insert(m_db, "INSERT INTO tokens(hash, user_id, expires) VALUES(?1, ?2, ?3)");
    return insert.bind(1, tokenHash).bind(2, userId).bind(3, expires).exec();
}

CServiceDatabase::TokenState CServiceDatabase::findToken(const QByteArray &tokenHash, qint64 now, qint64 *userId)
{
    QMutexLocker lock(&m_mutex);
    CSqlStatement query(m_db, "SELECT user_id, expires FROM tokens WHERE hash = ?1");
    query.bind(1, tokenHash);
    if (!query.next())
        return TokenState::Unknown;
    *userId = query.integer(0);
    // Valid only while expires is strictly after now. An expired token still sets userId.
    return query.integer(1) > now ? TokenState::Valid : TokenState::Expired;
}

int CServiceDatabase::expireTokens(const QString &account, qint64 now)
{
    QMutexLocker lock(&m_mutex);
    CSqlStatement update(m_db,
                         "UPDATE tokens SET expires = ?1 WHERE user_id = (SELECT id FROM users WHERE account = ?2)");
    return update.bind(1, now).bind(2, account).exec() ? sqlite3_changes(m_db) : 0;
}

qint64 CServiceDatabase::postMessage(const QString &account, const QString &title, const QString &content)
{
    QMutexLocker lock(&m_mutex);
    // For an account that does not exist, the subquery yields NULL and the message becomes visible
    // to every user.
    CSqlStatement insert(m_db,
                         "INSERT INTO messages(user_id, title, content, created) "
                         "VALUES((SELECT id FROM users WHERE account = ?1), ?2, ?3, ?4)");
    insert.bind(1, account).bind(2, title).bind(3, content).bind(4, nowText());
    // An empty account rebinds ?1 to NULL, so user_id is NULL and the message goes to every user.
    if (account.isEmpty())
        insert.bindNull(1);
    // The new message's id, or 0 when the insert fails.
    return insert.exec() ? sqlite3_last_insert_rowid(m_db) : 0;
}

QJsonArray CServiceDatabase::messages(qint64 userId, qint64 afterId, int page, int limit)
{
    QMutexLocker lock(&m_mutex);
    // Selects messages for this user or for everyone with an id above afterId, newest first. The
    // EXISTS column is 1 when this user has marked the message read.
    CSqlStatement query(m_db,
                        "SELECT m.id, m.title, m.content, m.created, "
                        "EXISTS(SELECT 1 FROM message_reads r WHERE r.user_id = ?1 AND r.message_id = m.id) "
                        "FROM messages m WHERE (m.user_id IS NULL OR m.user_id = ?1) AND m.id > ?2 "
                        "ORDER BY m.id DESC LIMIT ?3 OFFSET ?4");
    // Pages count from 1, so page 3 with limit 20 skips 40 rows. Widening to qint64 before
    // multiplying keeps a large page from overflowing int.
    query.bind(1, userId).bind(2, afterId).bind(3, qint64(limit)).bind(4, qint64(page - 1) * limit);
    QJsonArray list;
    // id and messageid both carry the row id. status maps the read flag to 1 or 0.
    while (query.next()) {
        // The names the program's inbox shows: plain notices, no link or icon.
        list.append(QJsonObject{{"id", query.integer(0)},
                                {"messageid", query.integer(0)},
                                {"title", query.text(1)},
                                {"describtion", query.text(2)},
                                {"createtime", query.text(3)},
                                {"viewtime", QString()},
                                {"type", 0},
                                {"url", QString()},
                                {"icon", QString()},
                                {"status", query.integer(4) ? 1 : 0}});
    }
    return list;
}

int CServiceDatabase::markMessagesRead(qint64 userId, qint64 uptoId)
{
    QMutexLocker lock(&m_mutex);
    // Marks, in one statement, every message visible to the user with an id up to uptoId. OR
    // IGNORE skips ones already read, so the change count covers only newly read messages. -1
    // means the statement failed.
    CSqlStatement insert(m_db,
                         "INSERT OR IGNORE INTO message_reads(user_id, message_id) SELECT ?1, id FROM messages "
                         "WHERE (user_id IS NULL OR user_id = ?1) AND id <= ?2");
    return insert.bind(1, userId).bind(2, uptoId).exec() ? sqlite3_changes(m_db) : -1;
}

QJsonArray CServiceDatabase::params(const QString &group, const QString &systype)
{
    QMutexLocker lock(&m_mutex);
    // Rowid order returns parameters in insertion order, so the seeded function list keeps its
    // order. An upsert that only updates value keeps a row's rowid.
    CSqlStatement query(m_db,
                        "SELECT name, instruct, value FROM params WHERE grp = ?1 AND systype = ?2 "
                        "ORDER BY rowid");
    query.bind(1, group).bind(2, systype);
    QJsonArray list;
    while (query.next())
        list.append(QJsonObject{{"name", query.text(0)}, {"instruct", query.text(1)}, {"value", query.text(2)}});
    return list;
}

bool CServiceDatabase::setParam(const QString &group, const QString &systype, const QString &name,
                                const QString &instruct, const QString &value)
{
    QMutexLocker lock(&m_mutex);
    // The full key of group, systype, name and instruct picks the row. For an existing key only
    // value changes.
    CSqlStatement upsert(m_db,
                         "INSERT INTO params VALUES(?1, ?2, ?3, ?4, ?5) "
                         "ON CONFLICT(grp, systype, name, instruct) DO UPDATE SET value = ?5");
    return upsert.bind(1, group).bind(2, systype).bind(3, name).bind(4, instruct).bind(5, value).exec();
}

bool CServiceDatabase::addUpload(const QString &id, const QString &name, qint64 size, const QString &md5, qint64 userId)
{
    QMutexLocker lock(&m_mutex);
    CSqlStatement insert(m_db, "INSERT INTO uploads VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    insert.bind(1, id).bind(2, name).bind(3, size).bind(4, md5).bind(5, userId).bind(6, nowText());
    // userId 0 is stored as NULL for an anonymous upload. userUploads never lists such rows, since
    // user_id = 0 does not match NULL.
    if (userId == 0)
        insert.bindNull(5);
    return insert.exec();
}

bool CServiceDatabase::findUpload(const QString &id, QString *name)
{
    QMutexLocker lock(&m_mutex);
    CSqlStatement query(m_db, "SELECT name FROM uploads WHERE id = ?1");
    query.bind(1, id);
    if (!query.next())
        return false;
    *name = query.text(0);
    return true;
}

QJsonArray CServiceDatabase::userUploads(qint64 userId, int page, int limit, qint64 *total)
{
    QMutexLocker lock(&m_mutex);
    // total counts all of the user's uploads regardless of page, so the client can work out how
    // many pages there are.
    CSqlStatement count(m_db, "SELECT COUNT(*) FROM uploads WHERE user_id = ?1");
    count.bind(1, userId);
    *total = count.next() ? count.integer(0) : 0;
    CSqlStatement query(m_db,
                        "SELECT id, name, size, created FROM uploads WHERE user_id = ?1 "
                        "ORDER BY rowid DESC LIMIT ?2 OFFSET ?3");
    // Same paging as messages: the offset is (page - 1) times limit, computed in 64 bits.
    query.bind(1, userId).bind(2, qint64(limit)).bind(3, qint64(page - 1) * limit);
    QJsonArray list;
    while (query.next())
        list.append(QJsonObject{
            {"id", query.text(0)}, {"name", query.text(1)}, {"size", query.integer(2)}, {"time", query.text(3)}});
    return list;
}

bool CServiceDatabase::deleteUpload(const QString &id, qint64 userId)
{
    QMutexLocker lock(&m_mutex);
    // Only the owner can delete. This SELECT turns a missing or foreign id into false, where a
    // DELETE alone would succeed with no row changed.
    CSqlStatement owned(m_db, "SELECT 1 FROM uploads WHERE id = ?1 AND user_id = ?2");
    owned.bind(1, id).bind(2, userId);
    if (!owned.next())
        return false;
    CSqlStatement remove(m_db, "DELETE FROM uploads WHERE id = ?1 AND user_id = ?2");
    return remove.bind(1, id).bind(2, userId).exec();
}

bool CServiceDatabase::addReport(const QString &receipt, const QStringList &fields)
{
    QMutexLocker lock(&m_mutex);
    CSqlStatement insert(m_db,
                         "INSERT INTO reports(receipt, app_name, app_version, channel, os_info, terminal, "
                         "local_time, received) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    insert.bind(1, receipt);
    // fields fill app_name through local_time in order. A list shorter than six leaves the rest as
    // default-constructed strings through value().
    for (int i = 0; i < 6; ++i)
        insert.bind(i + 2, fields.value(i));
    return insert.bind(8, nowText()).exec();
}

qint64 CServiceDatabase::addFeedback(qint64 userId, const QStringList &fields, int score, int files)
{
    QMutexLocker lock(&m_mutex);
    CSqlStatement insert(m_db,
                         "INSERT INTO feedback(user_id, version, ostype, option, description, opinion, contact, "
                         "score, files, received) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    insert.bind(1, userId);
    // Feedback without a signed-in user is stored with a NULL user_id.
    if (userId == 0)
        insert.bindNull(1);
    for (int i = 0; i < 6; ++i)
        insert.bind(i + 2, fields.value(i));
    insert.bind(8, qint64(score)).bind(9, qint64(files)).bind(10, nowText());
    // The new feedback id, or 0 when the insert fails.
    return insert.exec() ? sqlite3_last_insert_rowid(m_db) : 0;
}

bool CServiceDatabase::publishUpgrade(const QString &osType, const Upgrade &upgrade)
{
    QMutexLocker lock(&m_mutex);
    CSqlStatement insert(m_db,
                         "INSERT INTO upgrades(os_type, version, notes, readme, file, created) "
                         "VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    // Each call adds a row and never replaces one, so earlier offers for the same os type stay in
    // the table.
    return insert.bind(1, osType)
        .bind(2, upgrade.version)
        .bind(3, upgrade.notes)
        .bind(4, upgrade.readme)
        .bind(5, upgrade.file)
        .bind(6, nowText())
        .exec();
}

QList<CServiceDatabase::Upgrade> CServiceDatabase::upgrades(const QString &osType)
{
    QMutexLocker lock(&m_mutex);
    // Oldest first by id, so the last entry is the most recently published offer.
    CSqlStatement query(m_db,
                        "SELECT version, notes, readme, file, created FROM upgrades WHERE os_type = ?1 "
                        "ORDER BY id");
    query.bind(1, osType);
    QList<Upgrade> list;
    while (query.next())
        list.append({query.text(0), query.text(1), query.text(2), query.text(3), query.text(4)});
    return list;
}

bool CServiceDatabase::recordRequest(const QString &shape)
{
    QMutexLocker lock(&m_mutex);
    // Each recorded shape is a new row; duplicates are kept.
    return CSqlStatement(m_db, "INSERT INTO requests(shape) VALUES(?1)").bind(1, shape).exec();
}

QStringList CServiceDatabase::recordedRequests()
{
    QMutexLocker lock(&m_mutex);
    // Shapes come back in the order they were recorded.
    CSqlStatement query(m_db, "SELECT shape FROM requests ORDER BY id");
    QStringList shapes;
    while (query.next())
        shapes << query.text(0);
    return shapes;
}
