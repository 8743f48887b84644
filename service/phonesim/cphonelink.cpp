/*
 * Blocking client side of a phone connection: one socket plus a reader that splits incoming bytes
 * into message payloads. send and writeRaw write whole frames and wait until they leave. wait and
 * waitAnswer pull parsed messages, while readRaw hands out raw bytes, starting with what the
 * reader already buffered.
 */
#include "cphonelink.h"

#include <QDateTime>
#include <QDeadlineTimer>

bool CPhoneLink::connectTo(const QString &host, quint16 port, int timeoutMs)
{
    m_socket.connectToHost(host, port);
    return m_socket.waitForConnected(timeoutMs);
}

bool CPhoneLink::send(const IMMessage &message)
{
    return writeRaw(message.toFrame(QDateTime::currentSecsSinceEpoch()));
}

bool CPhoneLink::writeRaw(const QByteArray &bytes)
{
    if (m_socket.write(bytes) != bytes.size())
        return false;
    // Waits until the socket's buffer drains, up to 10 s per wait, so true means the whole frame
    // was handed on.
    while (m_socket.bytesToWrite() > 0) {
        if (!m_socket.waitForBytesWritten(10000))
            return false;
    }
    return true;
}

QByteArray CPhoneLink::readRaw(qint64 max, int timeoutMs)
{
    QByteArray bytes = m_reader.takeBuffered();
    if (bytes.size() > max) {
        // What follows the raw bytes is messages again.
        m_reader.append(bytes.mid(int(max)));
        bytes.truncate(int(max));
    }
    if (!bytes.isEmpty())
        return bytes;
    if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(timeoutMs))
        return QByteArray();
    return m_socket.read(max);
}

bool CPhoneLink::wait(IMMessage *message, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        QByteArray payload;
        // Payloads that fail to parse are dropped and the next one is tried.
        while (m_reader.next(&payload)) {
            if (IMMessage::parse(payload, message))
                return true;
        }
        if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
        // Reads no more than the reader has room for.
        m_reader.append(m_socket.read(m_reader.room()));
    }
}

bool CPhoneLink::waitAnswer(const QString &seqid, IMMessage *answer, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // One deadline covers all waits. Messages that are not the wanted response are consumed and
    // lost.
    while (wait(answer, int(deadline.remainingTime()))) {
        if (answer->isResponse && answer->seqid == seqid)
            return true;
    }
    return false;
}
