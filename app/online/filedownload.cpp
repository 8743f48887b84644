/*
 * Downloads into a temporary file opened for appending and asks only for the missing bytes with a
 * Range header when a part is already there. The first chunk goes through acceptReply, which
 * checks the status and range. refuse() records a reason, may empty the part and aborts.
 * conclude() then reports at most one outcome, renaming the temporary file to the target on
 * success.
 */
#include "filedownload.h"

#include <QDebug>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <cstdio>

#include "ccontentrange.h"

Filedownload::Filedownload(const QString &targetPath, const QUrl &url, const QMap<QString, QString> &headers,
                           const DownloadCallbacks &callbacks)
    : m_targetPath(targetPath)
    , m_tempPath(tempPath(targetPath))
    , m_url(url)
    , m_headers(headers)
    , m_callbacks(callbacks)
{ }

void Filedownload::run()
{
    // An existing target counts as done: it is reported finished with its size and no request is
    // made.
    if (QFileInfo::exists(m_targetPath)) {
        if (m_callbacks.finished)
            m_callbacks.finished(true, QFileInfo(m_targetPath).size(), m_targetPath);
        return;
    }
    m_tempFile.setFileName(m_tempPath);
    if (!m_tempFile.open(QIODevice::Append)) {
        fail(-1, m_tempFile.errorString());
        return;
    }
    // Size of the part already on disk; e.g. 1000 bytes sends "bytes=1000-", and progress adds
    // 1000 to what this request receives.
    m_bytesOnDisk = m_tempFile.size();
    QNetworkRequest request(m_url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // A resumed part must continue the same bytes, not a recompressed stream.
    request.setRawHeader("Accept-Encoding", "identity");
    if (m_bytesOnDisk > 0)
        request.setRawHeader("Range", "bytes=" + QByteArray::number(m_bytesOnDisk) + "-");
    for (auto it = m_headers.cbegin(); it != m_headers.cend(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());

    QNetworkAccessManager manager;
    QEventLoop loop;
    m_reply = manager.get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &Filedownload::httpReadyRead);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &Filedownload::networkReplyProgress);
    connect(m_reply, &QNetworkReply::sslErrors, this, [](const QList<QSslError> &errors) {
        for (const QSslError &error : errors)
            std::fprintf(stderr, "SSL error: %s\n", qPrintable(error.errorString()));
    });
    connect(m_reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // stop() emits from another thread: queued into this loop.
    connect(this, &Filedownload::signStop, &loop, &QEventLoop::quit);
    // A stop that came before the connection above is seen only through m_stopped.
    if (!m_stopped)
        loop.exec();
    conclude();
    delete m_reply;
    m_reply = nullptr;
}

void Filedownload::stop()
{
    m_stopped = true;
    emit signStop();
}

void Filedownload::httpReadyRead()
{
    if (!m_accepted && m_refusal.isEmpty() && !acceptReply())
        return;
    // After a refusal, later data is not written.
    if (!m_refusal.isEmpty())
        return;
    const QByteArray data = m_reply->readAll();
    // Writing past the announced total would corrupt the file, so the part is dropped; e.g. an
    // expected 5000 with 4900 on disk refuses a 200-byte chunk.
    if (m_expectedSize >= 0 && m_tempFile.size() + data.size() > m_expectedSize) {
        refuse(QStringLiteral("more bytes than the server announced"), true);
        return;
    }
    if (m_tempFile.write(data) != data.size())
        refuse(m_tempFile.errorString(), false);
}

void Filedownload::networkReplyProgress(qint64 received, qint64 total)
{
    if (m_callbacks.progress && m_refusal.isEmpty())
        m_callbacks.progress(m_bytesOnDisk + received, total < 0 ? -1 : m_bytesOnDisk + total);
}

// Decides from the status and headers whether the body continues, restarts
// or must not be written at all.
bool Filedownload::acceptReply()
{
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 206) {
        CContentRange range;
        // The range must start exactly where the part on disk ends, or the bytes would not join
        // up.
        if (!CContentRange::parse(m_reply->rawHeader("Content-Range"), &range) || range.first != m_bytesOnDisk) {
            refuse(QStringLiteral("the server sent another range than asked for"), true);
            return false;
        }
        // The expected size is the whole file's total from Content-Range and is compared with the
        // full temporary file.
        m_expectedSize = range.total;
    } else if (status == 200) {
        // The server ignored the Range: the part on disk is replaced.
        if (m_bytesOnDisk > 0 && !m_tempFile.resize(0)) {
            refuse(m_tempFile.errorString(), false);
            return false;
        }
        m_bytesOnDisk = 0;
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        m_expectedSize = length.isValid() ? length.toLongLong() : -1;
    } else {
        // 416 means the asked range cannot be served, so the part is dropped and the next attempt
        // starts over; other statuses keep the part.
        refuse(QStringLiteral("HTTP status %1").arg(status), status == 416);
        return false;
    }
    m_accepted = true;
    return true;
}

void Filedownload::refuse(const QString &why, bool dropPart)
{
    m_refusal = why;
    if (dropPart)
        m_tempFile.resize(0);
    // Aborting finishes the reply, which quits the loop in run().
    m_reply->abort();
}

void Filedownload::conclude()
{
    // A reply without a body (a refused range) never reached httpReadyRead.
    if (!m_accepted && m_refusal.isEmpty() && m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        acceptReply();
    // Bytes still buffered when the reply finished are written before the size is taken.
    if (m_accepted && m_refusal.isEmpty() && m_reply->bytesAvailable() > 0)
        httpReadyRead();
    const qint64 size = m_tempFile.size();
    m_tempFile.close();
    // The order picks the reason: a refusal wins over a stop, and a stop wins over a network
    // error. Only a complete, renamed file counts as finished.
    if (!m_refusal.isEmpty())
        fail(-1, m_refusal);
    else if (m_stopped)
        fail(QNetworkReply::OperationCanceledError, QStringLiteral("stopped"));
    else if (m_reply->error() != QNetworkReply::NoError)
        fail(m_reply->error(), m_reply->errorString());
    else if (m_expectedSize >= 0 && size != m_expectedSize)
        fail(-1, QStringLiteral("the connection ended after %1 of %2 bytes").arg(size).arg(m_expectedSize));
    else if (!QFile::rename(m_tempPath, m_targetPath))
        fail(-1, QStringLiteral("cannot put the file in place"));
    else if (m_callbacks.finished)
        m_callbacks.finished(true, size, m_targetPath);
    // An empty part is removed; a non-empty one stays so a later run can resume it.
    if (QFileInfo(m_tempPath).size() == 0)
        QFile::remove(m_tempPath);
}

void Filedownload::fail(int code, const QString &text)
{
    qDebug() << "download of" << m_url.toString() << "failed:" << text;
    if (m_callbacks.error)
        m_callbacks.error(code, text, m_targetPath);
}
