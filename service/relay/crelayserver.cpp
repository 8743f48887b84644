/*
 * Runs the relay's TCP side: it accepts clients within a total cap and a per-address cap, wraps
 * each socket in a CRelayConnection, and dispatches that client's messages to the register,
 * unregister or request handlers. Registrations become routes in the shared registry, made of
 * instance, connection id, platform, uid and verified flag. A request is looked up there, then
 * either delivered to a local connection or wrapped in an envelope for another instance. Each
 * delivered request is recorded in m_pending under its seqid and target connection, so the
 * target's response can be matched and routed back to its origin. Two timers sweep stale pending
 * entries and close silent clients.
 */
#include "crelayserver.h"

#include <QDateTime>
#include <QTcpSocket>

#include "ctokenchecker.h"
#include "ctransferframe.h"

namespace {
// Each waits with its request, some hundred bytes.
constexpr int kMaxPending = 20000;
// A pending entry older than this is dropped by dropStalePending without any answer to its origin.
// The sweep runs every 10 s, so an entry can last up to about 130 s.
constexpr qint64 kPendingMs = 120000;

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

bool isPC(int platform)
{
    return platform == IMMessage::kPlatformPC;
}
} // namespace

CRelayServer::CRelayServer(const CRelayOptions &options, CRelayRegistry *registry, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_instanceId(options.instanceId)
    , m_registry(registry)
{
    // Without a check URL, m_tokens stays null and handleRegister treats every registration as
    // tokenless.
    if (!options.tokenCheckUrl.isEmpty())
        m_tokens = new CTokenChecker(QUrl(options.tokenCheckUrl), this);
    m_server.setMaxPendingConnections(128);
    connect(&m_server, &QTcpServer::newConnection, this, &CRelayServer::onNewConnection);
    connect(registry, &CRelayRegistry::envelopeArrived, this, &CRelayServer::onEnvelope);
    m_pendingSweep.setInterval(10000);
    connect(&m_pendingSweep, &QTimer::timeout, this, &CRelayServer::dropStalePending);
    m_pendingSweep.start();
    // A client is closed between its idle time and a quarter more.
    m_silenceSweep.setInterval(qMax(250, options.idleSeconds * 250));
    // With idleSeconds 60 the sweep runs every 15000 ms, so a silent client goes after 60 to 75 s.
    // qMax keeps the interval at 250 ms or more when idleSeconds is 0.
    connect(&m_silenceSweep, &QTimer::timeout, this, &CRelayServer::closeSilent);
    m_silenceSweep.start();
}

bool CRelayServer::listen(QString *errorText)
{
    // errorText must not be null; it is written only when listening fails.
    if (m_server.listen(QHostAddress(m_options.host), quint16(m_options.port)))
        return true;
    *errorText = m_server.errorString();
    return false;
}

void CRelayServer::stop()
{
    m_server.close();
    // The list is copied because closing may lead to onClosed, which removes entries from
    // m_connections while this loop walks them.
    const QList<CRelayConnection *> connections = m_connections.values();
    for (CRelayConnection *connection : connections)
        connection->close();
}

void CRelayServer::onNewConnection()
{
    // One newConnection signal may stand for several sockets, so the queue is drained completely.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        const QString address = socket->peerAddress().toString();
        // m_perAddress.value gives 0 for an unseen address. With maxPerAddress 4 and four clients
        // open from one address, the fifth is aborted and never counted.
        if (m_connections.size() >= m_options.maxConnections
            || m_perAddress.value(address) >= m_options.maxPerAddress) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        CRelayConnection::Limits limits;
        limits.maxPayload = m_options.maxPayload;
        limits.maxQueuedBytes = m_options.maxQueuedBytes;
        // Ids start at 1 and only grow, so no id is reused within the process and connection 0
        // never names a client; onEnvelope relies on that.
        auto *connection = new CRelayConnection(m_nextId++, socket, limits, this);
        m_connections.insert(connection->id(), connection);
        ++m_perAddress[address];
        connect(connection, &CRelayConnection::messageReceived, this, &CRelayServer::onMessage);
        connect(connection, &CRelayConnection::closed, this, &CRelayServer::onClosed);
    }
}

