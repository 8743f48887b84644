#pragma once

#include <QHash>

#include "crelayregistry.h"

// The registrations of a relay that runs alone, in memory. There are no other
// instances, so nothing is ever delivered.
class CLocalRegistry : public CRelayRegistry
{
    Q_OBJECT
public:
    using CRelayRegistry::CRelayRegistry;

    void put(const QString &account, const CRelayRoute &route) override;
    void remove(const QString &account, const CRelayRoute &route) override;
    void lookup(const QString &account, const Lookup &done) override;
    void deliver(const QString &instance, const QByteArray &envelope, const Delivered &done) override;

private:
    QHash<QString, QList<CRelayRoute>> m_routes;
};
