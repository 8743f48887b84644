#pragma once

#include <QObject>
#include <QString>

#include "csendfileitem.h"

// One transfer as the controller keeps it. The direct connection itself
// lives in its own object (a receive connection of the server, or a file
// sender), found by the guid.
class CTaskItem : public QObject, public CTransferFields
{
    Q_OBJECT
public:
    // Transfer states.
    enum Status { NotOffered = -1, OfferedHere = 0, OfferSent = 1, AnsweredByPeer = 2, Done = 3 };
    enum SendType { ThroughService = 0, Direct = 1 };

    explicit CTaskItem(QObject *parent = nullptr)
        : QObject(parent)
    { }

    CSendFileItem copy() const;
    // The file the transfer carries, as its offer names it.
    void describe(const QString &peerName, const QString &name, const QString &desc, int size, const QString &address);

    bool peerConnected = false;
    qint64 received = 0;
    bool receiving = false;
    bool described = false;
    QString exchangeId;
    int retries = 0;
};
