#pragma once

#include <QByteArray>
#include <QImage>
#include <QMutex>
#include <QString>
#include <memory>

#include "cservicedatabase.h"
#include "cserviceform.h"
#include "cserviceoptions.h"
#include "cservicesigner.h"

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

// What every route shares: the options, the database, the package signer,
// the data folders and the log. Safe to use from the server's worker
// threads (the database and the signer lock themselves; m_logMutex keeps
// log lines whole).
class CServiceContext
{
public:
    explicit CServiceContext(const CServiceOptions &options);

    // Opens the database, makes the data folders and loads the signing key.
    bool open(QString *errorText);

    const CServiceOptions &options() const { return m_options; }
    CServiceDatabase &database() { return m_database; }
    CServiceSigner &signer() { return m_signer; }
    // The address clients are given, without a trailing "/".
    QString publicUrl() const { return m_publicUrl; }
    void setPublicUrl(const QString &url) { m_publicUrl = url; }
    QString dataPath(const QString &folder) const;

    // One line on standard error with the time. Never pass a token here.
    void log(const QString &line);

    static qint64 now();
    static QString randomHex(int bytes);
    // Tokens are kept as their SHA-256 only: a copy of the database logs nobody in.
    static QByteArray tokenHash(const QString &token);
    // The user of the request's "token" query value; on failure the reply
    // (11 without a token, 12 for an unknown or expired one) is written.
    bool authenticate(const httplib::Request &req, httplib::Response &res, qint64 *userId);
    // The user of the token when one is given and valid, 0 without one;
    // false (reply written) for a token that is given but not valid.
    bool optionalUser(const httplib::Request &req, httplib::Response &res, qint64 *userId);
    // The request's fields: query values (but the token), the text parts of
    // a multipart form and the members of a JSON body; false for a JSON body
    // that does not read.
    static bool readForm(const httplib::Request &req, CServiceForm *form);
    // The signed-in user and the request's fields, as a user's routes open;
    // false when the reply is written (no or an invalid token, or a bad
    // request for a JSON body that does not read).
    bool userForm(const httplib::Request &req, httplib::Response &res, qint64 *userId, CServiceForm *form);
    // Stores a processed picture as PNG under results/ and gives its address.
    QString storeResult(const QImage &image);

private:
    CServiceOptions m_options;
    CServiceDatabase m_database;
    CServiceSigner m_signer;
    QString m_publicUrl;
    QMutex m_logMutex;
};
