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
// Main thread only.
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
    void write(const QString &account, const CRelayRoute &route);
    void renew();

    CRedisLink *m_commands;
    CRedisLink *m_subscriber;
    QString m_instance;
    int m_seconds;
    QHash<QPair<QString, QString>, CRelayRoute> m_own; // account and field: this instance's clients
    QTimer m_renew;
};
