/*
 * Drives one raw connection as a phone. Offers go out stamped with time 1. m_reader keeps bytes
 * between reads, so a frame that arrived together with an earlier one is returned by the next
 * readMessage.
 */
#include "lvrawpeer.h"

#include <QHostAddress>
#include <QTest>

bool LvRawPeer::connectTo(quint16 port)
{
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    return m_socket.waitForConnected(3000);
}

IMMessage LvRawPeer::offerOf(const QString &file, qint32 size, const QString &seqid)
{
    IMMessage offer;
    offer.method = "send";
    // An empty seqid keeps IMMessage's own.
    if (!seqid.isEmpty())
        offer.seqid = seqid;
    offer.userfrom = offer.userto = "phone@example.com";
    offer.platformfrom = 2;
    offer.file = file;
    offer.filesize = size;
    return offer;
}

int LvRawPeer::offer(const QString &file, qint32 size, const QString &seqid)
{
    m_socket.write(offerOf(file, size, seqid).toFrame(1));
    IMMessage answer;
    // -1 when no frame parses within 5 s.
    return readMessage(&answer) ? answer.status : -1;
}

bool LvRawPeer::readMessage(IMMessage *message, int timeoutMs)
{
    QByteArray payload;
    return QTest::qWaitFor(
        [&] {
            m_reader.append(m_socket.read(m_reader.room()));
            // A frame that does not parse is dropped, and waiting continues.
            return m_reader.next(&payload) && IMMessage::parse(payload, message);
        },
        timeoutMs);
}

void LvRawPeer::write(const QByteArray &bytes)
{
    m_socket.write(bytes);
    m_socket.waitForBytesWritten(3000);
}

bool LvRawPeer::waitClosed(int timeoutMs)
{
    return QTest::qWaitFor([this] { return m_socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
}
