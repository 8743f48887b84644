#pragma once

#include <QByteArray>
#include <QtGlobal>

// A symmetric byte cipher with a 64-bit key, kept because stored files use
// it. It hides bytes from a casual look and detects alteration; it is no
// protection against anyone who has the program, so secrets never go through it.
// Layout: version 3, flags, then the body enciphered in a chain (each byte
// XOR the key byte XOR the previous enciphered byte). The plain body is a
// random byte, the integrity field and the payload (compressed when shorter).
class StringCipher
{
public:
    enum Flag { Compressed = 1, Checksum = 2, Digest = 4 };
    enum Error { NoError = 0, NoKeySet = 1, NotCiphertext = 2, IntegrityFailed = 3 };

    static const char kVersion = 3;
    // Deciphering never expands a payload beyond this.
    static const int kPlainLimit = 1 << 20;

    StringCipher() = default;
    explicit StringCipher(quint64 key) { setKey(key); }

    void setKey(quint64 key);
    QByteArray encrypt(const QByteArray &plain);
    QByteArray decrypt(const QByteArray &cipher);
    int lastError() const { return m_lastError; }

private:
    QByteArray chain(const QByteArray &body, bool encipher) const;
    bool checkIntegrity(char flags, QByteArray *payload);
    QByteArray fail(Error error, const char *warning = nullptr);

    quint64 m_key = 0;
    QByteArray m_keyBytes;
    int m_lastError = NoError;
};
