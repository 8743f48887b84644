/*
 * Runs the start-up network work on its own thread: first the upgrade check, then the auto-login
 * user-info request. Settings come through setAutoLogin and setUpgradeCheck before start(). Each
 * request waits in a local event loop on this thread, with a 50 ms timer watching for
 * requestInterruption. The results leave as signals emitted from this thread, so receivers in
 * other threads get them queued.
 */
#include "cstartupthread.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include "cnetworkutility.h"
#include "creplyenvelope.h"
#include "fileupdaterequestcontroller.h"
#include "onlinelog.h"

namespace {

const int kInterruptPollMs = 50;

} // namespace

CStartUpThread::CStartUpThread(QObject *parent)
    : QThread(parent)
{
    // Registration lets the response struct travel through queued connections to the main thread.
    qRegisterMetaType<FileUpdateRequestRsp_S>();
}

CStartUpThread::~CStartUpThread()
{
    // The event loops notice this within one poll interval, so wait() does not hang on a slow
    // network.
    requestInterruption();
    wait();
}

void CStartUpThread::setAutoLogin(const QString &backEndUrl, const QString &token, const QString &autoLogin)
{
    m_handed = true;
    m_backEndUrl = backEndUrl;
    m_token = token;
    m_autoLogin = autoLogin;
}

bool CStartUpThread::wantsAutoLogin() const
{
    // Any value other than "n", empty included, allows auto-login, but only with a token.
    return m_handed && m_autoLogin != QLatin1String("n") && !m_token.isEmpty();
}

void CStartUpThread::setUpgradeCheck(const QString &upgradeUrl, const QString &version, const QString &osType)
{
    m_handed = true;
    m_upgradeUrl = upgradeUrl;
    m_version = version;
    m_osType = osType;
}

void CStartUpThread::run()
{
    // Without either setter, run ends at once.
    if (!m_handed)
        return;
    if (!m_upgradeUrl.isEmpty())
        checkUpgrade();
    if (wantsAutoLogin() && !isInterruptionRequested())
        autoLogin();
}

// One answer, or none when the thread is asked to end first.
void CStartUpThread::checkUpgrade()
{
    QEventLoop loop;
    QTimer interruption;
    bool answered = false;
    FileUpdateRequestController request;
    // The callback may run before checkUpgrade's call returns. A quit() before exec() has no
    // effect, so the answered flag skips exec() instead of leaving it running until interruption.
    request.checkUpgrade(m_upgradeUrl, m_version, m_osType, QStringLiteral("15"),
                         [&](const FileUpdateRequestRsp_S &rsp) {
                             answered = true;
                             loop.quit();
                             emit upgradeAnswered(rsp);
                         });
    connect(&interruption, &QTimer::timeout, &loop, [&] {
        if (isInterruptionRequested())
            loop.quit();
    });
    interruption.start(kInterruptPollMs);
    if (!answered)
        loop.exec();
}

void CStartUpThread::autoLogin()
{
    const QByteArray body = fetchUserInfo();
    if (isInterruptionRequested())
        return;
    QJsonParseError error;
    // This parse is only for the debug line; an empty body from a failed request also logs here.
    QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        qCDebug(lcOnline) << "[autoLogin]json error:" << error.errorString();
    const CReplyEnvelope reply = CReplyEnvelope::parse(body);
    if (reply.valid && reply.code != 0)
        qCDebug(lcOnline) << "code error:" << reply.code;
    // An invalid reply gives -1 and an empty object.
    emit autoLoginReplied(reply.valid ? reply.code : -1, reply.dataObject());
}

// The body, or empty when the request failed, fell silent, grew too large or
// the thread was asked to end.
QByteArray CStartUpThread::fetchUserInfo()
{
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(CNetworkUtility::withToken(m_backEndUrl + "/api/v1/pc/getUserInfo", m_token)));
    request.setRawHeader("Content-Type", "application/json");
    QNetworkReply *reply = manager.post(request, QByteArrayLiteral("{}"));
    QEventLoop loop;
    QTimer silence;
    silence.setSingleShot(true);
    QTimer interruption;
    connect(&manager, &QNetworkAccessManager::finished, &loop, &QEventLoop::quit);
    connect(&silence, &QTimer::timeout, reply, &QNetworkReply::abort);
    // Each progress step restarts the silence timer, so it measures quiet time, not total time. A
    // growing body that passes the limit is aborted.
    connect(reply, &QNetworkReply::downloadProgress, &silence, [&](qint64 done, qint64) {
        silence.start(m_silenceTimeoutMs);
        if (done > CReplyEnvelope::kBodyLimit)
            reply->abort();
    });
    connect(&interruption, &QTimer::timeout, reply, [&] {
        if (isInterruptionRequested())
            reply->abort();
    });
    silence.start(m_silenceTimeoutMs);
    interruption.start(kInterruptPollMs);
    // A reply that has already finished needs no loop. An aborted or failed reply has an error, so
    // the body returned is empty.
    if (reply->isRunning())
        loop.exec();
    const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    // The reply is deleted before its manager goes out of scope.
    delete reply;
    return body;
}
