/*
 * Stores passwords as "pbkdf2-sha256$iterations$salt$key" with salt and key in hex, and checks a
 * candidate by deriving a key again with the stored salt and count. make takes a fresh random salt
 * each time, so two hashes of one secret differ.
 */
#include "cpasswordhash.h"

#include <QCryptographicHash>
#include <QStringList>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

constexpr int kIterations = 310000;
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
const char kScheme[] = "pbkdf2-sha256";

QByteArray derive(const QByteArray &secret, const QByteArray &salt, int iterations)
{
    QByteArray key(kKeyBytes, '\0');
    // Any return other than 1 from the derivation gives an empty key, which both callers treat as
    // failure.
    if (PKCS5_PBKDF2_HMAC(secret.constData(), secret.size(), reinterpret_cast<const uchar *>(salt.constData()),
                          salt.size(), iterations, EVP_sha256(), key.size(), reinterpret_cast<uchar *>(key.data()))
        != 1)
        return {};
    return key;
}

} // namespace

QString CPasswordHash::make(const QString &secret)
{
    QByteArray salt(kSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<uchar *>(salt.data()), salt.size()) != 1)
        return {};
    const QByteArray key = derive(secret.toUtf8(), salt, kIterations);
    if (key.isEmpty())
        return {};
    return QStringLiteral("%1$%2$%3$%4")
        .arg(QLatin1String(kScheme))
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(key.toHex()));
}

bool CPasswordHash::verify(const QString &secret, const QString &stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String(kScheme))
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // The count read back is limited to 1–10,000,000, so a stored entry cannot demand an unbounded
    // derivation.
    if (!ok || iterations < 1 || iterations > 10000000)
        return false;
    const QByteArray salt = QByteArray::fromHex(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromHex(parts[3].toLatin1());
    const QByteArray key = derive(secret.toUtf8(), salt, iterations);
    // CRYPTO_memcmp takes the same time wherever the bytes first differ, and the lengths must
    // match first.
    return !key.isEmpty() && key.size() == expected.size()
        && CRYPTO_memcmp(key.constData(), expected.constData(), size_t(key.size())) == 0;
}

QString CPasswordHash::clientText(const QString &typedPassword)
{
    // Hex MD5 of the Latin-1 bytes of the typed text.
    return QString::fromLatin1(QCryptographicHash::hash(typedPassword.toLatin1(), QCryptographicHash::Md5).toHex());
}
