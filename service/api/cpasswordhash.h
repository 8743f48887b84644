#pragma once

#include <QString>

// Stored form of a password: PBKDF2-HMAC-SHA256 with a random salt, written
// "pbkdf2-sha256$ITERATIONS$SALT$HASH" (hex), so the work factor can rise
// later without breaking stored accounts. The client sends the MD5 text of
// the typed password; that text is what is hashed here.
class CPasswordHash
{
public:
    static QString make(const QString &secret);
    // Constant-time comparison of the derived key.
    static bool verify(const QString &secret, const QString &stored);
    // The lower-case hexadecimal MD5 of a typed password, as the client sends it.
    static QString clientText(const QString &typedPassword);
};
