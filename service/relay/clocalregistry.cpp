/*
 * Keeps a relay's registrations in memory, as a hash from account to its list of routes. put
 * replaces a route with the same platform and uid, or appends a new one. remove drops only a route
 * matching all four fields, and erases the account once its list is empty. lookup answers at once,
 * and deliver always reports false.
 */
#include "clocalregistry.h"

void CLocalRegistry::put(const QString &account, const CRelayRoute &route)
{
    // operator[] creates an empty list for a new account.
    QList<CRelayRoute> &routes = m_routes[account];
    for (int i = 0; i < routes.size(); ++i) {
        if (routes[i].platform == route.platform && routes[i].uid == route.uid) {
            routes[i] = route;
            return;
        }
    }
    routes.append(route);
}

void CLocalRegistry::remove(const QString &account, const CRelayRoute &route)
{
    auto it = m_routes.find(account);
    if (it == m_routes.end())
        return;
    it->erase(std::remove_if(it->begin(), it->end(),
                             [&route](const CRelayRoute &r) {
                                 // Because connection and instance must also match, a removal for
                                 // an older connection leaves alone a route that put has since
                                 // replaced.
                                 return r.connection == route.connection && r.instance == route.instance
                                     && r.platform == route.platform && r.uid == route.uid;
                             }),
              it->end());
    if (it->isEmpty())
        m_routes.erase(it);
}

void CLocalRegistry::lookup(const QString &account, const Lookup &done)
{
    // An unknown account yields an empty list, and done runs before lookup returns.
    done(m_routes.value(account));
}

void CLocalRegistry::deliver(const QString &, const QByteArray &, const Delivered &done)
{
    done(false);
}
