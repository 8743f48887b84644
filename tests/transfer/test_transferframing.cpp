// The framing and the message rules, fed as a peer on the network would.

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "ctransferframe.h"
#include "ctransferframereader.h"
#include "immessage.h"

namespace {

QByteArray frame(const QByteArray &payload)
{
    return CTransferFrame::wrap(payload);
}

// Every payload the reader gives for the reads, in order.
QList<QByteArray> readAll(CTransferFrameReader &reader, const QList<QByteArray> &reads)
{
    QList<QByteArray> payloads;
    for (const QByteArray &read : reads) {
        for (int at = 0; at < read.size();) {
            // Never gives the reader more than room(), as a socket read into a bounded buffer
            // would.
            const int take = qMin(reader.room(), int(read.size()) - at);
            // A refused append returns an empty list, so a test expecting payloads fails instead
            // of seeing partial output.
            if (!reader.append(read.mid(at, take)))
                return {};
            at += take;
            QByteArray payload;
            // Drained after each chunk, since one chunk can complete several frames.
            while (reader.next(&payload))
                payloads.append(payload);
        }
    }
    return payloads;
}

// A fixed seqid, uid and timestamp, so registerText can compare the exact text.
QByteArray registerJson()
{
    IMMessage m;
    m.method = "register";
    m.userfrom = m.userto = "alice";
    m.seqid = "0f8fad5b-d9cb-469f-a165-70867728950e";
    m.uidfrom = "PC-1";
    return m.toJson(1700000000);
}

// A message's envelope as JSON with one member of "data" replaced (or removed
// when value is undefined).
QByteArray withMember(const QByteArray &json, const QString &key, const QJsonValue &value)
{
    QJsonObject envelope = QJsonDocument::fromJson(json).object();
    QJsonObject data = envelope.value("data").toObject();
    if (value.isUndefined())
        data.remove(key);
    else
        data.insert(key, value);
    envelope.insert("data", data);
    return QJsonDocument(envelope).toJson();
}

// Fills every member that send and exchange need; validity then breaks one member at a time.
IMMessage request(const QString &method)
{
    IMMessage m;
    m.method = method;
    m.userfrom = "alice";
    m.userto = "alice";
    m.file = "a.jpg";
    m.filesize = 10;
    m.ipaddr = "192.168.1.5";
    m.ipport = 9394;
    return m;
}

} // namespace

// Feeds CTransferFrameReader the way socket reads would arrive: split at every byte, several
// frames per read, junk between frames, frames too big. It also checks IMMessage parsing and
// serialising, and which envelopes parse rejects.
class TestTransferFraming : public QObject
{
    Q_OBJECT
private slots:
    void splitAtEveryByte();
    void twoAndAHalfFramesPerRead();
    void utf8SplitAcrossReads();
    void resynchronises_data();
    void resynchronises();
    void oversize_data();
    void oversize();
    void endlessTextStaysBounded();
    void rawBytesAfterFrame();
    void registerText();
    void roundTrip_data();
    void roundTrip();
    void validity_data();
    void validity();
    void responseKeepsUsers();
};

void TestTransferFraming::splitAtEveryByte()
{
    const QByteArray stream = frame("{\"a\":1}") + frame("{\"b\":2}");
    // Every split point from an empty first read to an empty second read; no byte is junk, so
    // droppedBytes stays 0.
    for (int cut = 0; cut <= stream.size(); ++cut) {
        CTransferFrameReader reader;
        const QList<QByteArray> payloads = readAll(reader, {stream.left(cut), stream.mid(cut)});
        QCOMPARE(payloads, (QList<QByteArray>{"{\"a\":1}", "{\"b\":2}"}));
        QCOMPARE(reader.droppedBytes(), qint64(0));
    }
}

