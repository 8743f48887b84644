#include "credisregistry.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <hiredis/hiredis.h>

#include "credislink.h"

namespace {

constexpr int kMaxEnvelope = 1024 * 1024;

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

QByteArray encode(const CRelayRoute &route, qint64 expiresMs)
{
    const QJsonObject o{{"instance", route.instance},  {"connection", QString::number(route.connection)},
                        {"platform", route.platform},  {"uid", route.uid},
                        {"verified", route.verified},  {"registered", double(route.registeredMs)},
                        {"expires", double(expiresMs)}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

bool decode(const QByteArray &value, qint64 nowMs, CRelayRoute *route)
{
    const QJsonObject o = QJsonDocument::fromJson(value).object();
    if (qint64(o.value("expires").toDouble()) < nowMs)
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
    m_subscriber->subscribe(channel(instance), [this](const QByteArray &payload) {
        if (payload.size() <= kMaxEnvelope)
            emit envelopeArrived(payload);
    });
    // Registrations made while Redis was away, or that it lost, are written again.
    connect(m_commands, &CRedisLink::connected, this, &CRedisRegistry::renew);
    m_renew.setInterval(registrationSeconds * 1000 / 3);
    connect(&m_renew, &QTimer::timeout, this, &CRedisRegistry::renew);
    m_renew.start();
}

void CRedisRegistry::put(const QString &account, const CRelayRoute &route)
{
    m_own.insert({account, fieldOf(route)}, route);
    write(account, route);
}

void CRedisRegistry::remove(const QString &account, const CRelayRoute &route)
{
    const auto own = m_own.constFind({account, fieldOf(route)});
    if (own != m_own.constEnd() && own->connection == route.connection && own->instance == route.instance)
        m_own.erase(own);
    m_commands->command({"EVAL", kRemoveScript, "1", accountKey(account), fieldOf(route).toUtf8(),
                         route.instance.toUtf8(), QByteArray::number(route.connection)},
                        [](redisReply *) {});
}

void CRedisRegistry::lookup(const QString &account, const Lookup &done)
{
    m_commands->command({"HGETALL", accountKey(account)}, [done](redisReply *reply) {
        QList<CRelayRoute> routes;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (reply && reply->type == REDIS_REPLY_ARRAY) {
            for (size_t i = 1; i < reply->elements; i += 2) {
                const redisReply *value = reply->element[i];
                CRelayRoute route;
                if (value->type == REDIS_REPLY_STRING && decode(QByteArray(value->str, int(value->len)), now, &route))
                    routes.append(route);
            }
        }
        done(routes);
    });
}

void CRedisRegistry::deliver(const QString &instance, const QByteArray &envelope, const Delivered &done)
{
    m_commands->command({"PUBLISH", channel(instance), envelope}, [done](redisReply *reply) {
        done(reply && reply->type == REDIS_REPLY_INTEGER && reply->integer > 0);
    });
}

void CRedisRegistry::write(const QString &account, const CRelayRoute &route)
{
    const qint64 expires = QDateTime::currentMSecsSinceEpoch() + qint64(m_seconds) * 1000;
    const QByteArray key = accountKey(account);
    m_commands->command({"HSET", key, fieldOf(route).toUtf8(), encode(route, expires)}, [](redisReply *) {});
    m_commands->command({"EXPIRE", key, QByteArray::number(m_seconds)}, [](redisReply *) {});
}

void CRedisRegistry::renew()
{
    for (auto it = m_own.constBegin(); it != m_own.constEnd(); ++it)
        write(it.key().first, it.value());
}
