/*
 * Streams one GET into a part file, restarting a single-shot silence timer on each chunk.
 * Whichever comes first of time-out, size overrun, write failure or the reply's end reaches end().
 * end() runs once: it frees the reply, keeps the part file only when ok, emits finished and
 * deletes the object.
 */
#include "ctransferdownload.h"

#include <QNetworkAccessManager>

CTransferDownload::CTransferDownload(QNetworkAccessManager *network, QObject *parent)
    : QObject(parent)
    , m_network(network)
{
    m_silence.setSingleShot(true);
    // Fires only after timeoutMs without data, since every readyRead restarts it.
    connect(&m_silence, &QTimer::timeout, this, [this] { end(false); });
}

CTransferDownload::~CTransferDownload()
{
    // A download ended through end() has already kept or removed its part file; one destroyed
    // mid-way drops its partial file here.
    if (m_done)
        return;
    if (m_reply)
        m_reply->disconnect(this);
    m_part.close();
    m_part.remove();
}

void CTransferDownload::start(const QUrl &url, const QString &partPath, qint64 maxBytes, int timeoutMs)
{
    m_maxBytes = maxBytes;
    m_part.setFileName(partPath);
    const QString scheme = url.scheme().toLower();
    // An offer may name any address; a local file or another scheme is no download.
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty()
        || !m_part.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // Queued, so finished never fires from inside start() itself.
        QMetaObject::invokeMethod(
            this, [this] { end(false); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    m_reply = m_network->get(request);
    m_silence.setInterval(timeoutMs);
    m_silence.start();
    connect(m_reply, &QNetworkReply::readyRead, this, &CTransferDownload::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &CTransferDownload::onFinished);
}

void CTransferDownload::onReadyRead()
{
    m_silence.start();
    const QByteArray bytes = m_reply->readAll();
    m_received += bytes.size();
    // The count is checked before writing, so a chunk that would pass maxBytes is never written.
    if (m_received > m_maxBytes || m_part.write(bytes) != bytes.size())
        return end(false);
    emit progress(m_received, m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
}

void CTransferDownload::onFinished()
{
    if (m_done)
        return;
    // Drains bytes still buffered in the reply; that can end the download with false, which m_done
    // then shows.
    onReadyRead();
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    end(!m_done && m_reply->error() == QNetworkReply::NoError && status == 200);
}

void CTransferDownload::end(bool ok)
{
    if (m_done)
        return;
    m_done = true;
    m_silence.stop();
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    m_part.close();
    if (!ok)
        m_part.remove();
    emit finished(ok);
    deleteLater();
}
