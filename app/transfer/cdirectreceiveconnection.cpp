/*
 * Serves one connection a phone opened and owns its socket. It reads framed messages and passes a
 * "send" offer up through offered. Once answer() accepts, the raw file bytes go to a ".part" file
 * that is renamed when complete. The same socket can carry this program's own offers through
 * m_outgoing. One deadline timer guards every phase: messageTimeoutMs between messages,
 * stallTimeoutMs while a file arrives, and none while this program's offer awaits its answer. drop
 * ends everything: it nulls m_socket, which every method checks, and emits closed.
 */
#include "cdirectreceiveconnection.h"

#include <QDateTime>
#include <QDebug>
#include <QTcpSocket>

#include "csafefilename.h"

namespace {

const qint64 kReadChunk = 256 * 1024;

} // namespace

CDirectReceiveConnection::CDirectReceiveConnection(QTcpSocket *socket, const QString &folder,
                                                   const CDirectLimits &limits, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_folder(folder)
    , m_limits(limits)
    , m_outgoing(new CDirectOutgoing(socket, this))
{
    // Parented here, so the socket is destroyed with this object, also after drop.
    m_socket->setParent(this);
    // The socket itself never holds more than one chunk the program has not read.
    m_socket->setReadBufferSize(kReadChunk);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        qDebug() << "direct peer too slow, dropped";
        drop();
    });
    m_deadline.start(m_limits.messageTimeoutMs);
    connect(m_socket, &QTcpSocket::readyRead, this, &CDirectReceiveConnection::onReadyRead);
    connect(m_outgoing, &CDirectOutgoing::progress, this, &CDirectReceiveConnection::sendProgress);
    connect(m_outgoing, &CDirectOutgoing::finished, this, [this](const QString &seqid, bool ok, int status) {
        // After drop m_socket is null and the deadline must stay stopped.
        if (m_socket)
            m_deadline.start(m_limits.messageTimeoutMs);
        emit fileSent(seqid, ok, status);
        closeIfIdle();
    });
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        // The last bytes of a file may come with the close.
        onReadyRead();
        drop();
    });
}

CDirectReceiveConnection::~CDirectReceiveConnection()
{
    // A file cut off never takes its name.
    if (m_part.isOpen())
        m_part.remove();
}

void CDirectReceiveConnection::onReadyRead()
{
    // Bytes go either to the file, capped to what is still owed, or to the frame reader, capped to
    // its room; readMessages can switch between the two, so each round checks again.
    while (m_socket && m_socket->bytesAvailable() > 0) {
        if (m_part.isOpen()) {
            writeFileBytes(m_socket->read(qMin(m_remaining, kReadChunk)));
            continue;
        }
        m_reader.append(m_socket->read(qMin<qint64>(m_reader.room(), kReadChunk)));
        readMessages();
    }
}

void CDirectReceiveConnection::readMessages()
{
    QByteArray payload;
    IMMessage message{IMMessage::Blank()};
    // Stops once a file has begun, since the bytes after an accepted offer are file data, not
    // frames.
    while (m_socket && !m_part.isOpen() && m_reader.next(&payload)) {
        // An invalid frame is dropped without an answer, and counts as junk.
        if (IMMessage::parse(payload, &message))
            handleMessage(message);
        else
            m_invalidBytes += payload.size();
    }
    const qint64 junk = m_reader.droppedBytes() + m_invalidBytes;
    // A single oversized frame drops the peer at once; smaller junk adds up over the whole
    // connection.
    if (m_socket && (m_reader.oversizeFrames() > 0 || junk > m_limits.maxJunkBytes)) {
        qDebug() << "direct peer sends no messages, dropped";
        drop();
    }
}

void CDirectReceiveConnection::handleMessage(const IMMessage &message)
{
    if (message.isResponse) {
        m_outgoing->takeAnswer(message);
        return;
    }
    // Other requests, and offers made while one is open, while this program's offer is busy or
    // while closing, are ignored without an answer.
    if (message.method != QLatin1String("send") || m_offerOpen || m_outgoing->isBusy() || m_closing)
        return;
    m_offer = message;
    m_offerOpen = true;
    m_deadline.start(m_limits.messageTimeoutMs);
    emit offered(message);
}

