/*
 * Plays the PC's part against a relay and on a direct port. Relay traffic arrives through
 * onReadyRead, which decodes frames with m_reader into the m_received queue. The wait methods take
 * the first matching message out of that queue while QTest::qWaitFor spins the event loop, so
 * messages that do not match stay queued for later waits. connectRelay resets the reader, the
 * queue and the bad-frame count. Direct transfers use their own sockets and readers.
 */
#include "lvpcclient.h"

#include <QDateTime>
#include <QTest>

LvPcClient::LvPcClient(const QString &account)
    : m_account(account)
{
    // Connected once, because m_relay is reused by every connectRelay call.
    connect(&m_relay, &QTcpSocket::readyRead, this, &LvPcClient::onReadyRead);
}

bool LvPcClient::connectRelay(quint16 port)
{
    // A fresh reader, so that a partial frame left from an earlier connection is not joined to the
    // new stream.
    m_reader = CTransferFrameReader();
    m_received.clear();
    m_badFrames = 0;
    // Drops any earlier connection at once, together with its unread data, so a test can move the
    // PC from one relay to another.
    m_relay.abort();
    m_relay.connectToHost(QHostAddress::LocalHost, port);
    return QTest::qWaitFor([this] { return isConnected(); }, 5000);
}

int LvPcClient::registerAccount(const QString &token)
{
    IMMessage registration = makeRequest("register");
    registration.token = token;
    send(registration);
    IMMessage answer;
    // 0 when no answer with the register's seqid arrives within the default 10 seconds.
    return waitAnswer(registration.seqid, &answer) ? answer.status : 0;
}

void LvPcClient::send(const IMMessage &message)
{
    m_relay.write(message.toFrame(QDateTime::currentSecsSinceEpoch()));
}

bool LvPcClient::waitMessage(IMMessage *message, int timeoutMs, const std::function<bool(const IMMessage &)> &accept)
{
    return QTest::qWaitFor(
        [&] {
            for (int i = 0; i < m_received.size(); ++i) {
                // With a null accept the oldest message is taken. takeAt removes it so it is never
                // returned twice, and earlier messages that do not match stay queued.
                if (!accept || accept(m_received[i])) {
                    *message = m_received.takeAt(i);
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
}

bool LvPcClient::waitRequest(const QString &method, IMMessage *request, int timeoutMs)
{
    return waitMessage(request, timeoutMs, [&](const IMMessage &m) { return !m.isResponse && m.method == method; });
}

bool LvPcClient::waitAnswer(const QString &seqid, IMMessage *answer, int timeoutMs)
{
    return waitMessage(answer, timeoutMs, [&](const IMMessage &m) { return m.isResponse && m.seqid == seqid; });
}

void LvPcClient::answer(const IMMessage &request, int status)
{
    IMMessage response = IMMessage::responseTo(request, status, "PC-TEST");
    response.platformto = IMMessage::kPlatformPC;
    if (request.method == QLatin1String("exchange")) {
        response.ipaddr = "127.0.0.1";
        response.ipport = m_direct.serverPort();
    }
    send(response);
}

quint16 LvPcClient::listenDirect()
{
    // Port 0 lets the system pick the port. The result is 0 if listening failed.
    m_direct.listen(QHostAddress::LocalHost, 0);
    return m_direct.serverPort();
}

bool LvPcClient::receiveDirect(IMMessage *offer, QByteArray *bytes, int status, int timeoutMs)
{
    // Only the first pending connection is served.
    if (!QTest::qWaitFor([this] { return m_direct.hasPendingConnections(); }, timeoutMs))
        return false;
    QTcpSocket *socket = m_direct.nextPendingConnection();
    CTransferFrameReader reader;
    QByteArray payload;
    const bool offered = QTest::qWaitFor(
        [&] {
            reader.append(socket->read(reader.room()));
            // A frame that does not parse is consumed, and waiting goes on for the next one.
            return reader.next(&payload) && IMMessage::parse(payload, offer);
        },
        timeoutMs);
    if (!offered)
        return false;
    IMMessage answer = IMMessage::responseTo(*offer, status, "PC-TEST");
    socket->write(answer.toFrame(QDateTime::currentSecsSinceEpoch()));
    *bytes = reader.takeBuffered();
    const bool whole = QTest::qWaitFor(
        [&] {
            bytes->append(socket->readAll());
            // Extra bytes beyond filesize are kept in bytes.
            return bytes->size() >= offer->filesize;
        },
        timeoutMs);
    delete socket;
    return whole;
}

int LvPcClient::sendDirect(const QString &host, quint16 port, const QString &fileName, const QByteArray &bytes)
{
    QTcpSocket socket;
    socket.connectToHost(host, port);
    // 0 stands for any failure: no connection within 5 s, no parsed answer, or file bytes not
    // written.
    if (!QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000))
        return 0;
    IMMessage offer = makeRequest("send");
    offer.file = fileName;
    offer.filesize = qint32(bytes.size());
    socket.write(offer.toFrame(QDateTime::currentSecsSinceEpoch()));
    CTransferFrameReader reader;
    QByteArray payload;
    IMMessage answer;
    if (!QTest::qWaitFor(
            [&] {
                reader.append(socket.read(reader.room()));
                return reader.next(&payload) && IMMessage::parse(payload, &answer);
            },
            10000))
        return 0;
    // The file follows only a 200; any other status is returned without sending it.
    if (answer.status == 200) {
        socket.write(bytes);
        // Waits until Qt has handed every byte to the system, because the socket is destroyed on
        // return.
        if (!QTest::qWaitFor([&] { return socket.bytesToWrite() == 0; }, 10000))
            return 0;
    }
    return answer.status;
}

IMMessage LvPcClient::makeRequest(const QString &method) const
{
    IMMessage m;
    m.method = method;
    m.userfrom = m.userto = m_account;
    m.uidfrom = "PC-TEST";
    m.ipaddr = "127.0.0.1";
    // The register and every request carry the direct port when it is listening, otherwise 9394.
    m.ipport = m_direct.isListening() ? m_direct.serverPort() : 9394;
    return m;
}

void LvPcClient::onReadyRead()
{
    // Each read is capped by the reader's room, so the loop goes on until the socket is drained.
    // Complete frames are taken out after each read, which makes room for the next read.
    while (m_relay.bytesAvailable() > 0) {
        m_reader.append(m_relay.read(m_reader.room()));
        QByteArray payload;
        IMMessage message;
        while (m_reader.next(&payload)) {
            // Frames that do not parse are counted for sawGarbage.
            if (IMMessage::parse(payload, &message))
                m_received.append(message);
            else
                ++m_badFrames;
        }
    }
}
