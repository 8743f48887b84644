#pragma once

#include <QHash>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QTimer>

#include "crelayconnection.h"
#include "crelayoptions.h"
#include "crelayregistry.h"

class CTokenChecker;

// The relay: takes the clients' framed messages, registers PCs and phones by
// account, and carries "send" and "exchange" requests between the PC and the
// phones of one account, and their answers back to whoever asked. A client
// reaches only its own account. Requests for a client of another instance go
// through the registry; an answer goes back the way its request came.
// Main thread only.
class CRelayServer : public QObject
{
    Q_OBJECT
public:
    // Statuses of the relay's own answers.
    enum Status { Ok = 200, BadToken = 401, Forbidden = 403, NotConnected = 404, Busy = 503 };

    CRelayServer(const CRelayOptions &options, CRelayRegistry *registry, QObject *parent);

    bool listen(QString *errorText);
    quint16 port() const { return m_server.serverPort(); }
    QString instanceId() const { return m_instanceId; }
    // Closes every client and forgets their registrations.
    void stop();

private:
    struct Origin
    {
        QString instance;
        quint64 connection = 0;
    };
    struct Pending
    {
        Origin origin;
        IMMessage request;
        qint64 sinceMs = 0;
    };
    using PendingKey = QPair<QString, quint64>; // the request's seqid, the client asked

    void onNewConnection();
    void onMessage(CRelayConnection *connection, const IMMessage &message);
    void onClosed(CRelayConnection *connection);
    void onEnvelope(const QByteArray &envelope);
    void handleRegister(CRelayConnection *connection, const IMMessage &request);
    void finishRegister(CRelayConnection *connection, const IMMessage &request, bool verified);
    void handleUnregister(CRelayConnection *connection, const IMMessage &request);
    void handleRequest(CRelayConnection *connection, const IMMessage &request);
    void forward(const QString &account, const CRelayRoute &route, const Origin &origin, const IMMessage &request);
    void deliverRequest(quint64 target, const Origin &origin, const IMMessage &request, const QByteArray &json);
    void routeAnswer(const Origin &origin, const IMMessage &answer);
    void answer(CRelayConnection *connection, const IMMessage &request, int status);
    void dropStalePending();
    void closeSilent();
    CRelayRoute routeOf(const CRelayConnection *connection) const;
    static bool chooseRoute(const QList<CRelayRoute> &routes, const IMMessage &request, const Origin &self,
                            CRelayRoute *route);

    CRelayOptions m_options;
    QString m_instanceId;
    CRelayRegistry *m_registry;
    CTokenChecker *m_tokens = nullptr;
    QTcpServer m_server;
    quint64 m_nextId = 1;
    QHash<quint64, CRelayConnection *> m_connections;
    QHash<QString, int> m_perAddress;
    QHash<PendingKey, Pending> m_pending;
    QTimer m_pendingSweep;
    QTimer m_silenceSweep;
};
