/*
 * Makes the phone's HTTP calls, each with its own QNetworkAccessManager and a wait of at most
 * kTimeoutMs in waitFor. upload reads the whole file and posts it as a single-chunk multipart
 * form: name, md5, size, chunk 0 of 1, and a file part named by its md5. It takes the url from the
 * JSON reply's data when code is 0. download reads the body into memory, taking at most one byte
 * over the limit, and writes it through QSaveFile only when every check passed.
 */
#include "cphoneservice.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTimer>

namespace {

QHttpPart textPart(const QString &name, const QByteArray &value)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(name));
    part.setBody(value);
    return part;
}

// Waits for reply to finish within the time; false on time-out.
bool waitFor(QNetworkReply *reply)
{
    QEventLoop loop;
    // Either the timer or the reply's finished signal quits the loop; a reply that has already
    // finished skips the loop entirely.
    QTimer::singleShot(CPhoneService::kTimeoutMs, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    return reply->isFinished();
}

} // namespace

QString CPhoneService::upload(const QString &serviceBase, const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = file.readAll();
    const QByteArray md5 = QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
    QHttpMultiPart form(QHttpMultiPart::FormDataType);
    form.append(textPart("name", QFileInfo(filePath).fileName().toUtf8()));
    form.append(textPart("md5", md5));
    form.append(textPart("size", QByteArray::number(bytes.size())));
    form.append(textPart("chunk", "0"));
    form.append(textPart("chunks", "1"));
    QHttpPart content;
    content.setHeader(QNetworkRequest::ContentDispositionHeader,
                      QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(QString::fromLatin1(md5)));
    content.setBody(bytes);
    form.append(content);
    QNetworkAccessManager network;
    QNetworkReply *reply = network.post(QNetworkRequest(QUrl(serviceBase + "/api/v1/upload")), &form);
    const bool done = waitFor(reply);
    // At most 64 KiB of the reply is read. After a time-out the object is empty, so code reads as
    // -1 and the upload fails.
    const QJsonObject envelope = QJsonDocument::fromJson(done ? reply->read(64 * 1024) : QByteArray()).object();
    // The reply is aborted and deleted before the manager it belongs to goes out of scope.
    reply->abort();
    delete reply;
    if (envelope.value("code").toInt(-1) != 0)
        return QString();
    return envelope.value("data").toObject().value("url").toString();
}

bool CPhoneService::download(const QString &url, const QString &path, qint64 maxBytes)
{
    const QUrl address(url);
    if (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https"))
        return false;
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(QNetworkRequest(address));
    // One byte over the limit is taken so that an oversize body can be detected. With maxBytes 100
    // and a 150-byte body, 101 bytes are read and the check fails.
    reply->setReadBufferSize(maxBytes + 1);
    const bool done = waitFor(reply);
    const QByteArray bytes = done ? reply->read(maxBytes + 1) : QByteArray();
    const bool ok = done && reply->error() == QNetworkReply::NoError
        && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200 && bytes.size() <= maxBytes;
    reply->abort();
    delete reply;
    QSaveFile file(path);
    // Short-circuiting means a failed check never opens the file. QSaveFile only replaces path on
    // commit.
    return ok && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}
