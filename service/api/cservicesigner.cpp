/*
 * Signs package files with an Ed25519 private key through OpenSSL. load reads the PEM key into
 * m_key, which the object owns and frees in its destructor. ensureSignature writes file.sig when
 * it is missing or older than the file, and signTree does this for every file below a folder.
 */
#include "cservicesigner.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSaveFile>
#include <openssl/evp.h>
#include <openssl/pem.h>

CServiceSigner::~CServiceSigner()
{
    EVP_PKEY_free(m_key);
}

bool CServiceSigner::load(const QString &pemFile, QString *errorText)
{
    QFile file(pemFile);
    if (!file.open(QIODevice::ReadOnly)) {
        *errorText = QStringLiteral("cannot read the signing key ") + pemFile;
        return false;
    }
    const QByteArray pem = file.readAll();
    BIO *bio = BIO_new_mem_buf(pem.constData(), pem.size());
    EVP_PKEY *key = bio ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    // A key of any other type is freed before returning, so m_key stays null.
    if (!key || EVP_PKEY_get_id(key) != EVP_PKEY_ED25519) {
        EVP_PKEY_free(key);
        *errorText = QStringLiteral("the signing key is not an Ed25519 private key");
        return false;
    }
    m_key = key;
    return true;
}

QByteArray CServiceSigner::sign(const QByteArray &data) const
{
    // Ed25519 signatures are exactly 64 bytes, and Ed25519 signs in one shot with no separate
    // digest, hence the null digest in DigestSignInit.
    QByteArray signature(64, '\0');
    size_t size = size_t(signature.size());
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    const bool done = context && m_key && EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key) == 1
        && EVP_DigestSign(context, reinterpret_cast<uchar *>(signature.data()), &size,
                          reinterpret_cast<const uchar *>(data.constData()), size_t(data.size()))
            == 1;
    EVP_MD_CTX_free(context);
    // Any failure yields an empty array, which ensureSignature treats as not signed.
    return done && size == 64 ? signature : QByteArray();
}

bool CServiceSigner::ensureSignature(const QString &file)
{
    if (!m_key)
        return false;
    QMutexLocker lock(&m_mutex);
    const QFileInfo target(file);
    const QFileInfo signatureInfo(file + QStringLiteral(".sig"));
    // A signature at least as new as its file is kept; rewriting the package makes it newer and
    // causes a new signature.
    if (signatureInfo.exists() && signatureInfo.lastModified() >= target.lastModified())
        return true;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray signature = sign(in.readAll());
    // QSaveFile writes a temporary file and renames it on commit, so a reader never sees a partial
    // signature.
    QSaveFile out(signatureInfo.filePath());
    return !signature.isEmpty() && out.open(QIODevice::WriteOnly) && out.write(signature) == signature.size()
        && out.commit();
}

void CServiceSigner::signTree(const QString &folder)
{
    // Symbolic links are skipped, so only regular files inside the tree are signed.
    QDirIterator it(folder, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // Existing .sig files are skipped, so signatures never get signatures of their own.
        if (!file.endsWith(QLatin1String(".sig")) && !ensureSignature(file))
            qWarning("could not sign %s", qPrintable(file));
    }
}
