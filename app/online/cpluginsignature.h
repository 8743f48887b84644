#pragma once

#include <QString>

// A downloaded library is trusted only with a detached Ed25519 signature
// (64 bytes, file + ".sig") made by the maker's key, whose public half ships in
// the program folder as setting/plugin-signing.pub (PEM). The checks only read
// files, so any thread may call them.
class CPluginSignature
{
public:
    // The public key file: LUMIVUE_PLUGIN_KEY when set, else the one in the
    // program folder.
    static QString trustedKeyFile();
    static QString signatureFile(const QString &file) { return file + QStringLiteral(".sig"); }

    // True when the file's signature verifies with the trusted key; else
    // false and *why says what failed.
    static bool verify(const QString &file, QString *why);
    static bool verify(const QString &file, const QString &signatureFile, const QString &keyFile, QString *why);
};