void CRelayServer::onClosed(CRelayConnection *connection)
{
    // remove returns 0 if the id is already gone, so a repeated closed signal for the same
    // connection does nothing.
    if (!m_connections.remove(connection->id()))
        return;
    // The address entry is dropped at zero so the hash holds only addresses with open clients.
    if (--m_perAddress[connection->peerAddress()] <= 0)
        m_perAddress.remove(connection->peerAddress());
    if (connection->isRegistered())
        m_registry->remove(connection->account(), routeOf(connection));
    // Whoever waits for this client's answer hears now that none will come.
    QList<Pending> unanswered;
    // Pending entries are keyed by target connection, so this collects every request still waiting
    // on the closing client; each asker gets 404 from this instance.
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it.key().second == connection->id()) {
            unanswered.append(*it);
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    for (const Pending &p : unanswered)
        routeAnswer(p.origin, IMMessage::responseTo(p.request, NotConnected, m_instanceId));
    // deleteLater, because the connection is the sender of the signal being handled.
    connection->deleteLater();
}

void CRelayServer::onMessage(CRelayConnection *connection, const IMMessage &message)
{
    // A response counts only if the same connection received a request with that seqid. The entry
    // is erased before routing, so a duplicate, late or swept response is ignored. Methods other
    // than the four handled ones get no answer.
    if (message.isResponse) {
        const auto pending = m_pending.find({message.seqid, connection->id()});
        if (pending == m_pending.end())
            return;
        const Origin origin = pending->origin;
        m_pending.erase(pending);
        routeAnswer(origin, message);
    } else if (message.method == QLatin1String("register")) {
        handleRegister(connection, message);
    } else if (message.method == QLatin1String("unregister")) {
        handleUnregister(connection, message);
    } else if (message.method == QLatin1String("send") || message.method == QLatin1String("exchange")) {
        handleRequest(connection, message);
    }
}

void CRelayServer::handleRegister(CRelayConnection *connection, const IMMessage &request)
{
    // A client may register only itself: userfrom must equal userto.
    if (request.userfrom != request.userto)
        return answer(connection, request, Forbidden);
    // With no token or no checker, requireToken gives 401; otherwise the client registers
    // unverified. With a token, it must be checked first.
    if (request.token.isEmpty() || !m_tokens) {
        if (m_options.requireToken)
            return answer(connection, request, BadToken);
        return finishRegister(connection, request, false);
    }
    // Reading is paused so the client's next messages wait until registration is settled.
    connection->pause();
    const quint64 id = connection->id();
    m_tokens->check(request.token, [this, id, request](CTokenChecker::Result result, const QString &account) {
        // The connection is looked up again by id because it may have closed and been deleted
        // while the check ran.
        CRelayConnection *connection = m_connections.value(id);
        if (!connection)
            return;
        // The token must belong to the very account being claimed. Unavailable becomes 503 so the
        // client can retry, and anything else becomes 401.
        if (result == CTokenChecker::Result::Account && account == request.userfrom)
            return finishRegister(connection, request, true);
        answer(connection, request, result == CTokenChecker::Result::Unavailable ? Busy : BadToken);
        connection->resume();
    });
}

void CRelayServer::finishRegister(CRelayConnection *connection, const IMMessage &request, bool verified)
{
    connection->pause();
    const quint64 id = connection->id();
    m_registry->lookup(request.userfrom, [this, id, request, verified](const QList<CRelayRoute> &routes) {
        CRelayConnection *connection = m_connections.value(id);
        if (!connection)
            return;
        connection->resume();
        // Without a token nobody takes the place of a signed-in PC.
        for (const CRelayRoute &r : routes) {
            // Example: a PC of the account registered with a token, on any instance. A tokenless
            // PC for that account now gets 403. The same connection re-registering does not block
            // itself, and phones are never blocked here.
            const bool self = r.instance == m_instanceId && r.connection == id;
            if (!verified && isPC(request.platformfrom) && r.verified && isPC(r.platform) && !self)
                return answer(connection, request, Forbidden);
        }
        // The old route is removed before the new one is put, because platform, uid and verified
        // may have changed.
        if (connection->isRegistered())
            m_registry->remove(connection->account(), routeOf(connection));
        // Without uidfrom the uid is the connection id as text, e.g. connection 17 gives "17".
        const QString uid = request.uidfrom.isEmpty() ? QString::number(id) : request.uidfrom;
        connection->setRegistration(request.userfrom, request.platformfrom, uid, verified);
        m_registry->put(request.userfrom, routeOf(connection));
        answer(connection, request, Ok);
    });
}

