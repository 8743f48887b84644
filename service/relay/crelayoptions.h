#pragma once

#include <QString>

// How one relay instance runs, from its command line.
struct CRelayOptions
{
    QString host = QStringLiteral("127.0.0.1");
    int port = 0; // 0: any free port, printed on standard output
    QString instanceId; // a new id when empty
    QString redisHost; // empty: this instance alone, registrations in memory
    int redisPort = 6379;
    QString tokenCheckUrl; // the service's user-information address; empty: tokens are not checked
    bool requireToken = false;
    int idleSeconds = 180; // a registered PC speaks every 60 s
    int maxConnections = 10000;
    int maxPerAddress = 64;
    int maxPayload = 64 * 1024;
    qint64 maxQueuedBytes = 1024 * 1024; // a reader slower than this is dropped
    int registrationSeconds = 180;

    // False with the reason (or the help) in errorText on a mistake.
    static bool parse(const QStringList &arguments, CRelayOptions *options, QString *errorText);
};
