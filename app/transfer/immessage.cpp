/*
 * Builds, serialises and parses transfer messages. toJson writes only the members each request or
 * response needs. parse screens the text with CTransferJsonCheck and requires code, timestamp and
 * an object data. It then treats the text as a request or a response by method or status, reads
 * each known member with type and range checks, and keeps the result only when isValid passes. The
 * local uid is a mutex-guarded global copied into each default-built message.
 */
#include "immessage.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QUuid>
#include <cmath>
#include <limits>

#include "ctransferframe.h"
#include "ctransferjsoncheck.h"

namespace {

// Set once by the program at start; read by every thread that makes messages.
QMutex g_uidMutex;
QString g_localUid;

bool isMethodWithAddress(const IMMessage &m)
{
    // A response is matched on the method it answers, so the answer to an exchange carries ipaddr
    // and ipport as well.
    const QString &method = m.isResponse ? m.origmethod : m.method;
    return method == QLatin1String("exchange");
}

bool readString(const QJsonObject &data, const char *key, QString *value)
{
    const QJsonValue v = data.value(QLatin1String(key));
    // An absent key leaves the field unchanged and is no error; only a present value of the wrong
    // type fails.
    if (v.isUndefined())
        return true;
    if (!v.isString())
        return false;
    *value = v.toString();
    return true;
}

// JSON numbers are doubles; only whole numbers in [low, high] are taken.
bool readInteger(const QJsonObject &data, const char *key, qint64 low, qint64 high, qint64 *value)
{
    const QJsonValue v = data.value(QLatin1String(key));
    if (v.isUndefined())
        return true;
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    // For example, for ipport 80.0 is taken as 80, while 80.5, 70000 or NaN fail.
    if (!std::isfinite(d) || d != std::floor(d) || d < double(low) || d > double(high))
        return false;
    *value = qint64(d);
    return true;
}

template <typename T> bool readNumber(const QJsonObject &data, const char *key, T *value, qint64 low, qint64 high)
{
    // Starts from the current value so a missing key keeps it; the range check makes the narrowing
    // cast to T exact.
    qint64 v = *value;
    if (!readInteger(data, key, low, high, &v))
        return false;
    *value = T(v);
    return true;
}

bool readData(const QJsonObject &data, IMMessage *m)
{
    // The ranges match the target types: 32-bit for platforms and filesize, 0 to 65535 for the
    // 16-bit port.
    const qint64 intMin = std::numeric_limits<qint32>::min();
    const qint64 intMax = std::numeric_limits<qint32>::max();
    return readString(data, "seqid", &m->seqid) && readString(data, "userfrom", &m->userfrom)
        && readString(data, "userto", &m->userto) && readNumber(data, "platformfrom", &m->platformfrom, intMin, intMax)
        && readNumber(data, "platformto", &m->platformto, intMin, intMax)
        && readString(data, "origmethod", &m->origmethod) && readString(data, "file", &m->file)
        && readNumber(data, "filesize", &m->filesize, intMin, intMax) && readString(data, "filedesc", &m->filedesc)
        && readString(data, "url", &m->url) && readString(data, "ipaddr", &m->ipaddr)
        && readNumber(data, "ipport", &m->ipport, 0, 65535) && readString(data, "uidfrom", &m->uidfrom)
        && readString(data, "uidto", &m->uidto) && readString(data, "token", &m->token);
}

} // namespace

QString IMMessage::localUid()
{
    QMutexLocker lock(&g_uidMutex);
    return g_localUid;
}

void IMMessage::setLocalUid(const QString &uid)
{
    QMutexLocker lock(&g_uidMutex);
    g_localUid = uid;
}

QString IMMessage::newSeqid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

IMMessage IMMessage::responseTo(const IMMessage &request, int status, const QString &uidTo)
{
    // Blank skips drawing a UUID and reading the local uid, since seqid and uidfrom are copied
    // from the request below.
    IMMessage r{Blank()};
    r.isResponse = true;
    r.status = status;
    r.userfrom = request.userfrom;
    r.userto = request.userto;
    r.origmethod = request.method;
    r.seqid = request.seqid;
    r.platformfrom = request.platformfrom;
    r.platformto = request.platformto;
    r.uidfrom = request.uidfrom;
    r.uidto = uidTo;
    return r;
}

QByteArray IMMessage::toJson(qint64 now) const
{
    QJsonObject data{{"platformfrom", platformfrom},
                     {"seqid", seqid},
                     {"userfrom", userfrom},
                     {"userto", userto},
                     {"uidfrom", uidfrom}};
    if (isResponse) {
        data.insert("status", status);
        data.insert("origmethod", origmethod);
    } else {
        data.insert("method", method);
    }
    if (!isResponse && method == QLatin1String("send")) {
        data.insert("file", file);
        if (!url.isEmpty())
            data.insert("url", url);
        if (!filedesc.isEmpty())
            data.insert("filedesc", filedesc);
        if (filesize > 0)
            data.insert("filesize", filesize);
    }
    if (platformto != 0)
        data.insert("platformto", platformto);
    if (isMethodWithAddress(*this)) {
        data.insert("ipaddr", ipaddr);
        data.insert("ipport", ipport);
    }
    if (!uidto.isEmpty())
        data.insert("uidto", uidto);
    if (!token.isEmpty() && !isResponse && method == QLatin1String("register"))
        data.insert("token", token);
    // timestamp goes in as a double because JSON numbers are doubles; QJsonObject keeps keys
    // sorted, which gives the fixed member order.
    const QJsonObject envelope{{"code", 0}, {"data", data}, {"timestamp", double(now)}};
    return QJsonDocument(envelope).toJson(QJsonDocument::Indented);
}

QByteArray IMMessage::toFrame(qint64 now) const
{
    return CTransferFrame::wrap(toJson(now));
}

bool IMMessage::parse(const QByteArray &json, IMMessage *message)
{
    if (!CTransferJsonCheck::isPlain(json))
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    const QJsonObject envelope = doc.object();
    if (!envelope.contains("code") || !envelope.contains("timestamp") || !envelope.value("data").isObject())
        return false;
    IMMessage m{Blank()};
    // Half the qint64 span, so both bounds and any accepted value convert between double and
    // qint64 exactly.
    if (!readNumber(envelope, "timestamp", &m.timestamp, std::numeric_limits<qint64>::min() / 2,
                    std::numeric_limits<qint64>::max() / 2))
        return false;
    const QJsonObject data = envelope.value("data").toObject();
    // method is checked first, so text holding both method and status parses as a request.
    if (data.contains("method")) {
        if (!readString(data, "method", &m.method))
            return false;
    } else if (data.contains("status")) {
        m.isResponse = true;
        if (!readNumber(data, "status", &m.status, std::numeric_limits<qint32>::min(),
                        std::numeric_limits<qint32>::max()))
            return false;
    } else {
        return false;
    }
    if (!readData(data, &m) || !m.isValid())
        return false;
    *message = m;
    return true;
}

bool IMMessage::isValid() const
{
    if (seqid.isEmpty() || userfrom.isEmpty() || userto.isEmpty())
        return false;
    // A response needs a non-zero status and the method it answers; for example, status 0 fails.
    if (isResponse)
        return status != 0 && !origmethod.isEmpty();
    if (method.isEmpty() || platformfrom < 1 || platformfrom > 5)
        return false;
    if (method == QLatin1String("send"))
        return !file.isEmpty();
    // An exchange must name an address to connect to; port 0 counts as none.
    if (method == QLatin1String("exchange"))
        return !ipaddr.isEmpty() && ipport != 0;
    return true;
}
