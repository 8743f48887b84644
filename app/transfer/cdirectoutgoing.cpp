/*
 * Drives one offer at a time over a borrowed socket. start writes the frame and arms the answer
 * timer. takeAnswer matches the reply by seqid and, on 200, begins the data; each bytesWritten
 * then pulls the next chunk until size bytes are out. A non-empty m_seqid marks an offer under
 * way. finish clears it, stops the timer, closes the file and emits finished once per offer.
 */
#include "cdirectoutgoing.h"

#include <QDebug>
#include <QTcpSocket>
#include <limits>

namespace {

const qint64 kChunk = 256 * 1024;

} // namespace

CDirectOutgoing::CDirectOutgoing(QTcpSocket *socket, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
{
    m_answerTimer.setSingleShot(true);
    connect(&m_answerTimer, &QTimer::timeout, this, [this] { finish(false); });
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
        // Only after a 200 answer; before it, or after a refusal, the written bytes belong to the
        // frame.
        if (m_status == 200)
            writeNextChunk();
    });
}

bool CDirectOutgoing::start(const QString &seqid, const QByteArray &frame, const QString &filePath, qint64 size)
{
    // The offer carries a 32-bit size: larger files cannot be offered.
    if (isBusy() || seqid.isEmpty() || size < 0 || size > std::numeric_limits<qint32>::max())
        return false;
    m_file.setFileName(filePath);
    if (!m_file.open(QIODevice::ReadOnly))
        return false;
    m_seqid = seqid;
    m_size = size;
    m_sent = 0;
    m_status = 0;
    m_socket->write(frame);
    m_answerTimer.start(kAnswerTimeoutMs);
    return true;
}

bool CDirectOutgoing::takeAnswer(const IMMessage &message)
{
    // Requests, answers to other offers and a second answer to this one are not taken.
    if (!isBusy() || m_status != 0 || !message.isResponse || message.seqid != m_seqid
        || message.origmethod != QLatin1String("send"))
        return false;
    m_answerTimer.stop();
    m_status = message.status;
    if (m_status != 200) {
        finish(false);
        return true;
    }
    qDebug() << "sendFileData file size =" << m_size;
    writeNextChunk();
    return true;
}

void CDirectOutgoing::writeNextChunk()
{
    // Keeps at most one chunk queued in the socket.
    if (!isBusy() || m_socket->bytesToWrite() > 0)
        return;
    // A zero-size file finishes as soon as the socket has drained after the 200.
    if (m_sent >= m_size) {
        finish(true);
        return;
    }
    // Example: a 600 KiB file goes out as 256, 256 and 88 KiB; an empty read before size bytes
    // fails the offer.
    const QByteArray chunk = m_file.read(qMin(kChunk, m_size - m_sent));
    if (chunk.isEmpty()) {
        finish(false);
        return;
    }
    m_sent += chunk.size();
    m_socket->write(chunk);
    emit progress(m_seqid, m_sent, m_size);
}

void CDirectOutgoing::connectionLost()
{
    // The phone closing after the last byte is how it ends a transfer.
    finish(m_status == 200 && m_sent >= m_size && m_socket->bytesToWrite() == 0);
}

void CDirectOutgoing::finish(bool ok)
{
    if (!isBusy())
        return;
    qDebug() << "file nWrote =" << m_sent;
    const QString seqid = m_seqid;
    const int status = m_status;
    // Cleared before the emit, so a slot can start the next offer at once.
    m_seqid.clear();
    m_answerTimer.stop();
    m_file.close();
    emit finished(seqid, ok, status);
}