void TestTransferFraming::twoAndAHalfFramesPerRead()
{
    const QByteArray third = frame(registerJson());
    // The third frame is split so that the same reader must keep the partial frame between two
    // calls of readAll.
    const int half = third.size() / 2;
    CTransferFrameReader reader;
    QCOMPARE(readAll(reader, {frame("one") + frame("two") + third.left(half)}), (QList<QByteArray>{"one", "two"}));
    QCOMPARE(readAll(reader, {third.mid(half)}), QList<QByteArray>{registerJson()});
}

void TestTransferFraming::utf8SplitAcrossReads()
{
    // Of the payload, {"file":" is 9 bytes, the first character 3 bytes and the emoji 4, so cuts
    // at offsets 9 to 15 past the begin marker fall before or inside the two multibyte characters.
    const QByteArray text = QString::fromUtf8("{\"file\":\"\u732b\U0001F408.jpg\"}").toUtf8();
    const QByteArray stream = frame(text);
    for (int cut = CTransferFrame::kBeginSize + 9; cut < CTransferFrame::kBeginSize + 16; ++cut) {
        CTransferFrameReader reader;
        QCOMPARE(readAll(reader, {stream.left(cut), stream.mid(cut)}), QList<QByteArray>{text});
    }
}

void TestTransferFraming::resynchronises_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QList<QByteArray>>("payloads");
    const QByteArray b(CTransferFrame::kBegin), e(CTransferFrame::kEnd);
    QTest::newRow("garbage before") << QByteArray("GET / HTTP/1.1\r\n\r\n") + frame("x") << QList<QByteArray>{"x"};
    QTest::newRow("garbage between") << frame("x") + "\0\xff junk" + frame("y") << QList<QByteArray>{"x", "y"};
    QTest::newRow("end marker first") << e + "junk" + frame("x") << QList<QByteArray>{"x"};
    // A begin marker with unfinished text, then a whole frame: the broken start is dropped and the
    // next begin is found.
    QTest::newRow("cut frame then whole") << b + "half" + frame("x") << QList<QByteArray>{"x"};
    QTest::newRow("empty payload") << frame("") << QList<QByteArray>{""};
    QTest::newRow("half a begin marker") << b.left(6) + frame("x") << QList<QByteArray>{"x"};
    QTest::newRow("markers only, no begin") << QByteArray(200, '~') << QList<QByteArray>{};
}

void TestTransferFraming::resynchronises()
{
    QFETCH(QByteArray, stream);
    QFETCH(QList<QByteArray>, payloads);
    CTransferFrameReader reader;
    QCOMPARE(readAll(reader, {stream}), payloads);
    // And one byte per read.
    CTransferFrameReader byteReader;
    QList<QByteArray> bytes;
    for (char c : stream)
        bytes.append(QByteArray(1, c));
    QCOMPARE(readAll(byteReader, bytes), payloads);
}

void TestTransferFraming::oversize_data()
{
    QTest::addColumn<int>("payloadSize");
    QTest::addColumn<bool>("taken");
    QTest::newRow("at the limit") << 100 << true;
    QTest::newRow("one over") << 101 << false;
    QTest::newRow("far over") << 5000 << false;
}

void TestTransferFraming::oversize()
{
    QFETCH(int, payloadSize);
    QFETCH(bool, taken);
    // The argument limits the payload to 100 bytes: 100 is taken, while 101 is dropped, counted in
    // oversizeFrames, and the "next" frame after it is still read.
    CTransferFrameReader reader(100);
    const QByteArray big(payloadSize, 'a');
    const QList<QByteArray> payloads = readAll(reader, {frame(big) + frame("next")});
    QCOMPARE(payloads, (taken ? QList<QByteArray>{big, "next"} : QList<QByteArray>{"next"}));
    QCOMPARE(reader.oversizeFrames() > 0, !taken);
}

