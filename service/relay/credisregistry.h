#pragma once

#include <QHash>
#include <QPair>
#include <QTimer>

#include "crelayregistry.h"

class CRedisLink;

// The registrations of several relay instances, shared in Redis: one hash per
// account ("lumivue:relay:account:NAME", a field per platform and
// installation) whose entries carry their own expiry, renewed while the
// client stays connected. Each instance listens on its own channel
// ("lumivue:relay:instance:ID") for the messages the others hand it.
// Look-ups are answered from a copy of the accounts' hashes while the copy is
// known to be current: every change of a hash is announced by its name on
// "lumivue:relay:changes", which drops the copy; a copy lives no longer than
// its first entry's expiry, nor a few seconds, nor while the subscription is
// not confirmed (announcements could be missed). The messages for one instance
// during a pass of the event loop leave in one publication, each as its
// length, ':' and its bytes. Main thread only.
class CRedisRegistry : public CRelayRegistry
{
    Q_OBJECT
public:
    CRedisRegistry(const QString &host, int port, const QString &instance, int registrationSeconds, QObject *parent);

    void put(const QString &account, const CRelayRoute &route) override;
    void remove(const QString &account, const CRelayRoute &route) override;
    void lookup(const QString &account, const Lookup &done) override;
    void deliver(const QString &instance, const QByteArray &envelope, const Delivered &done) override;

private:
    struct Cached
    {
        QList<CRelayRoute> routes;
        qint64 untilMs = 0;
    };
    struct Outgoing
    {
        QByteArray batch;
        QList<Delivered> done;
    };

    void write(const QString &account, const CRelayRoute &route);
    void announce(const QString &account);
    void forget(const QString &account);
    void renew();
    void onMessage(const QByteArray &channel, const QByteArray &payload);
    void fetch(const QString &account, const Lookup &done);
    void publish(const QString &instance, const Outgoing &outgoing);
    void publishAll();

    CRedisLink *m_commands;
    CRedisLink *m_subscriber;
    QString m_instance;
    int m_seconds;
    QHash<QPair<QString, QString>, CRelayRoute> m_own; // account and field: this instance's clients
    QTimer m_renew;
    QHash<QString, Cached> m_cache;
    // Counts announcements: a hash read before one arrived is not kept.
    quint64 m_changes = 0;
    QHash<QString, Outgoing> m_outbox; // by instance
    bool m_publishQueued = false;
};
