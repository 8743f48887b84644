/*
 * Builds the framed messages the relay exchanges with peers. It tracks "send" requests awaiting an
 * answer in m_requests, a list capped at kMaxOpenRequests that drops its oldest entry when full.
 * Outgoing and incoming offers both enter through record(), which also queues a history row while
 * the history is open. answerRequest() and onSendAnswered() take the request out and update that
 * row. Frames carry the current time in seconds.
 */
#include "cimclient.h"

#include <QDateTime>

#include "chistorydbdata.h"

namespace {

qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

} // namespace

CIMClient::CIMClient(QObject *parent)
    : QObject(parent)
    , m_history(new CHistoryDBData(this))
{ }

CIMClient::~CIMClient()
{
    // Closing flushes the history and drops the open requests.
    closeHistory();
}

bool CIMClient::openHistory(const QString &folder, QList<CHistoryRow> *rows)
{
    // m_historyOpen mirrors the database, so recording and updates are skipped while no account
    // history is open.
    m_historyOpen = m_history->openAndLoad(folder, rows);
    return m_historyOpen;
}

void CIMClient::closeHistory()
{
    m_history->close();
    m_historyOpen = false;
    // Open requests belong to the account whose history just closed, so they go with it.
    clearRequests();
}

QByteArray CIMClient::buildRegister(const QString &account, bool doRegister, const QString &token)
{
    IMMessage m;
    m.method = doRegister ? QStringLiteral("register") : QStringLiteral("unregister");
    m.userfrom = m.userto = account;
    // Only a register carries the token; an unregister sends an empty one.
    m.token = doRegister ? token : QString();
    return m.toFrame(now());
}

QByteArray CIMClient::buildExchangeRequest(const QString &userfrom, const QString &userto, const QString &ipaddr,
                                           quint16 ipport, QString *guid)
{
    IMMessage m;
    m.method = QStringLiteral("exchange");
    m.userfrom = userfrom;
    m.userto = userto;
    m.ipaddr = ipaddr;
    m.ipport = ipport;
    // guid is in and out: an empty one receives the message's own seqid, otherwise the message
    // takes the given guid.
    if (guid->isEmpty())
        *guid = m.seqid;
    else
        m.seqid = *guid;
    return m.toFrame(now());
}

IMMessage CIMClient::buildResponse(IMMessage &request, int status, bool markPC)
{
    // markPC writes kPlatformPC into the caller's request itself before the response is built from
    // it.
    if (markPC)
        request.platformto = IMMessage::kPlatformPC;
    return IMMessage::responseTo(request, status, IMMessage::localUid());
}

QByteArray CIMClient::buildExchangeResponse(const IMMessage &request, const QString &ipaddr, quint16 ipport)
{
    // The copy keeps the caller's request unchanged, since buildResponse may mark it.
    IMMessage copy = request;
    IMMessage response = buildResponse(copy, 200, true);
    response.ipaddr = ipaddr;
    response.ipport = ipport;
    return response.toFrame(now());
}

QByteArray CIMClient::buildSendRequest(const QString &userfrom, const QString &userto, const QString &file,
                                       int filesize, const QString &filedesc, const QString &url, bool isP2P,
                                       QString *guid)
{
    IMMessage m;
    m.method = QStringLiteral("send");
    m.userfrom = userfrom;
    m.userto = userto;
    m.file = file;
    m.filesize = filesize;
    m.filedesc = filedesc;
    m.url = url;
    // As with exchange, a given guid becomes the seqid, and the final seqid is written back.
    if (!guid->isEmpty())
        m.seqid = *guid;
    *guid = m.seqid;
    // Recorded before the frame is returned, so the request is open from this point.
    record(m, StateSent, isP2P);
    return m.toFrame(now());
}

void CIMClient::record(const IMMessage &request, int status, bool isP2P)
{
    OpenRequest open;
    open.request = request;
    open.created = open.updated = now();
    open.state = status;
    open.isP2P = isP2P;
    // A peer that offers and never hears back must not grow the list for ever.
    if (m_requests.size() >= kMaxOpenRequests)
        m_requests.removeFirst();
    m_requests << open;
    if (!m_historyOpen)
        return;
    CHistoryRow row;
    row.guid = request.seqid;
    row.userfrom = request.userfrom;
    row.fromplatform = request.platformfrom;
    row.userto = request.userto;
    row.toplatform = request.platformto;
    row.file = request.file;
    row.filesize = request.filesize;
    row.filedesc = request.filedesc;
    row.url = request.url;
    row.status = status;
    // sendtype 1 marks a direct transfer and 0 one through the service.
    row.sendtype = isP2P ? 1 : 0;
    // Both dates start at the moment of recording.
    row.createdate = row.modifieddate = open.created;
    m_history->insert(row);
}

int CIMClient::indexOf(const QString &guid) const
{
    // Linear search, first match; a guid recorded twice is found at its older entry.
    for (int i = 0; i < m_requests.size(); ++i)
        if (m_requests[i].request.seqid == guid)
            return i;
    return -1;
}

QByteArray CIMClient::answerRequest(const QString &guid, int status)
{
    const int at = indexOf(guid);
    if (at < 0)
        return QByteArray();
    // takeAt removes the request, so a second answer to the same guid gets an empty frame.
    OpenRequest open = m_requests.takeAt(at);
    const IMMessage response = buildResponse(open.request, status, true);
    if (m_historyOpen)
        m_history->updateState(guid, StateAnswered, status, open.request.platformto);
    return response.toFrame(now());
}

void CIMClient::onSendAnswered(const IMMessage &response)
{
    const int at = indexOf(response.seqid);
    if (at >= 0)
        m_requests.removeAt(at);
    if (m_historyOpen)
        m_history->updateState(response.seqid, 2, response.status, response.platformto);
}

void CIMClient::onSendRequested(const IMMessage &request, bool isP2P)
{
    record(request, StateReceived, isP2P);
}

void CIMClient::setResult(const QString &guid, int result)
{
    // Only the history changes; open requests are left as they are.
    if (m_historyOpen)
        m_history->updateResult(guid, result);
}

void CIMClient::clearRequests()
{
    m_requests.clear();
}
