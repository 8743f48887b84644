/*
 * Keeps one TCP connection to the relay, registers the account over it and routes incoming
 * messages. Socket signals drive the connection state. A single timer retries a dropped connection
 * every m_retryMs and repeats registration every m_registerMs. Bytes go through m_reader to
 * handleMessage, which separates responses for the current or leaving account from requests for
 * offers and address exchanges. The send methods do nothing unless the socket is connected and
 * setLogin has run.
 */
#include "crelayclient.h"

#include <QDateTime>
#include <QDebug>

#include "cimclient.h"

CRelayClient::CRelayClient(CIMClient *imClient, QObject *parent)
    : QObject(parent)
    , m_imClient(imClient)
{
    m_socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    connect(&m_socket, &QTcpSocket::connected, this, &CRelayClient::onIMConnected);
    connect(&m_socket, &QTcpSocket::disconnected, this, &CRelayClient::onIMDisconnected);
    // A socket error is handled like a disconnect: the state is reset and the retry timer started.
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &CRelayClient::onIMDisconnected);
    connect(&m_socket, &QTcpSocket::readyRead, this, &CRelayClient::onIMReadyRead);
    connect(&m_registerTimer, &QTimer::timeout, this, &CRelayClient::onRegisterTimeout);
}

// The socket is a member: destroying it emits disconnected(), which must not
// reach the half-destroyed client.
CRelayClient::~CRelayClient()
{
    m_socket.disconnect(this);
    m_socket.abort();
}

void CRelayClient::setIntervals(int registerMs, int retryMs)
{
    m_registerMs = registerMs;
    m_retryMs = retryMs;
}

void CRelayClient::setLocalAddress(const QString &address, quint16 port)
{
    m_localAddress = address;
    m_localPort = port;
}

void CRelayClient::connectToRelay(const QString &host, quint16 port)
{
    m_host = host;
    m_port = port;
    // The timer runs from the first attempt, so onRegisterTimeout reconnects even if no socket
    // signal ever arrives.
    m_registerTimer.start(m_registerMs);
    m_socket.connectToHost(host, port);
}

void CRelayClient::reconnectRelay(const QString &host, quint16 port)
{
    // For the same host and port the live connection is kept.
    if (host == m_host && port == m_port)
        return;
    m_connected = false;
    m_socket.abort();
    // Half-read bytes of the old connection are discarded so they cannot prefix the new stream.
    m_reader.takeBuffered();
    connectToRelay(host, port);
}

void CRelayClient::setLogin(const QString &account, const QString &token)
{
    m_account = account;
    m_token = token;
    m_loggedIn = true;
}

void CRelayClient::onIMConnected()
{
    m_connected = true;
    // Without a login nothing is sent; registration then waits for setLogin and a later timer
    // tick.
    if (m_loggedIn)
        setRegistered(true);
}

void CRelayClient::onIMDisconnected()
{
    m_connected = false;
    m_reader.takeBuffered();
    // The timer switches to the retry interval, and onRegisterTimeout reconnects while the socket
    // is unconnected.
    m_registerTimer.start(m_retryMs);
    emit userRegister(false, 0);
}

void CRelayClient::onRegisterTimeout()
{
    // With no connection it only starts reconnecting; while the socket is still connecting,
    // nothing happens.
    if (m_socket.state() == QAbstractSocket::UnconnectedState) {
        m_socket.connectToHost(m_host, m_port);
        return;
    }
    if (m_connected && m_loggedIn)
        setRegistered(true);
}

void CRelayClient::setRegistered(bool on)
{
    // Clearing m_loggedIn first stops the timer and onIMConnected from registering again. The
    // unregister is still built with the current account and token before they are replaced.
    if (!on)
        m_loggedIn = false;
    if (m_connected)
        m_socket.write(CIMClient::buildRegister(m_account, on, m_token));
    else
        emit userRegister(false, 404);
    if (!on) {
        // The account is remembered so handleResponse can still match its unregister answer after
        // m_account becomes "anonymous".
        m_leavingAccount = m_account;
        m_account = QStringLiteral("anonymous");
        m_token.clear();
    }
}

