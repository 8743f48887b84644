/*
 * Answers the program's general calls: parameter lookup by name, the start-up report, feedback
 * with attached files, and the upgrade question. Each handler reads its fields through
 * CServiceForm with a length cap per field and stores or fetches through the context's database;
 * only feedback asks optionalUser for a user id. The upgrade answer is built by upgradeData, which
 * picks the highest-versioned package, compares it with the caller's version and attaches the
 * package's signature when the signer can supply one.
 */
#include "ccommonroutes.h"

#include <QDateTime>
#include <QDir>
#include <QSaveFile>
#include <QUrl>
#include <httplib.h>

#include "cservicecontext.h"
#include "cserviceform.h"
#include "cservicereply.h"

namespace {

// Feedback attachment limits: at most 10 files of 10 MiB each; one file more, or a larger one,
// rejects the whole request before anything is stored.
constexpr int kMaxFeedbackFiles = 10;
constexpr size_t kMaxFeedbackFileBytes = 10 * 1024 * 1024;

// The server's local time, for the upgrade reply's time field.
QString timeText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

} // namespace

void CCommonRoutes::install(httplib::Server &server)
{
    using Req = const httplib::Request &;
    using Res = httplib::Response &;
    server.Get("/api/v1/common/queryparambyname", [this](Req req, Res res) { queryParams(req, res); });
    server.Post("/api/v1/common/operationInfo/report", [this](Req req, Res res) { report(req, res); });
    server.Post("/api/v1/pc/feedback", [this](Req req, Res res) { feedback(req, res); });
    server.Get("/upgradePackage/upgrade", [this](Req req, Res res) { upgrade(req, res); });
}

void CCommonRoutes::queryParams(const httplib::Request &req, httplib::Response &res)
{
    CServiceForm form;
    // The result of reading is not checked here; an empty form is answered by the missing-name
    // reply.
    CServiceContext::readForm(req, &form);
    const QString name = form.text("name", 128);
    if (name.isEmpty())
        return CServiceReply::fail(res, CServiceReply::BadRequest, QStringLiteral("name required"));
    // A request without systype asks for system type "5".
    const QString systype = form.contains("systype") ? form.text("systype", 16) : QStringLiteral("5");
    CServiceReply::ok(res, m_context.database().params(name, systype));
}

void CCommonRoutes::report(const httplib::Request &req, httplib::Response &res)
{
    CServiceForm form;
    if (!CServiceContext::readForm(req, &form))
        return CServiceReply::fail(res, CServiceReply::BadRequest, QStringLiteral("the body is not a JSON object"));
    const QStringList fields = {form.text("appName", 64), form.text("appVersion", 64),    form.text("channelCode", 64),
                                form.text("osInfo", 256), form.text("terminalCode", 128), form.text("localTime", 32)};
    // The receipt is fresh random hex of the same kind as upload ids and is handed back as the
    // token.
    const QString receipt = CServiceContext::randomHex(16);
    if (!m_context.database().addReport(receipt, fields))
        return CServiceReply::fail(res, CServiceReply::ServerError, QStringLiteral("server error"));
    CServiceReply::ok(res, QJsonObject{{"token", receipt}});
}

