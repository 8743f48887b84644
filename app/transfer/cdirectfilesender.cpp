#include "cdirectfilesender.h"

#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <limits>

namespace {

const qint64 kChunk = 256 * 1024;

} // namespace

CDirectFileSender::CDirectFileSender(const QString &account, const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_file(filePath)
{
    m_offer.method = QStringLiteral("send");
    m_offer.userfrom = m_offer.userto = account;
    m_offer.file = QFileInfo(filePath).fileName();
    m_offer.filedesc = QStringLiteral("Image file");
    m_answerTimer.setSingleShot(true);
    connect(&m_answerTimer, &QTimer::timeout, this, [this] { finish(false); });
    connect(&m_socket, &QTcpSocket::connected, this, &CDirectFileSender::onConnected);
    connect(&m_socket, &QTcpSocket::readyRead, this, &CDirectFileSender::onReadyRead);
    connect(&m_socket, &QTcpSocket::bytesWritten, this, &CDirectFileSender::onBytesWritten);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &CDirectFileSender::onError);
}

void CDirectFileSender::start(const QString &host, quint16 port)
{
    // The wire carries a 32-bit size: larger files cannot be offered.
    if (!m_file.open(QIODevice::ReadOnly) || m_file.size() > std::numeric_limits<qint32>::max()) {
        finish(false);
        return;
    }
    m_offer.filesize = qint32(m_file.size());
    m_socket.connectWithTimeout(host, port);
}

void CDirectFileSender::onConnected()
{
    m_connected = true;
    emit connected(true);
    m_socket.write(m_offer.toFrame(QDateTime::currentSecsSinceEpoch()));
    m_answerTimer.start(kAnswerTimeoutMs);
}

void CDirectFileSender::onReadyRead()
{
    while (m_socket.bytesAvailable() > 0 && !m_done) {
        m_reader.append(m_socket.read(m_reader.room()));
        QByteArray payload;
        IMMessage answer;
        while (m_status == 0 && m_reader.next(&payload)) {
            if (!IMMessage::parse(payload, &answer) || !answer.isResponse || answer.seqid != m_offer.seqid
                || answer.origmethod != QLatin1String("send"))
                continue;
            m_answerTimer.stop();
            m_status = answer.status;
            emit answered(m_status);
            if (m_status != 200) {
                finish(false);
                return;
            }
            writeNextChunk();
        }
    }
}

void CDirectFileSender::writeNextChunk()
{
    // Keeps at most one chunk queued in the socket.
    if (m_socket.bytesToWrite() > 0 || m_done)
        return;
    if (m_sent >= m_offer.filesize) {
        finish(true);
        return;
    }
    const QByteArray chunk = m_file.read(qMin(kChunk, m_offer.filesize - m_sent));
    if (chunk.isEmpty()) {
        finish(false);
        return;
    }
    m_sent += chunk.size();
    m_socket.write(chunk);
    emit progress(m_sent, m_offer.filesize);
}

void CDirectFileSender::onBytesWritten()
{
    if (m_status == 200)
        writeNextChunk();
}

void CDirectFileSender::onError()
{
    if (!m_connected)
        emit connected(false);
    // The peer closing after the last byte is how a phone ends a transfer.
    finish(m_status == 200 && m_sent >= m_offer.filesize && m_socket.bytesToWrite() == 0);
}

void CDirectFileSender::finish(bool ok)
{
    if (m_done)
        return;
    m_done = true;
    m_answerTimer.stop();
    m_file.close();
    if (ok)
        m_socket.disconnectFromHost();
    else
        m_socket.abort();
    emit finished(ok, m_status);
}
