#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

// Where one registered client of an account is connected: which relay
// instance and which of its connections.
struct CRelayRoute
{
    QString instance;
    quint64 connection = 0;
    int platform = 0;
    QString uid;
    bool verified = false;
    qint64 registeredMs = 0;
};

// Who is connected where, for one instance alone or shared by several, and
// the hand-over of messages to the other instances. Answers arrive on the main
// thread, possibly later; the callbacks must check that what they refer to
// still exists.
class CRelayRegistry : public QObject
{
    Q_OBJECT
public:
    using Lookup = std::function<void(const QList<CRelayRoute> &routes)>;
    using Delivered = std::function<void(bool reached)>;

    using QObject::QObject;

    // Registers route for account; a route of the same platform and uid is replaced.
    virtual void put(const QString &account, const CRelayRoute &route) = 0;
    // Forgets route unless another connection has taken its place.
    virtual void remove(const QString &account, const CRelayRoute &route) = 0;
    virtual void lookup(const QString &account, const Lookup &done) = 0;
    // Hands an envelope to another instance; reached is false when it is gone.
    virtual void deliver(const QString &instance, const QByteArray &envelope, const Delivered &done) = 0;

signals:
    // An envelope another instance delivered to this one.
    void envelopeArrived(const QByteArray &envelope);
};