void CRelayServer::handleUnregister(CRelayConnection *connection, const IMMessage &request)
{
    // An unregistered client still gets 200; only a registered client naming another account gets
    // 403.
    if (connection->isRegistered()) {
        if (connection->account() != request.userfrom)
            return answer(connection, request, Forbidden);
        m_registry->remove(connection->account(), routeOf(connection));
        connection->setRegistration(QString(), 0, QString(), false);
    }
    answer(connection, request, Ok);
}

void CRelayServer::handleRequest(CRelayConnection *connection, const IMMessage &request)
{
    // A client reaches only its own account, so userfrom and userto must both equal the registered
    // account.
    if (!connection->isRegistered() || request.userfrom != connection->account()
        || request.userto != connection->account())
        return answer(connection, request, Forbidden);
    // The cap counts this instance's pending entries only.
    if (m_pending.size() >= kMaxPending)
        return answer(connection, request, Busy);
    const Origin origin{m_instanceId, connection->id()};
    const QString account = connection->account();
    m_registry->lookup(account, [this, origin, account, request](const QList<CRelayRoute> &routes) {
        CRelayRoute route;
        // chooseRoute skips the asking connection itself. If nothing fits, the asker gets 404 at
        // once.
        if (chooseRoute(routes, request, origin, &route))
            forward(account, route, origin, request);
        else
            routeAnswer(origin, IMMessage::responseTo(request, NotConnected, m_instanceId));
    });
}

void CRelayServer::forward(const QString &account, const CRelayRoute &route, const Origin &origin,
                           const IMMessage &request)
{
    // A local target gets the message object directly; an empty json makes deliverRequest
    // serialize it.
    if (route.instance == m_instanceId)
        return deliverRequest(route.connection, origin, request, QByteArray());
    // Written once here and framed as it is by the instance of the client.
    const QByteArray envelope = "request " + QByteArray::number(route.connection) + ' '
        + QByteArray::number(origin.connection) + ' ' + origin.instance.toUtf8() + '\n'
        + request.toJson(QDateTime::currentSecsSinceEpoch());
    // Example: target 12, origin connection 5 on instance X gives the first line "request 12 5 X",
    // which onEnvelope on the target instance reads back. If reached is false the envelope could
    // not be handed over, so the route is removed and the asker gets 404.
    m_registry->deliver(route.instance, envelope, [this, account, route, origin, request](bool reached) {
        if (reached)
            return;
        // That instance is gone: so is its client.
        m_registry->remove(account, route);
        routeAnswer(origin, IMMessage::responseTo(request, NotConnected, m_instanceId));
    });
}

// json, when not empty, is request as toJson wrote it.
void CRelayServer::deliverRequest(quint64 target, const Origin &origin, const IMMessage &request,
                                  const QByteArray &json)
{
    CRelayConnection *connection = m_connections.value(target);
    // The target must still be registered to the account the request names; otherwise the asker
    // gets 404.
    if (!connection || !connection->isRegistered() || connection->account() != request.userto)
        return routeAnswer(origin, IMMessage::responseTo(request, NotConnected, m_instanceId));
    // The entry is stored before sending so an immediate response finds it. A second request with
    // the same seqid to the same target replaces the first entry.
    m_pending.insert({request.seqid, target}, Pending{origin, request, nowMs()});
    // A json handed over by another instance is sent unchanged instead of being serialized again.
    if (json.isEmpty())
        connection->send(request);
    else
        connection->sendJson(json);
}

void CRelayServer::routeAnswer(const Origin &origin, const IMMessage &answer)
{
    // A local origin gets the answer only if its connection is still open. A remote origin gets an
    // "answer N" envelope, and a failed delivery is ignored.
    if (origin.instance == m_instanceId) {
        if (CRelayConnection *connection = m_connections.value(origin.connection))
            connection->send(answer);
        return;
    }
    const QByteArray envelope =
        "answer " + QByteArray::number(origin.connection) + '\n' + answer.toJson(QDateTime::currentSecsSinceEpoch());
    m_registry->deliver(origin.instance, envelope, [](bool) {});
}

