/*
 * Blocking HTTP calls for the service tests. Each request method builds a QNetworkRequest from the
 * base URL plus a path, applies the SSL configuration only after setSslConfiguration has been
 * called, and hands the reply to finish. finish runs a local event loop until the reply ends or 60
 * seconds pass, then copies the status, body, lower-cased headers and error text into a Reply.
 * rawGetStatus bypasses the manager with a hand-written request on a TCP socket, and login sends a
 * hashed password and reads a token from the reply's data field.
 */
#include "serviceclient.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

QJsonObject ServiceClient::Reply::json() const
{
    // A body that is not a JSON object gives an empty object, so code() is -1 and data() is
    // undefined.
    return QJsonDocument::fromJson(body).object();
}

int ServiceClient::Reply::code() const
{
    const QJsonObject object = json();
    // toInt(-1) also turns a string or fractional code into -1.
    return object.contains("code") ? object.value("code").toInt(-1) : -1;
}

ServiceClient::ServiceClient(const QString &baseUrl)
    : m_baseUrl(baseUrl)
{ }

ServiceClient::Reply ServiceClient::finish(QNetworkReply *reply)
{
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // If the timer wins, the Reply holds whatever had arrived by then, and its status is 0 when no
    // status line came.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    // A reply that finished before the connect will not emit again, so running the loop would wait
    // the full 60 seconds.
    if (!reply->isFinished())
        loop.exec();
    Reply result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    for (const auto &header : reply->rawHeaderPairs())
        result.headers.insert(header.first.toLower(), header.second);
    if (reply->error() != QNetworkReply::NoError)
        result.error = reply->errorString();
    reply->deleteLater();
    return result;
}

ServiceClient::Reply ServiceClient::postJson(const QString &path, const QJsonObject &body)
{
    QNetworkRequest request(QUrl(m_baseUrl + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setRawHeader("Accept", "application/json");
    if (m_useSsl)
        request.setSslConfiguration(m_ssl);
    return finish(m_manager.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact)));
}

ServiceClient::Reply ServiceClient::postMultipart(const QString &path, const QList<Part> &parts)
{
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const Part &part : parts) {
        QHttpPart http;
        QString disposition = QStringLiteral("form-data; name=\"%1\"").arg(part.name);
        // A null fileName gives a text part with no filename attribute; an empty one still adds
        // filename="".
        if (!part.fileName.isNull())
            disposition += QStringLiteral("; filename=\"%1\"").arg(part.fileName);
        http.setHeader(QNetworkRequest::ContentDispositionHeader, disposition);
        http.setBody(part.content);
        multi->append(http);
    }
    QNetworkRequest request(QUrl(m_baseUrl + path));
    if (m_useSsl)
        request.setSslConfiguration(m_ssl);
    QNetworkReply *reply = m_manager.post(request, multi);
    // The multipart is parented to the reply, so the deleteLater in finish frees both.
    multi->setParent(reply);
    return finish(reply);
}

ServiceClient::Reply ServiceClient::get(const QString &path, const QByteArray &range)
{
    return getUrl(m_baseUrl + path, range);
}

ServiceClient::Reply ServiceClient::getUrl(const QString &url, const QByteArray &range)
{
    QNetworkRequest request{QUrl(url)};
    // An empty range sends no Range header.
    if (!range.isEmpty())
        request.setRawHeader("Range", range);
    if (m_useSsl)
        request.setSslConfiguration(m_ssl);
    return finish(m_manager.get(request));
}

int ServiceClient::rawGetStatus(const QByteArray &target)
{
    const QUrl base(m_baseUrl);
    QTcpSocket socket;
    // The base URL needs an explicit port, because without one QUrl::port() returns -1.
    socket.connectToHost(base.host(), quint16(base.port()));
    if (!socket.waitForConnected(5000))
        return 0;
    // The target goes out byte for byte, with no normalisation; "Connection: close" makes the
    // server end the exchange.
    socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    // Reads until the first CRLF arrives or 5 seconds pass with no data.
    while (!answer.contains("\r\n") && socket.waitForReadyRead(5000))
        answer += socket.readAll();
    const QList<QByteArray> words = answer.left(answer.indexOf("\r\n")).split(' ');
    // "HTTP/1.1 404 Not Found" splits into words[1] = "404", giving 404; with no status line the
    // result is 0.
    return words.size() >= 2 ? words[1].toInt() : 0;
}

QString ServiceClient::login(const QString &account, const QString &password)
{
    // The service receives the lower-case hex MD5 of the Latin-1 password, never the password
    // itself.
    const QString hashed =
        QString::fromLatin1(QCryptographicHash::hash(password.toLatin1(), QCryptographicHash::Md5).toHex());
    const Reply reply = postJson("/api/v1/pc/pclogin",
                                 {{"account", account}, {"password", hashed}, {"source", "15"}, {"terminalCode", "t"}});
    return reply.data().toObject().value("token").toString();
}
