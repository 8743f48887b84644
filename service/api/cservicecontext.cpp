/*
 * Holds the state and helpers that every route shares: data folders, database, signer, log, random
 * ids, token hashing, request-field reading and storing result images. A route usually starts with
 * userForm or optionalUser. authenticate hashes the query token and looks it up, writing the error
 * reply itself on failure. readForm merges query values, multipart text parts and a JSON body into
 * one CServiceForm. open must succeed before the database or signer is used.
 */
#include "cservicecontext.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QMutexLocker>
#include <QSaveFile>
#include <cstdio>
#include <httplib.h>
#include <openssl/rand.h>

#include "cservicereply.h"

namespace {
// The subfolders open creates under the data directory; dataPath resolves each against dataDir.
const char *const kFolders[] = {"package", "upgrade", "uploads", "results", "feedback"};
}

CServiceContext::CServiceContext(const CServiceOptions &options)
    : m_options(options)
{
    const QString scheme = options.useTls() ? QStringLiteral("https") : QStringLiteral("http");
    m_publicUrl = options.publicUrl.isEmpty() ? QStringLiteral("%1://%2:%3").arg(scheme, options.host).arg(options.port)
                                              : options.publicUrl;
    // Trailing slashes are trimmed so routes can append paths such as "/api/v1/result/" directly.
    while (m_publicUrl.endsWith(QLatin1Char('/')))
        m_publicUrl.chop(1);
}

bool CServiceContext::open(QString *errorText)
{
    // mkpath also succeeds when the folder already exists, so opening an existing data directory
    // works. The first folder that cannot be made stops open before the database is touched.
    for (const char *folder : kFolders) {
        if (!QDir().mkpath(dataPath(QString::fromLatin1(folder)))) {
            *errorText = QStringLiteral("cannot make the data folder ") + dataPath(QString::fromLatin1(folder));
            return false;
        }
    }
    if (!m_database.open(m_options.databasePath, errorText))
        return false;
    // The signing key is optional. With no key file named, the signer stays unloaded and open
    // still succeeds.
    return m_options.signingKeyFile.isEmpty() || m_signer.load(m_options.signingKeyFile, errorText);
}

QString CServiceContext::dataPath(const QString &folder) const
{
    return QDir(m_options.dataDir).absoluteFilePath(folder);
}

void CServiceContext::log(const QString &line)
{
    // The mutex keeps lines from concurrent worker threads from interleaving. The flush makes each
    // line appear at once.
    QMutexLocker lock(&m_logMutex);
    const QByteArray text = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() + ' ' + line.toUtf8();
    std::fprintf(stderr, "%s\n", text.constData());
    std::fflush(stderr);
}

qint64 CServiceContext::now()
{
    return QDateTime::currentSecsSinceEpoch();
}

QString CServiceContext::randomHex(int bytes)
{
    QByteArray random(bytes, '\0');
    // A failed random draw aborts the process instead of handing out a predictable value. The text
    // has two hex characters per byte, so 16 bytes give 32 characters.
    if (RAND_bytes(reinterpret_cast<uchar *>(random.data()), random.size()) != 1)
        qFatal("no random bytes");
    return QString::fromLatin1(random.toHex());
}

QByteArray CServiceContext::tokenHash(const QString &token)
{
    return QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256);
}

bool CServiceContext::authenticate(const httplib::Request &req, httplib::Response &res, qint64 *userId)
{
    if (!req.has_param("token") || req.get_param_value("token").empty()) {
        CServiceReply::fail(res, CServiceReply::TokenMissing, QStringLiteral("token required"));
        return false;
    }
    const QString token = QString::fromStdString(req.get_param_value("token"));
    // Unknown and expired tokens both get the TokenExpired reply, so the client cannot tell one
    // from the other.
    if (m_database.findToken(tokenHash(token), now(), userId) != CServiceDatabase::TokenState::Valid) {
        CServiceReply::fail(res, CServiceReply::TokenExpired, QStringLiteral("token has expired"));
        return false;
    }
    return true;
}

bool CServiceContext::optionalUser(const httplib::Request &req, httplib::Response &res, qint64 *userId)
{
    *userId = 0;
    // A missing or empty token means an anonymous request with user 0. A token that is present
    // must be valid, or the reply is written and false returned.
    if (!req.has_param("token") || req.get_param_value("token").empty())
        return true;
    return authenticate(req, res, userId);
}

bool CServiceContext::readForm(const httplib::Request &req, CServiceForm *form)
{
    // The token is skipped so it never becomes a form field.
    for (const auto &param : req.params) {
        if (param.first != "token")
            form->insert(QString::fromStdString(param.first), QString::fromStdString(param.second));
    }
    for (const auto &part : req.files) {
        // Only parts without a file name are taken as text fields. Uploaded files stay in
        // req.files for the routes to read.
        if (part.second.filename.empty())
            form->insert(QString::fromStdString(part.first), QString::fromStdString(part.second.content));
    }
    const std::string type = req.get_header_value("Content-Type");
    // A JSON body is read only when the request is not multipart, has a body, and has a
    // Content-Type beginning with application/json. rfind at position 0 is a prefix test, so a ";
    // charset=..." suffix is allowed. Any other body is left unread.
    if (req.is_multipart_form_data() || req.body.empty() || type.rfind("application/json", 0) != 0)
        return true;
    CServiceForm body;
    if (!CServiceForm::fromJson(QByteArray::fromStdString(req.body), &body))
        return false;
    // JSON members are inserted after the query and multipart values.
    for (auto it = body.fields().begin(); it != body.fields().end(); ++it)
        form->insert(it.key(), it.value());
    return true;
}

bool CServiceContext::userForm(const httplib::Request &req, httplib::Response &res, qint64 *userId, CServiceForm *form)
{
    if (!authenticate(req, res, userId))
        return false;
    if (readForm(req, form))
        return true;
    CServiceReply::fail(res, CServiceReply::BadRequest, QStringLiteral("the body is not a JSON object"));
    return false;
}

QString CServiceContext::storeResult(const QImage &image)
{
    // The name is 32 random hex characters, so result addresses cannot be guessed from one
    // another.
    const QString name = randomHex(16) + QStringLiteral(".png");
    QSaveFile file(dataPath(QStringLiteral("results/")) + name);
    // QSaveFile writes to a temporary file and renames it on commit, so a half-written PNG never
    // appears under results/. A null image, or any failed step, gives an empty address.
    if (image.isNull() || !file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit())
        return {};
    return m_publicUrl + QStringLiteral("/api/v1/result/") + name;
}