void CRelayClient::onIMReadyRead()
{
    m_reader.readMessages(&m_socket, [this](const IMMessage &message) { handleMessage(message); });
}

void CRelayClient::handleMessage(const IMMessage &message)
{
    if (message.isResponse)
        handleResponse(message);
    else
        handleRequest(message);
}

void CRelayClient::handleResponse(const IMMessage &message)
{
    // This check comes before the account filter because m_account is already "anonymous" by the
    // time this answer arrives.
    if (message.origmethod == QLatin1String("unregister") && !m_leavingAccount.isEmpty()
        && message.userfrom == m_leavingAccount) {
        m_leavingAccount.clear();
        m_registerTimer.stop();
        emit userUnregister(message.status == 200, message.status);
        return;
    }
    // Responses addressed to any other account are ignored.
    if (message.userfrom != m_account)
        return;
    if (message.origmethod == QLatin1String("register")) {
        // Every register answer, success or failure, restarts the full register interval.
        m_registerTimer.start(m_registerMs);
        emit userRegister(message.status == 200, message.status);
    } else if (message.origmethod == QLatin1String("unregister")) {
        m_registerTimer.stop();
        emit userUnregister(message.status == 200, message.status);
    } else if (message.origmethod == QLatin1String("send")) {
        m_imClient->onSendAnswered(message);
        emit fileSendReponse(message.seqid, message.status);
    } else if (message.origmethod == QLatin1String("exchange")) {
        qDebug() << "Response ipaddr=" << message.ipaddr << " ,ipport=" << message.ipport
                 << " ,strGUID=" << message.seqid;
        emit exchangeAnswered(message.seqid, message.status, message.ipaddr, message.ipport);
    } else {
        qDebug() << "Unknown message";
    }
}

void CRelayClient::handleRequest(const IMMessage &message)
{
    if (message.method == QLatin1String("send")) {
        // Requests are not filtered by account; false marks the offer as coming through the relay,
        // not peer-to-peer.
        m_imClient->onSendRequested(message, false);
        emit fileSendRequest(message.seqid, message.userfrom, message.file, message.filesize, message.filedesc,
                             message.url, false);
    } else if (message.method == QLatin1String("exchange")) {
        // An exchange request is answered at once with the address from setLocalAddress, and no
        // signal is emitted.
        m_socket.write(CIMClient::buildExchangeResponse(message, m_localAddress, m_localPort));
    }
}

bool CRelayClient::answerFileRequest(const QString &guid, bool accept)
{
    if (!m_connected || !m_loggedIn)
        return false;
    // When CIMClient builds no answer for guid, nothing is written and false is returned.
    const QByteArray answer = m_imClient->answerRequest(guid, accept ? 200 : 500);
    if (answer.isEmpty())
        return false;
    m_socket.write(answer);
    return true;
}

bool CRelayClient::sendFileOffer(const QString &peer, const QString &fileName, int fileSize, const QString &fileDesc,
                                 const QString &url, QString *guid)
{
    if (!m_connected || !m_loggedIn)
        return false;
    // True only means the request was written to the socket, not that the relay received it.
    m_socket.write(m_imClient->buildSendRequest(m_account, peer, fileName, fileSize, fileDesc, url, false, guid));
    return true;
}

bool CRelayClient::sendExchange(const QString &peer, const QString &ipaddr, quint16 ipport, QString *guid)
{
    if (!m_connected || !m_loggedIn)
        return false;
    QString seqid;
    // buildExchangeRequest produces the seqid, which is copied out only when guid is given.
    m_socket.write(CIMClient::buildExchangeRequest(m_account, peer, ipaddr, ipport, &seqid));
    if (guid)
        *guid = seqid;
    return true;
}
