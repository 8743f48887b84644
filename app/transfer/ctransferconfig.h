#pragma once

#include <QString>

// What the transfer controller is made with: the transfer's part of the
// program's service configuration.
struct CTransferConfig
{
    QString relayHost;
    int relayPort = 0;
    // The address a phone is told to connect to for a direct transfer.
    QString localAddress = QStringLiteral("0.0.0.0");
    // Where the listening port is opened; all addresses unless configured.
    QString listenAddress = QStringLiteral("0.0.0.0");
    int p2pPort = 9394;
    int retryLimit = 5;
    // Files arrive in downloadPath + account + "/".
    QString downloadPath;
    // The service's upload form; empty: nothing is uploaded.
    QString uploadUrl;
    QString terminalCode;
    int registerIntervalMs = 60000;
    int retryIntervalMs = 10000;
    // Wait before a failed upload or download is tried again.
    int transferRetryDelayMs = 2000;
};