// What another instance hands over: a line "request TO FROMCONNECTION
// FROMINSTANCE" or "answer TO", then the message's JSON as the client gets it.
// It is framed as it stands, so it must be a message (and hold no markers).
void CRelayServer::onEnvelope(const QByteArray &envelope)
{
    // With no newline, lineEnd is -1, left(0) is empty and the check below rejects the envelope.
    // Example: "answer 7\n{...}" splits into ["answer","7"] with to = 7.
    const int lineEnd = envelope.indexOf('\n');
    const QList<QByteArray> words = envelope.left(qMax(0, lineEnd)).split(' ');
    const QByteArray json = envelope.mid(lineEnd + 1);
    bool ok = false;
    const quint64 to = words.value(1).toULongLong(&ok);
    IMMessage message{IMMessage::Blank()};
    if (lineEnd < 0 || !ok || json.contains(CTransferFrame::kBegin) || json.contains(CTransferFrame::kEnd)
        || !IMMessage::parse(json, &message))
        return;
    if (words.first() == "request" && words.size() >= 4 && !message.isResponse) {
        // The instance id is rejoined from every word after the third, so a space inside it
        // survives. Origin connection 0 is rejected because no client has that id.
        const Origin origin{QString::fromUtf8(words.mid(3).join(' ')), words.at(2).toULongLong()};
        if (origin.connection != 0)
            deliverRequest(to, origin, message, json);
    } else if (words.first() == "answer" && words.size() == 2 && message.isResponse) {
        // Answers need no pending lookup here: the instance that delivered the request already
        // matched it before sending this envelope.
        if (CRelayConnection *connection = m_connections.value(to))
            connection->sendJson(json);
    }
}

void CRelayServer::answer(CRelayConnection *connection, const IMMessage &request, int status)
{
    connection->send(IMMessage::responseTo(request, status, m_instanceId));
}

void CRelayServer::dropStalePending()
{
    // Stale entries are dropped silently; their askers get no answer from the relay.
    const qint64 oldest = nowMs() - kPendingMs;
    for (auto it = m_pending.begin(); it != m_pending.end();)
        it = it->sinceMs < oldest ? m_pending.erase(it) : std::next(it);
}

void CRelayServer::closeSilent()
{
    // Example: idleSeconds 60 gives 60000 ms. Silent clients are collected first because closing
    // may change m_connections.
    const qint64 limitMs = qint64(m_options.idleSeconds) * 1000;
    QList<CRelayConnection *> silent;
    for (CRelayConnection *connection : qAsConst(m_connections))
        if (connection->silentMs() > limitMs)
            silent.append(connection);
    for (CRelayConnection *connection : qAsConst(silent))
        connection->close();
}

CRelayRoute CRelayServer::routeOf(const CRelayConnection *connection) const
{
    CRelayRoute route;
    route.instance = m_instanceId;
    route.connection = connection->id();
    route.platform = connection->platform();
    route.uid = connection->uid();
    route.verified = connection->isVerified();
    // The stamp is the time of this call; chooseRoute prefers the larger value among equally
    // verified routes.
    route.registeredMs = nowMs();
    return route;
}

// The client a request is for: the account's PC when a phone asks, its phones
// when the PC asks (or the platform and installation the request names); a
// signed-in one before others, the newest registration first.
bool CRelayServer::chooseRoute(const QList<CRelayRoute> &routes, const IMMessage &request, const Origin &self,
                               CRelayRoute *route)
{
    // Example: a phone asks with platformto 0, and the routes are an unverified PC stamped 1000
    // and a verified PC stamped 500. The verified one wins, since bool true compares greater than
    // false. A non-zero platformto keeps that platform only, and uidto narrows the choice to one
    // installation.
    bool found = false;
    for (const CRelayRoute &r : routes) {
        if (r.instance == self.instance && r.connection == self.connection)
            continue;
        const bool platformFits =
            request.platformto != 0 ? r.platform == request.platformto : isPC(request.platformfrom) != isPC(r.platform);
        if (!platformFits || (!request.uidto.isEmpty() && r.uid != request.uidto))
            continue;
        if (!found || r.verified > route->verified
            || (r.verified == route->verified && r.registeredMs > route->registeredMs)) {
            *route = r;
            found = true;
        }
    }
    return found;
}