// Pictures come as parts "file[0]", "file[1]", …; each is kept under
// feedback/<id>/ for a person to look at, never served back.
void CCommonRoutes::feedback(const httplib::Request &req, httplib::Response &res)
{
    qint64 userId = 0;
    // A false answer from optionalUser ends the request with whatever it put in res.
    if (!m_context.optionalUser(req, res, &userId))
        return;
    CServiceForm form;
    CServiceContext::readForm(req, &form);
    QList<const httplib::MultipartFormData *> files;
    for (const auto &part : req.files) {
        // Parts without a filename are plain fields, not attachments, and do not count toward the
        // limit.
        if (part.second.filename.empty())
            continue;
        if (files.size() >= kMaxFeedbackFiles || part.second.content.size() > kMaxFeedbackFileBytes)
            return CServiceReply::fail(res, CServiceReply::TooLarge, QStringLiteral("too many or too large files"));
        files.append(&part.second);
    }
    const QStringList fields = {form.text("version", 64),    form.text("ostype", 16),
                                form.text("option", 4096),   form.text("description", 16384),
                                form.text("opinion", 16384), form.text("contact", 256)};
    // The database row is written before any file so that its id can name the folder; score runs
    // 0..100 with 0 as default, and an id of 0 means the row could not be added.
    const qint64 id =
        m_context.database().addFeedback(userId, fields, int(form.integer("score", 0, 100, 0)), files.size());
    if (id == 0)
        return CServiceReply::fail(res, CServiceReply::ServerError, QStringLiteral("server error"));
    const QString folder = m_context.dataPath(QStringLiteral("feedback/%1").arg(id));
    QDir().mkpath(folder);
    // Files are saved as 0.bin, 1.bin, … in the order they arrived; a file that fails is only
    // logged, and the reply still reports success.
    for (int i = 0; i < files.size(); ++i) {
        QSaveFile file(QStringLiteral("%1/%2.bin").arg(folder).arg(i));
        if (!file.open(QIODevice::WriteOnly)
            || file.write(files[i]->content.data(), qint64(files[i]->content.size())) < 0 || !file.commit())
            m_context.log(QStringLiteral("could not keep feedback file %1 of %2").arg(i).arg(id));
    }
    CServiceReply::ok(res, QJsonObject{{"id", id}});
}

void CCommonRoutes::upgrade(const httplib::Request &req, httplib::Response &res)
{
    CServiceForm form;
    CServiceContext::readForm(req, &form);
    const QString current = form.text("versionNum", 64);
    const QString osType = form.text("osType", 16);
    // This reply is written whole through json rather than ok, carrying its own code, result,
    // httpStatus and time fields around data.
    QJsonObject reply{{"code", 0}, {"result", "success"}, {"httpStatus", 200}, {"time", timeText()}};
    reply.insert("data", upgradeData(osType, current));
    CServiceReply::json(res, reply);
}

// The newest package for the system type, with "update" 1 when it is newer
// than the caller's version; "signature" is its detached Ed25519 signature
// (Base64; also served beside the package as url + ".sig") when the service
// has a signing key. Without a package the version and address are empty.
QJsonObject CCommonRoutes::upgradeData(const QString &osType, const QString &current)
{
    QVector<int> best, have, parts;
    CServiceDatabase::Upgrade newest;
    // Versions that do not parse are skipped; among the rest only a strictly greater version
    // replaces the best, so on a tie the first one seen is kept.
    for (const CServiceDatabase::Upgrade &upgrade : m_context.database().upgrades(osType)) {
        if (CServiceForm::parseVersion(upgrade.version, &parts)
            && (best.isEmpty() || CServiceForm::compareVersions(parts, best) > 0)) {
            best = parts;
            newest = upgrade;
        }
    }
    // A missing or unreadable caller version counts as older, so any package is then offered; e.g.
    // best 2.1.0 against current 2.0.9 gives update 1.
    const bool newer = !best.isEmpty()
        && (!CServiceForm::parseVersion(current, &have) || CServiceForm::compareVersions(best, have) > 0);
    QJsonObject data{{"versionNum", newest.version}, {"versionMsg", newest.notes},
                     {"update", newer ? 1 : 0},      {"url", ""},
                     {"EReadme", newest.readme},     {"time", newest.time}};
    // With no parsable package the reply keeps the fields of a default Upgrade and an empty url.
    if (best.isEmpty())
        return data;
    // Percent-encoding keeps the file name as one path segment of the address, which servePackage
    // resolves back under the upgrade folder.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(newest.file));
    data.insert("url", m_context.publicUrl() + QStringLiteral("/upgradePackage/files/") + encoded);
    const QString path = m_context.dataPath(QStringLiteral("upgrade/")) + newest.file;
    // ensureSignature has to succeed before the .sig file is read; at most 64 bytes are read, the
    // size of an Ed25519 signature.
    if (m_context.signer().ensureSignature(path)) {
        QFile signature(path + QStringLiteral(".sig"));
        if (signature.open(QIODevice::ReadOnly))
            data.insert("signature", QString::fromLatin1(signature.read(64).toBase64()));
    }
    return data;
}
