#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>

struct evp_pkey_st;

// Signs the packages the service hands out with its Ed25519 key: the
// signature of a file's bytes is the 64-byte file beside it (file + ".sig"),
// remade whenever the file is newer than its signature.
// Called from the server's worker threads; m_mutex keeps two threads from
// writing one signature file at once.
class CServiceSigner
{
public:
    CServiceSigner() = default;
    ~CServiceSigner();
    CServiceSigner(const CServiceSigner &) = delete;
    CServiceSigner &operator=(const CServiceSigner &) = delete;

    // Reads a PEM private key; false when it is not an Ed25519 key.
    bool load(const QString &pemFile, QString *errorText);
    bool isLoaded() const { return m_key != nullptr; }
    QByteArray sign(const QByteArray &data) const;
    // Makes file + ".sig" when it is missing or older than the file; true
    // when a current signature is there afterwards.
    bool ensureSignature(const QString &file);
    // Signs every file below folder (not the signatures themselves).
    void signTree(const QString &folder);

private:
    evp_pkey_st *m_key = nullptr;
    QMutex m_mutex;
};
