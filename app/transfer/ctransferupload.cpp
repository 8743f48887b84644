/*
 * Posts a file as a multipart form and reads the service's JSON reply for the download address.
 * uploadName hashes the file to name it. start builds the form. onFinished accepts only code 0
 * with a non-empty data.url, and fail() handles every other end, including the silence time-out.
 * Both run once through m_done, emit finished and delete the object.
 */
#include "ctransferupload.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

#include "cformpart.h"

CTransferUpload::CTransferUpload(QNetworkAccessManager *network, QObject *parent)
    : QObject(parent)
    , m_network(network)
{
    m_silence.setSingleShot(true);
    connect(&m_silence, &QTimer::timeout, this, &CTransferUpload::fail);
}

CTransferUpload::~CTransferUpload()
{
    if (m_reply && !m_done)
        m_reply->disconnect(this);
}

QString CTransferUpload::uploadName(const QString &filePath, QString *md5)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Md5);
    // Reads 4096-byte blocks so a large file is hashed without loading it whole; an empty read
    // before atEnd counts as failure.
    while (!file.atEnd()) {
        const QByteArray block = file.read(4096);
        if (block.isEmpty())
            return QString();
        hash.addData(block);
    }
    *md5 = QString::fromLatin1(hash.result().toHex());
    const QString name = QFileInfo(filePath).fileName();
    const int dot = name.lastIndexOf('.');
    // Only the last extension is kept: "a.tar.gz" gives the digest plus ".gz", and a name without
    // a dot gives the bare digest.
    return *md5 + (dot >= 0 ? name.mid(dot) : QString());
}

void CTransferUpload::start(const QString &url, const QString &filePath, int timeoutMs)
{
    QString md5;
    const QString name = uploadName(filePath, &md5);
    auto *file = new QFile(filePath);
    if (name.isEmpty() || !file->open(QIODevice::ReadOnly)) {
        delete file;
        // Queued, so finished never fires from inside start() itself.
        QMetaObject::invokeMethod(this, &CTransferUpload::fail, Qt::QueuedConnection);
        return;
    }
    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    form->append(CFormPart::text("name", name.toLatin1()));
    form->append(CFormPart::text("md5", md5.toLatin1()));
    form->append(CFormPart::text("size", QByteArray::number(file->size())));
    form->append(CFormPart::text("chunk", "0"));
    form->append(CFormPart::text("chunks", "1"));
    QHttpPart content;
    content.setHeader(QNetworkRequest::ContentDispositionHeader,
                      QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(name));
    content.setBodyDevice(file);
    // The form owns the file and the reply owns the form, so both are freed when the reply is
    // deleted.
    file->setParent(form);
    form->append(content);
    m_reply = m_network->post(QNetworkRequest(QUrl(url)), form);
    form->setParent(m_reply);
    m_silence.setInterval(timeoutMs);
    m_silence.start();
    connect(m_reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
        m_silence.start();
        emit progress(sent, total);
    });
    connect(m_reply, &QNetworkReply::finished, this, &CTransferUpload::onFinished);
}

void CTransferUpload::onFinished()
{
    m_silence.stop();
    if (m_done)
        return;
    // At most kReplyLimit bytes are read; a longer body is cut short, fails to parse and so leads
    // to fail().
    const QByteArray body = m_reply->read(kReplyLimit);
    const QJsonObject envelope = QJsonDocument::fromJson(body).object();
    const QString url = envelope.value("data").toObject().value("url").toString();
    if (m_reply->error() != QNetworkReply::NoError || envelope.value("code").toInt(-1) != 0 || url.isEmpty())
        return fail();
    m_done = true;
    m_reply->deleteLater();
    emit finished(true, url);
    deleteLater();
}

void CTransferUpload::fail()
{
    if (m_done)
        return;
    m_done = true;
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    emit finished(false, QString());
    deleteLater();
}
