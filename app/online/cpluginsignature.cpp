/*
 * Verifies a detached Ed25519 signature over a plug-in file with OpenSSL. The key, the signature
 * and the content are read in that order, each with a size cap. The first piece that is missing or
 * malformed decides the reason placed in *why.
 */
#include "cpluginsignature.h"

#include <QCoreApplication>
#include <QFile>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {
// A plug-in is a few megabytes; anything far larger is not one.
constexpr qint64 kMaxFileSize = 256 * 1024 * 1024;
constexpr int kSignatureSize = 64;

// The size is tested before reading, so an oversized file is refused without being loaded. A short
// read shows up as a QFile error.
bool readAll(const QString &path, qint64 limit, QByteArray *bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit)
        return false;
    *bytes = file.readAll();
    return file.error() == QFile::NoError;
}

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// The PEM is parsed from memory. A valid key of any type other than Ed25519, such as RSA, is
// dropped, and the caller sees a null key.
KeyPtr readPublicKey(const QByteArray &pem)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())), &BIO_free);
    KeyPtr key(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr, &EVP_PKEY_free);
    if (key && EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519)
        key.reset();
    return key;
}
} // namespace

QString CPluginSignature::trustedKeyFile()
{
    const QString configured = qEnvironmentVariable("LUMIVUE_PLUGIN_KEY");
    if (!configured.isEmpty())
        return configured;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/setting/plugin-signing.pub");
}

bool CPluginSignature::verify(const QString &file, QString *why)
{
    return verify(file, signatureFile(file), trustedKeyFile(), why);
}

bool CPluginSignature::verify(const QString &file, const QString &signatureFile, const QString &keyFile, QString *why)
{
    QByteArray pem, signature, content;
    // The key file is capped at 64 KiB, far above one PEM public key.
    if (!readAll(keyFile, 64 * 1024, &pem)) {
        *why = QStringLiteral("no public key in ") + keyFile;
        return false;
    }
    const KeyPtr key = readPublicKey(pem);
    if (!key) {
        *why = QStringLiteral("no Ed25519 public key in ") + keyFile;
        return false;
    }
    // A file shorter than 64 bytes passes the read but fails the exact-size test. A longer one is
    // refused by the read itself.
    if (!readAll(signatureFile, kSignatureSize, &signature) || signature.size() != kSignatureSize) {
        *why = QStringLiteral("no signature in ") + signatureFile;
        return false;
    }
    if (!readAll(file, kMaxFileSize, &content)) {
        *why = QStringLiteral("cannot read ") + file;
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 signs the whole message in one pass, so OpenSSL needs a null digest and the one-shot
    // EVP_DigestVerify rather than the Update/Final calls.
    const bool good = context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1
        && EVP_DigestVerify(context.get(), reinterpret_cast<const uchar *>(signature.constData()),
                            size_t(signature.size()), reinterpret_cast<const uchar *>(content.constData()),
                            size_t(content.size()))
            == 1;
    if (!good)
        *why = QStringLiteral("the signature does not match ") + file;
    return good;
}
