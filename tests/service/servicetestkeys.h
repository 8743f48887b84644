#pragma once

#include <QByteArray>
#include <QString>

// Keys made when a test runs: the service's Ed25519 signing key (private
// half as PEM for the service, public half to check with), and a certificate
// authority with a server certificate for 127.0.0.1 (made with the openssl
// command).
class ServiceTestKeys
{
public:
    static bool makeSigningKey(const QString &privatePem, const QString &publicPem);
    // Whether signature is the Ed25519 signature of data under the PEM public key.
    static bool verify(const QString &publicPem, const QByteArray &data, const QByteArray &signature);
    // caCert, serverCert and serverKey in folder; false with the reason logged.
    static bool makeTlsFiles(const QString &folder);
};
