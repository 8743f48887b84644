/*
 * Enciphers and deciphers byte strings with a 64-bit key. encrypt may compress, prefixes a random
 * byte and a checksum, then runs the body through chain; decrypt undoes chain, drops the random
 * byte, checks integrity and expands. setKey must come first, and m_lastError records each call's
 * outcome.
 */
#include "stringcipher.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QtDebug>
#include <QtEndian>

void StringCipher::setKey(quint64 key)
{
    // Key bytes are taken low byte first: key 0x0102030405060708 gives 08 07 06 05 04 03 02 01.
    m_key = key;
    m_keyBytes.resize(8);
    for (int i = 0; i < 8; ++i)
        m_keyBytes[i] = char((key >> (8 * i)) & 0xff);
}

QByteArray StringCipher::fail(Error error, const char *warning)
{
    if (warning)
        qWarning("%s", warning);
    m_lastError = error;
    return QByteArray();
}

// Each enciphered byte feeds the next: c[i] = b[i] ^ key[i % 8] ^ c[i - 1], c[-1] = 0.
QByteArray StringCipher::chain(const QByteArray &body, bool encipher) const
{
    QByteArray out(body.size(), '\0');
    char previous = 0;
    for (int i = 0; i < body.size(); ++i) {
        // With key bytes 10 and 20 and plain bytes 41 42: c0 = 41^10 = 51, c1 = 42^20^51 = 33;
        // deciphering feeds the cipher byte back, so 33^20^51 = 42.
        out[i] = char(body[i] ^ m_keyBytes[i % 8] ^ previous);
        previous = encipher ? out[i] : body[i];
    }
    return out;
}

QByteArray StringCipher::encrypt(const QByteArray &plain)
{
    if (m_keyBytes.isEmpty())
        return fail(NoKeySet, "No key set.");
    char flags = 0;
    QByteArray payload = plain;
    const QByteArray compressed = qCompress(plain, 9);
    // Compression is kept only when it shortens the data, and the flag tells decrypt to expand.
    if (compressed.size() < plain.size()) {
        payload = compressed;
        flags |= Compressed;
    }
    const quint16 checksum = qChecksum(payload.constData(), uint(payload.size()));
    flags |= Checksum;
    QByteArray body;
    body.reserve(payload.size() + 3);
    // Through the chain this random byte alters every later ciphertext byte, so equal plain texts
    // encrypt differently.
    body.append(char(QRandomGenerator::global()->generate() & 0xff));
    body.append(char(checksum >> 8));
    body.append(char(checksum & 0xff));
    body.append(payload);
    m_lastError = NoError;
    // The result is five bytes longer than the payload: version, flags, random byte and two
    // checksum bytes.
    return QByteArray(1, kVersion) + flags + chain(body, true);
}

bool StringCipher::checkIntegrity(char flags, QByteArray *payload)
{
    if (flags & Checksum) {
        if (payload->size() < 2)
            return false;
        const quint16 stored = qFromBigEndian<quint16>(payload->constData());
        payload->remove(0, 2);
        return stored == qChecksum(payload->constData(), uint(payload->size()));
    }
    if (flags & Digest) {
        if (payload->size() < 20)
            return false;
        const QByteArray stored = payload->left(20);
        payload->remove(0, 20);
        return stored == QCryptographicHash::hash(*payload, QCryptographicHash::Sha1);
    }
    return true;
}

QByteArray StringCipher::decrypt(const QByteArray &cipher)
{
    if (m_keyBytes.isEmpty())
        return fail(NoKeySet, "No key set.");
    if (cipher.size() < 3)
        return QByteArray();
    if (cipher.at(0) != kVersion)
        return fail(NotCiphertext, "Invalid version or not a cyphertext.");
    const char flags = cipher.at(1);
    // mid(2) skips version and flags before unchaining; mid(1) then drops the random byte.
    QByteArray payload = chain(cipher.mid(2), false).mid(1);
    if (!checkIntegrity(flags, &payload))
        return fail(IntegrityFailed);
    if (flags & Compressed) {
        // The stream names its own size; an altered one must not make us reserve gigabytes.
        if (payload.size() < 4 || qFromBigEndian<quint32>(payload.constData()) > quint32(kPlainLimit))
            return fail(IntegrityFailed);
        const QByteArray expanded = qUncompress(payload);
        // qUncompress returns empty on failure, so an empty result counts only when the stream
        // announced zero bytes.
        if (expanded.isEmpty() && qFromBigEndian<quint32>(payload.constData()) != 0)
            return fail(IntegrityFailed);
        payload = expanded;
    }
    m_lastError = NoError;
    return payload;
}
