#pragma once

#include <QByteArray>
#include <QString>

// One transfer message between the PC, the relay and the phones. The JSON is
// exact: an indented envelope {"code", "data", "timestamp"} with the members
// in key order, and each member of "data" written only when its rule says so.
// parse() takes untrusted text: a member of the wrong JSON type or out of its
// range makes the message invalid.
struct IMMessage
{
    static constexpr int kPlatformPC = 1;
    // Without a fresh seqid or the local identity: for messages whose fields
    // all come from elsewhere (parsed text, answers), as drawing a UUID costs.
    struct Blank
    {
    };

    IMMessage() = default;
    explicit IMMessage(Blank)
        : seqid()
        , uidfrom()
    { }

    bool isResponse = false;
    QString method;
    int status = 0;
    QString seqid = newSeqid();
    QString userfrom;
    QString userto;
    int platformfrom = kPlatformPC;
    int platformto = 0;
    QString file;
    qint32 filesize = 0;
    QString filedesc;
    QString url;
    QString origmethod;
    QString ipaddr;
    quint16 ipport = 0;
    qint64 timestamp = 0;
    QString uidfrom = localUid();
    QString uidto;
    // Not part of the phone's messages: a signed-in PC proves its account to
    // the relay with its service token, written in "register" when not empty.
    QString token;

    // The installation's identity, copied into every new message.
    static QString localUid();
    static void setLocalUid(const QString &uid);
    static QString newSeqid();

    // The answer to request: its seqid, users (not swapped), platforms and
    // uidfrom; origmethod is its method and uidto the answerer's identity.
    static IMMessage responseTo(const IMMessage &request, int status, const QString &uidTo);

    // The envelope's JSON text stamped with now (seconds since the epoch).
    QByteArray toJson(qint64 now) const;
    // toJson between the frame markers.
    QByteArray toFrame(qint64 now) const;
    // True when json holds a valid message, which is then stored in message.
    static bool parse(const QByteArray &json, IMMessage *message);
    bool isValid() const;
};