bool CDirectReceiveConnection::answer(const QString &guid, bool accept)
{
    if (!m_socket || !m_offerOpen || guid != m_offer.seqid)
        return false;
    m_offerOpen = false;
    // A size of zero or above maxFileBytes is answered with 500 even when the user accepts.
    const bool fits = m_offer.filesize > 0 && m_offer.filesize <= m_limits.maxFileBytes;
    m_name = CSafeFileName::baseName(m_offer.file);
    bool ok = accept && fits;
    if (ok) {
        m_part.setFileName(CSafeFileName::freePath(m_folder, m_name + ".part"));
        // NewOnly on a free path never overwrites an existing file; failing to open also answers
        // 500.
        ok = m_part.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    }
    const IMMessage response = IMMessage::responseTo(m_offer, ok ? 200 : 500, IMMessage::localUid());
    m_socket->write(response.toFrame(QDateTime::currentSecsSinceEpoch()));
    if (!ok) {
        emit fileFailed(m_offer.seqid);
        // The offer is closed, so the phone may offer again on this connection.
        return false;
    }
    m_remaining = m_offer.filesize;
    m_deadline.start(m_limits.stallTimeoutMs);
    // File bytes that came with the offer are already in the reader.
    writeFileBytes(m_reader.takeBuffered());
    return true;
}

bool CDirectReceiveConnection::canOffer() const
{
    return m_socket && !m_offerOpen && !m_part.isOpen() && !m_outgoing->isBusy() && !m_closing;
}

void CDirectReceiveConnection::closeWhenIdle()
{
    m_closing = true;
    closeIfIdle();
}

// An offer of the phone's still unanswered is not waited for.
void CDirectReceiveConnection::closeIfIdle()
{
    if (!m_closing || !m_socket || m_part.isOpen() || m_outgoing->isBusy())
        return;
    m_deadline.stop();
    // Gently, so that what was written last still reaches the phone.
    m_socket->disconnectFromHost();
}

bool CDirectReceiveConnection::offerFile(const QString &seqid, const QByteArray &frame, const QString &filePath,
                                         qint64 size)
{
    if (!canOffer() || !m_outgoing->start(seqid, frame, filePath, size))
        return false;
    // The phone says nothing while it takes a file: its answer has its own time limit.
    m_deadline.stop();
    return true;
}

void CDirectReceiveConnection::writeFileBytes(const QByteArray &bytes)
{
    // Example: with 100 bytes owed, a 300-byte read writes 100 and hands the other 200 back to the
    // reader as frames.
    const int take = int(qMin<qint64>(bytes.size(), m_remaining));
    if (take > 0 && m_part.write(bytes.constData(), take) != take) {
        qDebug() << "direct receive cannot write" << m_part.fileName();
        drop();
        return;
    }
    m_remaining -= take;
    emit progress(m_offer.seqid, m_offer.filesize - m_remaining, m_offer.filesize);
    // Restarted for every chunk, so the stall limit counts from the last bytes received.
    m_deadline.start(m_limits.stallTimeoutMs);
    if (m_remaining > 0)
        return;
    finishFile();
    // What follows the file is read as messages again.
    m_reader.append(bytes.mid(take, m_reader.room()));
    readMessages();
    closeIfIdle();
}

void CDirectReceiveConnection::finishFile()
{
    m_part.close();
    // An empty path means no free name could be taken; the part file is then removed and the file
    // reported failed.
    const QString path = CSafeFileName::renameToFree(m_part.fileName(), m_folder, m_name);
    m_deadline.start(m_limits.messageTimeoutMs);
    if (path.isEmpty()) {
        m_part.remove();
        emit fileFailed(m_offer.seqid);
        return;
    }
    emit fileReceived(m_offer.seqid, path);
}

void CDirectReceiveConnection::drop()
{
    if (!m_socket)
        return;
    m_deadline.stop();
    if (m_part.isOpen()) {
        m_part.remove();
        emit fileFailed(m_offer.seqid);
    }
    QTcpSocket *socket = m_socket;
    // Nulled before connectionLost and closed, so any slot that calls back in sees the connection
    // as gone and drop cannot run twice.
    m_socket = nullptr;
    m_outgoing->connectionLost();
    socket->disconnect(this);
    // abort discards anything unsent, unlike the disconnectFromHost in closeIfIdle.
    socket->abort();
    emit closed();
}
