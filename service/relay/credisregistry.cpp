/*
 * Keeps account registrations in Redis hashes through two links: m_commands for reads, writes and
 * publications, and m_subscriber for this instance's channel and the change channel. put() and
 * remove() update m_own and the hash, drop the local copy and announce the account, while a timer
 * and every reconnect rewrite all of m_own. lookup() serves from m_cache only while the
 * subscription is confirmed and the copy is in date; otherwise fetch() reads Redis. deliver()
 * gathers envelopes per instance into batches published at the end of the pass or once large.
 */
#include "credisregistry.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <hiredis/hiredis.h>
#include <utility>

#include "credislink.h"

namespace {

constexpr int kMaxEnvelope = 1024 * 1024;
// A batch this long leaves at once.
constexpr int kMaxBatch = 256 * 1024;
// How long a copy of an account's hash may serve without an announcement:
// only what an announcement could not cover (a clock jump, a hash Redis lost).
constexpr qint64 kCacheMs = 5000;
const QByteArray kChanges = "lumivue:relay:changes";

// Removes a field only while it still names the same instance and connection.
const char kRemoveScript[] = "local v = redis.call('HGET', KEYS[1], ARGV[1]) "
                             "if v then local r = cjson.decode(v) "
                             "if r.instance == ARGV[2] and r.connection == ARGV[3] then "
                             "return redis.call('HDEL', KEYS[1], ARGV[1]) end end return 0";

QByteArray accountKey(const QString &account)
{
    return "lumivue:relay:account:" + account.toUtf8();
}

QByteArray channel(const QString &instance)
{
    return "lumivue:relay:instance:" + instance.toUtf8();
}

QString fieldOf(const CRelayRoute &route)
{
    return QString::number(route.platform) + '/' + route.uid;
}

// The connection id is written as a decimal string: JSON numbers are doubles and would round
// quint64 values above 2^53.
QByteArray encode(const CRelayRoute &route, qint64 expiresMs)
{
    const QJsonObject o{{"instance", route.instance},  {"connection", QString::number(route.connection)},
                        {"platform", route.platform},  {"uid", route.uid},
                        {"verified", route.verified},  {"registered", double(route.registeredMs)},
                        {"expires", double(expiresMs)}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

bool decode(const QByteArray &value, qint64 nowMs, CRelayRoute *route, qint64 *expiresMs)
{
    // Unparsable JSON gives an empty object whose expiry reads 0, so it counts as expired.
    const QJsonObject o = QJsonDocument::fromJson(value).object();
    *expiresMs = qint64(o.value("expires").toDouble());
    // Redis keeps an entry past its own expiry until the whole key expires, so stale entries are
    // skipped here.
    if (*expiresMs < nowMs)
        return false;
    route->instance = o.value("instance").toString();
    route->connection = o.value("connection").toString().toULongLong();
    route->platform = o.value("platform").toInt();
    route->uid = o.value("uid").toString();
    route->verified = o.value("verified").toBool();
    route->registeredMs = qint64(o.value("registered").toDouble());
    return !route->instance.isEmpty() && route->connection != 0;
}

} // namespace

CRedisRegistry::CRedisRegistry(const QString &host, int port, const QString &instance, int registrationSeconds,
                               QObject *parent)
    : CRelayRegistry(parent)
    , m_commands(new CRedisLink(host, port, this))
    , m_subscriber(new CRedisLink(host, port, this))
    , m_instance(instance)
    , m_seconds(registrationSeconds)
{
    m_subscriber->subscribe({channel(instance), kChanges},
                            [this](const QByteArray &from, const QByteArray &payload) { onMessage(from, payload); });
    // Announcements may have been missed while the subscription was away.
    connect(m_subscriber, &CRedisLink::subscribed, this, [this] {
        m_cache.clear();
        ++m_changes;
    });
    // Registrations made while Redis was away, or that it lost, are written again.
    connect(m_commands, &CRedisLink::connected, this, &CRedisRegistry::renew);
    // A third of the lifetime: with 180 s each entry is rewritten every 60 s.
    m_renew.setInterval(registrationSeconds * 1000 / 3);
    connect(&m_renew, &QTimer::timeout, this, &CRedisRegistry::renew);
    m_renew.start();
}

void CRedisRegistry::put(const QString &account, const CRelayRoute &route)
{
    // Keyed by account and field, so a newer route of the same platform and uid replaces this
    // instance's older one.
    m_own.insert({account, fieldOf(route)}, route);
    // Dropping the copy before the write makes the next lookup read Redis, and raising m_changes
    // keeps a read already under way from being cached.
    forget(account);
    write(account, route);
    announce(account);
}

void CRedisRegistry::remove(const QString &account, const CRelayRoute &route)
{
    const auto own = m_own.constFind({account, fieldOf(route)});
    // Only the same connection's entry leaves m_own; a route that has since replaced it keeps
    // being renewed.
    if (own != m_own.constEnd() && own->connection == route.connection && own->instance == route.instance)
        m_own.erase(own);
    // The script repeats that check inside Redis, atomically, so removing an old connection cannot
    // delete a newer one's field.
    m_commands->command({"EVAL", kRemoveScript, "1", accountKey(account), fieldOf(route).toUtf8(),
                         route.instance.toUtf8(), QByteArray::number(route.connection)},
                        [](redisReply *) {});
    forget(account);
    announce(account);
}

void CRedisRegistry::lookup(const QString &account, const Lookup &done)
{
    // Without a confirmed subscription an announcement could be missed, so the look-up goes to
    // Redis.
    if (m_subscriber->isSubscribed()) {
        const auto cached = m_cache.constFind(account);
        if (cached != m_cache.constEnd() && cached->untilMs >= QDateTime::currentMSecsSinceEpoch())
            return done(cached->routes);
    }
    fetch(account, done);
}

void CRedisRegistry::fetch(const QString &account, const Lookup &done)
{
    // Compared in the reply: if an announcement or local change came in between, what was read may
    // be stale and is not cached.
    const quint64 changes = m_changes;
    m_commands->command({"HGETALL", accountKey(account)}, [this, account, changes, done](redisReply *reply) {
        Cached read;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // Five seconds, lowered to the earliest entry expiry: an entry expiring in 2 s makes the
        // copy last 2 s.
        read.untilMs = now + kCacheMs;
        if (reply && reply->type == REDIS_REPLY_ARRAY) {
            for (size_t i = 1; i < reply->elements; i += 2) {
                const redisReply *value = reply->element[i];
                CRelayRoute route;
                qint64 expires = 0;
                if (value->type == REDIS_REPLY_STRING
                    && decode(QByteArray(value->str, int(value->len)), now, &route, &expires)) {
                    read.routes.append(route);
                    read.untilMs = qMin(read.untilMs, expires);
                }
            }
        }
        // A null or failed reply answers with no routes and is never cached.
        if (reply && reply->type == REDIS_REPLY_ARRAY && changes == m_changes && m_subscriber->isSubscribed())
            m_cache.insert(account, read);
        done(read.routes);
    });
}

void CRedisRegistry::deliver(const QString &instance, const QByteArray &envelope, const Delivered &done)
{
    Outgoing &outgoing = m_outbox[instance];
    // Each envelope is its decimal length, ':' and its bytes, e.g. "5:hello".
    outgoing.batch += QByteArray::number(envelope.size()) + ':' + envelope;
    outgoing.done.append(done);
    if (outgoing.batch.size() >= kMaxBatch) {
        publish(instance, outgoing);
        m_outbox.remove(instance);
    } else if (!m_publishQueued) {
        m_publishQueued = true;
        QMetaObject::invokeMethod(this, &CRedisRegistry::publishAll, Qt::QueuedConnection);
    }
}

void CRedisRegistry::publishAll()
{
    m_publishQueued = false;
    // Taken whole and emptied first, so deliver() calls made meanwhile, including from done
    // callbacks answered at once when the link is down, start a new batch.
    const QHash<QString, Outgoing> outbox = std::exchange(m_outbox, {});
    for (auto it = outbox.constBegin(); it != outbox.constEnd(); ++it)
        publish(it.key(), it.value());
}

void CRedisRegistry::publish(const QString &instance, const Outgoing &outgoing)
{
    const QList<Delivered> done = outgoing.done;
    m_commands->command({"PUBLISH", channel(instance), outgoing.batch}, [done](redisReply *reply) {
        // PUBLISH answers the number of receivers; 0 means nobody listens on that instance's
        // channel, and every envelope of the batch is reported unreached.
        const bool reached = reply && reply->type == REDIS_REPLY_INTEGER && reply->integer > 0;
        for (const Delivered &d : done)
            d(reached);
    });
}

void CRedisRegistry::write(const QString &account, const CRelayRoute &route)
{
    const qint64 expires = QDateTime::currentMSecsSinceEpoch() + qint64(m_seconds) * 1000;
    const QByteArray key = accountKey(account);
    m_commands->command({"HSET", key, fieldOf(route).toUtf8(), encode(route, expires)}, [](redisReply *) {});
    // The key gets the same lifetime, so a hash nobody renews disappears once its newest entry has
    // expired.
    m_commands->command({"EXPIRE", key, QByteArray::number(m_seconds)}, [](redisReply *) {});
}

void CRedisRegistry::announce(const QString &account)
{
    // Every subscribed instance, this one included, drops its copy of the account on this
    // announcement.
    m_commands->command({"PUBLISH", kChanges, account.toUtf8()}, [](redisReply *) {});
}

void CRedisRegistry::forget(const QString &account)
{
    m_cache.remove(account);
    ++m_changes;
}

void CRedisRegistry::onMessage(const QByteArray &from, const QByteArray &payload)
{
    if (from == kChanges) {
        forget(QString::fromUtf8(payload));
        return;
    }
    // A batch that does not add up is dropped from where it goes wrong.
    for (int at = 0; at < payload.size();) {
        const int colon = payload.indexOf(':', at);
        bool ok = false;
        const int size = payload.mid(at, qMax(0, colon - at)).toInt(&ok);
        if (colon < 0 || colon - at > 8 || !ok || size < 0 || size > kMaxEnvelope || size > payload.size() - colon - 1)
            return;
        emit envelopeArrived(payload.mid(colon + 1, size));
        at = colon + 1 + size;
    }
}

// Also drops the copies that have run out, so the cache holds no more than
// the accounts asked for lately.
void CRedisRegistry::renew()
{
    QSet<QString> accounts;
    for (auto it = m_own.constBegin(); it != m_own.constEnd(); ++it) {
        write(it.key().first, it.value());
        // Collected in a set so an account with several own routes is announced once.
        accounts.insert(it.key().first);
    }
    // Others may hold a copy of a hash Redis had lost.
    for (const QString &account : qAsConst(accounts))
        announce(account);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (auto it = m_cache.begin(); it != m_cache.end();)
        it = it->untilMs < now ? m_cache.erase(it) : std::next(it);
}
