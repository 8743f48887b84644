#pragma once

#include <QString>
#include <QStringList>

// What the command line asks of the service: serve, or change its database
// (the administration commands that tests and deployments use to set state).
struct CServiceOptions
{
    enum class Mode { Serve, AddUser, PostMessage, SetParam, PublishUpgrade, ExpireTokens, DumpRequests };

    Mode mode = Mode::Serve;
    QString host = QStringLiteral("127.0.0.1");
    int port = 8080; // 0: any free port, printed on standard output
    QString databasePath = QStringLiteral("lumivue-service.db");
    QString dataDir = QStringLiteral("service-data");
    QString publicUrl; // the address clients are given in replies; built from host and port when empty
    QString certFile;
    QString keyFile;
    QString signingKeyFile; // Ed25519 private key (PEM) for packages
    qint64 maxBodyBytes = 64 * 1024 * 1024;
    qint64 tokenLifetimeSeconds = 7 * 24 * 3600;
    bool recordRequests = false;
    // Administration arguments, in the order the command names them.
    QStringList adminArguments;
    QString nickName;
    QString avatarUrl;
    QString account; // the receiver of a posted message; empty for everyone
    QString osType = QStringLiteral("win64");
    QString releaseNotes;
    QString readme;
    QString systype = QStringLiteral("5");

    bool useTls() const { return !certFile.isEmpty(); }
};

// Reads the command line; on a mistake writes the reason (or the help) to
// errorText and returns false.
bool parseServiceOptions(const QStringList &arguments, CServiceOptions *options, QString *errorText);