void TestTransferFraming::endlessTextStaysBounded()
{
    CTransferFrameReader reader(1000);
    QByteArray payload;
    // A begin marker followed by endless text that never ends.
    QVERIFY(reader.append(CTransferFrame::kBegin));
    for (int i = 0; i < 10000; ++i) {
        // room stays above zero on every pass, so the reader discards the over-long frame instead
        // of filling up and blocking.
        QVERIFY(reader.room() > 0);
        QVERIFY(reader.append(QByteArray(qMin(reader.room(), 37), 'z')));
        QVERIFY(!reader.next(&payload));
        QVERIFY(reader.room() > 0);
    }
    QVERIFY(reader.oversizeFrames() > 0);
    // One append larger than the whole capacity is refused.
    QVERIFY(!reader.append(QByteArray(reader.capacity() + 1, 'z')));
    // After all that the reader still finds a proper frame.
    QCOMPARE(readAll(reader, {frame("after")}), QList<QByteArray>{"after"});
}

void TestTransferFraming::rawBytesAfterFrame()
{
    CTransferFrameReader reader;
    // Bytes after the frame are raw file data, not a frame.
    const QByteArray file("\x89PNG\r\n\x1a\n&$#@js", 14);
    QVERIFY(reader.append(frame("offer") + file));
    QByteArray payload;
    QVERIFY(reader.next(&payload));
    QCOMPARE(payload, QByteArray("offer"));
    // takeBuffered returns the raw bytes unchanged and empties the buffer, so next finds nothing
    // afterwards.
    QCOMPARE(reader.takeBuffered(), file);
    QVERIFY(!reader.next(&payload));
}

void TestTransferFraming::registerText()
{
    const QByteArray expected = "{\n"
                                "    \"code\": 0,\n"
                                "    \"data\": {\n"
                                "        \"method\": \"register\",\n"
                                "        \"platformfrom\": 1,\n"
                                "        \"seqid\": \"0f8fad5b-d9cb-469f-a165-70867728950e\",\n"
                                "        \"uidfrom\": \"PC-1\",\n"
                                "        \"userfrom\": \"alice\",\n"
                                "        \"userto\": \"alice\"\n"
                                "    },\n"
                                "    \"timestamp\": 1700000000\n"
                                "}\n";
    // Keys come out sorted and indented; platformfrom is 1 although registerJson never sets it.
    QCOMPARE(registerJson(), expected);
}

void TestTransferFraming::roundTrip_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("isResponse");
    // Each method both as a request and as a response to it.
    for (const char *method : {"register", "unregister", "send", "exchange"}) {
        QTest::newRow(method) << method << false;
        QTest::newRow(QByteArray(method) + " answer") << method << true;
    }
}

void TestTransferFraming::roundTrip()
{
    QFETCH(QString, method);
    QFETCH(bool, isResponse);
    IMMessage sent = request(method);
    sent.url = "http://files.example/x.jpg";
    sent.filedesc = "Image file";
    sent.platformto = 3;
    sent.uidfrom = "PC-1";
    if (isResponse) {
        // responseTo builds the answer with status 200; address and port are then set on the
        // answer.
        sent = IMMessage::responseTo(sent, 200, "PHONE-7");
        sent.ipaddr = "10.0.0.2";
        sent.ipport = 5000;
    }
    IMMessage got;
    QVERIFY(IMMessage::parse(sent.toJson(1234), &got));
    QCOMPARE(got.isResponse, isResponse);
    QCOMPARE(got.timestamp, qint64(1234));
    // Serialising the parsed message again gives the same text, so parse drops nothing that toJson
    // writes.
    QCOMPARE(got.toJson(1234), sent.toJson(1234));
}

