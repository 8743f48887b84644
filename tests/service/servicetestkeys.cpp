/*
 * Makes key material for the service tests with OpenSSL. It creates an Ed25519 signing key pair
 * written as PEM files and checks a signature against a PEM public key. It also runs the openssl
 * command to create a throwaway CA and a server certificate for 127.0.0.1. Each public function
 * stops at its first failed step and returns false, and frees the OpenSSL objects it allocated.
 */
#include "servicetestkeys.h"

#include <QFile>
#include <QProcess>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

bool writeKey(const QString &path, EVP_PKEY *key, bool privateHalf)
{
    // The PEM text is built in memory first, so the file is only opened once encoding has worked.
    BIO *bio = BIO_new(BIO_s_mem());
    const bool written = bio
        && (privateHalf ? PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr)
                        : PEM_write_bio_PUBKEY(bio, key))
            == 1;
    char *data = nullptr;
    // data points into the BIO's own buffer, which stays valid only until the BIO_free call, so
    // the file write must come first.
    const long size = written ? BIO_get_mem_data(bio, &data) : 0;
    QFile file(path);
    const bool saved = written && file.open(QIODevice::WriteOnly) && file.write(data, size) == size;
    BIO_free(bio);
    return saved;
}

bool openssl(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("openssl"), arguments);
    // A process that fails to start, runs past 60 seconds or exits non-zero counts as failure, and
    // its stderr is logged.
    const bool ok = process.waitForFinished(60000) && process.exitCode() == 0;
    if (!ok)
        qWarning("openssl %s: %s", qPrintable(arguments.join(' ')), process.readAllStandardError().constData());
    return ok;
}

} // namespace

bool ServiceTestKeys::makeSigningKey(const QString &privatePem, const QString &publicPem)
{
    EVP_PKEY *key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    // The public half is written only if the private one succeeded; if that write fails, the
    // private file stays on disk.
    const bool ok = key && writeKey(privatePem, key, true) && writeKey(publicPem, key, false);
    EVP_PKEY_free(key);
    return ok;
}

bool ServiceTestKeys::verify(const QString &publicPem, const QByteArray &data, const QByteArray &signature)
{
    QFile file(publicPem);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray pem = file.readAll();
    BIO *bio = BIO_new_mem_buf(pem.constData(), pem.size());
    EVP_PKEY *key = bio ? PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr) : nullptr;
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    // Ed25519 takes no separate digest, hence the null digest type and the one-shot
    // EVP_DigestVerify over the whole data.
    const bool good = key && context && EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, key) == 1
        && EVP_DigestVerify(context, reinterpret_cast<const uchar *>(signature.constData()), size_t(signature.size()),
                            reinterpret_cast<const uchar *>(data.constData()), size_t(data.size()))
            == 1;
    // Each free call accepts null, so cleanup is the same whichever step failed.
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    BIO_free(bio);
    return good;
}

bool ServiceTestKeys::makeTlsFiles(const QString &folder)
{
    const QString ca = folder + "/ca";
    const QString server = folder + "/server";
    QFile extensions(folder + "/server.ext");
    if (!extensions.open(QIODevice::WriteOnly)
        || extensions.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n") < 0)
        return false;
    extensions.close();
    // The order is required: first a self-signed P-256 CA, then the server key and request, then
    // the CA signs the request with those extensions. All keys are unencrypted and certificates
    // last two days, and && stops at the first failed step.
    return openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-days", "2",
                    "-subj", "/CN=lumivue test CA", "-keyout", ca + ".key", "-out", ca + ".pem"})
        && openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-subj", "/CN=127.0.0.1",
                    "-keyout", server + ".key", "-out", server + ".csr"})
        && openssl({"x509", "-req", "-in", server + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key",
                    "-CAcreateserial", "-days", "2", "-extfile", folder + "/server.ext", "-out", server + ".pem"});
}
