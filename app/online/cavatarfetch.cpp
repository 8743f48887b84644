/*
 * Downloads one avatar over http(s) through a single owned network manager and one tracked reply.
 * A silence timer, restarted on every progress report, aborts a stalled reply. Progress also
 * aborts once the size limit is passed. On finish, the bytes are checked and decoded, and the
 * centre square is saved under a new file name. fetched reports that file, or an empty string on
 * any failure.
 */
#include "cavatarfetch.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QNetworkReply>
#include <QSaveFile>
#include <QUrl>

CAvatarFetch::CAvatarFetch(const QString &folder, QObject *parent)
    : QObject(parent)
    , m_folder(folder)
{
    m_silence.setSingleShot(true);
    m_silence.setInterval(kSilenceMs);
    // Aborting makes the reply finish with an error, so onFinished reports an empty result.
    connect(&m_silence, &QTimer::timeout, this, [this] {
        if (m_reply)
            m_reply->abort();
    });
}

void CAvatarFetch::fetch(const QString &url)
{
    cancel();
    const QUrl address(url);
    if (!address.isValid()
        || (address.scheme() != QLatin1String("https") && address.scheme() != QLatin1String("http"))) {
        emit fetched(QString());
        return;
    }
    QNetworkRequest request(address);
    // Redirects may not go from https to http, and at most five are followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    m_reply = m_manager.get(request);
    QNetworkReply *reply = m_reply;
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        m_silence.start();
        if (received > kMaxBytes || total > kMaxBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, &CAvatarFetch::onFinished);
    m_silence.start();
}

void CAvatarFetch::cancel()
{
    m_silence.stop();
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    // Disconnected before aborting, so a cancelled reply never reaches onFinished or emits
    // fetched.
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void CAvatarFetch::forget()
{
    cancel();
    QDir(m_folder).removeRecursively();
}

void CAvatarFetch::onFinished()
{
    m_silence.stop();
    // m_reply is a QPointer, so a reply already cleared by cancel reads as null here.
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    if (!reply)
        return;
    reply->deleteLater();
    // One byte past the limit is read, so an oversized body fails the size check below instead of
    // being cut short.
    const QByteArray bytes = reply->error() == QNetworkReply::NoError ? reply->read(kMaxBytes + 1) : QByteArray();
    // A new name each time: the header's image cache keeps a file it has shown.
    const QString file = m_folder + QStringLiteral("/avatar-%1.png").arg(++m_count);
    // The folder is emptied before each store, so at most one avatar file stays on disk.
    QDir(m_folder).removeRecursively();
    const bool stored = bytes.size() <= kMaxBytes && store(bytes, file);
    emit fetched(stored ? file : QString());
}

bool CAvatarFetch::store(const QByteArray &bytes, const QString &file)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // The header alone gives the size, so an oversized picture is refused before it is decoded.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxSide || size.height() > kMaxSide)
        return false;
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    QDir().mkpath(QFileInfo(file).path());
    // The middle square, as the round header picture shows it.
    const QImage scaled =
        image.scaled(kShownSide, kShownSide, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // The picture is scaled to cover 128×128, then the centre is cut out. For example, 400×200
    // becomes 256×128, copied from x = 64.
    const QImage square =
        scaled.copy((scaled.width() - kShownSide) / 2, (scaled.height() - kShownSide) / 2, kShownSide, kShownSide);
    QSaveFile out(file);
    // QSaveFile writes to a temporary file, and the target appears only on commit.
    return out.open(QIODevice::WriteOnly) && square.save(&out, "PNG") && out.commit();
}