void TestTransferFraming::validity_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("valid");
    // Three base messages; each row below changes or removes one member of "data".
    const QByteArray send = request("send").toJson(1);
    const QByteArray exchange = request("exchange").toJson(1);
    const QByteArray answer = IMMessage::responseTo(request("send"), 200, "P").toJson(1);
    QTest::newRow("send") << send << true;
    QTest::newRow("send without file") << withMember(send, "file", QJsonValue::Undefined) << false;
    QTest::newRow("exchange") << exchange << true;
    QTest::newRow("exchange port 0") << withMember(exchange, "ipport", 0) << false;
    QTest::newRow("exchange without address") << withMember(exchange, "ipaddr", QJsonValue::Undefined) << false;
    // Ports 0 and 65536 are both rejected.
    QTest::newRow("port 65536") << withMember(exchange, "ipport", 65536) << false;
    // platformfrom passes for 1 and 5 and is rejected for 0 and 6.
    QTest::newRow("platformfrom 0") << withMember(send, "platformfrom", 0) << false;
    QTest::newRow("platformfrom 1") << withMember(send, "platformfrom", 1) << true;
    QTest::newRow("platformfrom 5") << withMember(send, "platformfrom", 5) << true;
    QTest::newRow("platformfrom 6") << withMember(send, "platformfrom", 6) << false;
    QTest::newRow("answer") << answer << true;
    QTest::newRow("answer status 0") << withMember(answer, "status", 0) << false;
    QTest::newRow("answer without origmethod") << withMember(answer, "origmethod", QJsonValue::Undefined) << false;
    QTest::newRow("no seqid") << withMember(send, "seqid", "") << false;
    QTest::newRow("no userto") << withMember(send, "userto", QJsonValue::Undefined) << false;
    QTest::newRow("neither method nor status") << withMember(answer, "status", QJsonValue::Undefined) << false;
    // filesize must be a whole JSON number below 2^32; text, 4294967296 and 1.5 are rejected.
    QTest::newRow("size as text") << withMember(send, "filesize", "10") << false;
    QTest::newRow("size beyond 32 bits") << withMember(send, "filesize", 4294967296.0) << false;
    QTest::newRow("size not whole") << withMember(send, "filesize", 1.5) << false;
    QTest::newRow("user as number") << withMember(send, "userfrom", 7) << false;
    QTest::newRow("not JSON") << QByteArray("{\"code\":0,") << false;
    QTest::newRow("array") << QByteArray("[1,2]") << false;
    // A repeated key, a key written with an escape and deep nesting are each rejected, even though
    // the rest of the message is valid.
    QTest::newRow("repeated key") << QByteArray(send).replace("\"code\": 0,", "\"code\": 0, \"code\": {},") << false;
    QTest::newRow("escaped key") << QByteArray(send).replace("\"code\"", "\"c\\u006fde\"") << false;
    QTest::newRow("deep nesting") << QByteArray(send).replace("\"code\": 0", "\"code\": [[[[[[[[0]]]]]]]]") << false;
    // Text that looks like keys inside a string value is accepted, so the key checks only look at
    // real keys.
    QTest::newRow("key-like text in a value") << withMember(send, "filedesc", "\"code\": {}, \"a\":") << true;
    QTest::newRow("no envelope") << QByteArray("{\"data\":{\"method\":\"send\"}}") << false;
}

void TestTransferFraming::validity()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, valid);
    IMMessage m;
    QCOMPARE(IMMessage::parse(json, &m), valid);
}

void TestTransferFraming::responseKeepsUsers()
{
    IMMessage req = request("exchange");
    req.userfrom = "phone-user";
    req.userto = "pc-user";
    req.platformfrom = 2;
    req.uidfrom = "PHONE-1";
    // The answer keeps the request's users, seqid, platformfrom and uidfrom, takes the request's
    // method as origmethod and the given uid as uidto.
    const IMMessage r = IMMessage::responseTo(req, 404, "RELAY");
    QCOMPARE(r.userfrom, QString("phone-user"));
    QCOMPARE(r.userto, QString("pc-user"));
    QCOMPARE(r.seqid, req.seqid);
    QCOMPARE(r.origmethod, QString("exchange"));
    QCOMPARE(r.platformfrom, 2);
    QCOMPARE(r.uidfrom, QString("PHONE-1"));
    QCOMPARE(r.uidto, QString("RELAY"));
}

QTEST_GUILESS_MAIN(TestTransferFraming)
#include "test_transferframing.moc"
