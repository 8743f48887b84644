/*
 * Tests CHttpItem's request handling and CNetworkUtility's reading of reply envelopes against a
 * local scripted LvApiServer. Each reply can answer at once, slowly, in pieces, never, with error
 * statuses, or with more bytes than allowed. run() creates an item owned by m_owner, sends one
 * request, waits until the item has deleted itself, and then waits a little longer, so a second
 * outcome would be counted. init() gives each test a new server and a logged-out user; the
 * application setting singleton is created once with a screen size and destroyed at the end.
 */
#include <QApplication>
#include <QJsonDocument>
#include <QPointer>
#include <QtTest>

#include "lvapiserver.h"
#include "lvtestfixture.h"
#include "online/chttpitem.h"
#include "online/cnetworkutility.h"
#include "shell/cksappsetting.h"

using Reply = LvApiServer::Reply;

namespace {

// Counts completion and progress callbacks and keeps the last code and body; code starts at -100,
// so a callback that never ran shows up in comparisons.
struct Outcome
{
    int calls = 0;
    int code = -100;
    QByteArray body;
    int progressCalls = 0;
};

// A reply with the given body and status; every other Reply field keeps its default.
Reply scripted(const QByteArray &body, int status = 200)
{
    Reply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

} // namespace

// The request frame against a real server on this machine that answers at
// once, slowly, never, with errors and with too much.
class TestHttpFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void oneOutcome_data();
    void oneOutcome();
    void contentTypeOnlyWhenGiven_data();
    void contentTypeOnlyWhenGiven();
    void expiredToken_data();
    void expiredToken();
    void envelopeCodes_data();
    void envelopeCodes();
    void loggableUrlHidesToken();
    void formParts();

private:
    // Runs one request to path and waits until its item is gone.
    Outcome run(const QByteArray &path, int timeoutSeconds, qint64 limit = CHttpItem::kJsonReplyLimit,
                bool post = false, const QString &contentType = QString());

    QScopedPointer<LvTestEnvironment> m_env;
    QScopedPointer<LvApiServer> m_server;
    // Parent of every item, so items are deleted along with the test object if they do not delete
    // themselves first.
    QObject m_owner;
};

void TestHttpFrame::initTestCase()
{
    m_env.reset(new LvTestEnvironment);
    CKSAppSetting::createInstance(LvTest::programDir())->setScreenSize(QSize(1920, 1080));
}

void TestHttpFrame::cleanupTestCase()
{
    CKSAppSetting::destroyInstance();
    m_env.reset();
}

void TestHttpFrame::init()
{
    m_server.reset(new LvApiServer);
    QVERIFY(m_server->isListening());
    CKSAppSetting::instance()->setUserLogon(false);
}

Outcome TestHttpFrame::run(const QByteArray &path, int timeoutSeconds, qint64 limit, bool post,
                           const QString &contentType)
{
    Outcome outcome;
    // The QPointer turns null once the item deletes itself, which is how run() knows the request
    // is over.
    QPointer<CHttpItem> item = new CHttpItem(&m_owner);
    item->setReplyLimit(limit);
    // Arguments: method flag, URL, no extra headers, content type, a "{}" body, the completion
    // callback, the progress callback and the timeout in seconds.
    item->sendRequest(
        post, m_server->baseUrl() + path, {}, contentType, QStringLiteral("{}"),
        [&outcome](QNetworkReply::NetworkError code, const QByteArray &body) {
            ++outcome.calls;
            outcome.code = code;
            outcome.body = body;
        },
        [&outcome](qint64, qint64) { ++outcome.progressCalls; }, timeoutSeconds);
    // QTRY_VERIFY returns from the function when it fails and needs a void function, so it runs
    // inside a lambda that run() can call.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(item.isNull(), 20000); }();
    // Nothing that arrives later may deliver a second outcome.
    QTest::qWait(300);
    return outcome;
}

void TestHttpFrame::oneOutcome_data()
{
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<int>("timeoutSeconds");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("body");

    const QByteArray ok = R"({"code":0,"data":{}})";
    const qint64 json = CHttpItem::kJsonReplyLimit;
    QTest::newRow("answer at once") << scripted(ok) << 5 << json << int(QNetworkReply::NoError) << ok;
    // An error status delivers the mapped error with an empty body, even when the body is a valid
    // envelope.
    QTest::newRow("not found: error, then finish")
        << scripted(ok, 404) << 5 << json << int(QNetworkReply::ContentNotFoundError) << QByteArray();
    QTest::newRow("server error with a JSON body")
        << scripted(ok, 500) << 5 << json << int(QNetworkReply::InternalServerError) << QByteArray();
    // A 200 reply passes its body on unchanged; this layer does not judge the content.
    QTest::newRow("HTML page with status 200")
        << scripted("<html>busy</html>") << 5 << json << int(QNetworkReply::NoError) << QByteArray("<html>busy</html>");

    // The server sends 1000 of 4000 bytes and closes the connection.
    Reply dropped = scripted(QByteArray(4000, 'x'));
    dropped.stopAfter = 1000;
    QTest::newRow("connection dropped mid-body")
        << dropped << 5 << json << int(QNetworkReply::RemoteHostClosedError) << QByteArray();

    // The server sends 1000 bytes and then keeps the connection open, so the one-second timeout
    // fires.
    Reply stalled = scripted(QByteArray(4000, 'x'));
    stalled.stopAfter = 1000;
    stalled.dropAtStop = false;
    QTest::newRow("stalls after a part") << stalled << 1 << json << int(QNetworkReply::TimeoutError) << QByteArray();

    Reply silent;
    silent.silent = true;
    QTest::newRow("never answers") << silent << 1 << json << int(QNetworkReply::TimeoutError) << QByteArray();

    // Three seconds in all against a time-out of one: only silence counts.
    Reply slow = scripted(R"({"code":0,"data":")" + QByteArray(2000, 'a') + R"("})");
    // Ten pieces 300 ms apart: 3 s in all, but never a second of silence.
    slow.pieces = 10;
    slow.pauseMs = 300;
    QTest::newRow("slow with steady progress") << slow << 1 << json << int(QNetworkReply::NoError) << slow.body;

    Reply huge = scripted(QByteArray(100, 'x'));
    // Announces 2^30 = 1073741824 bytes while sending only 100, so the limit is hit from the
    // header alone.
    huge.announcedLength = 1LL << 30;
    huge.dropAtStop = false;
    huge.stopAfter = 100;
    QTest::newRow("announces a gigabyte") << huge << 5 << json << int(CHttpItem::kOversizedReply) << QByteArray();

    const QByteArray fiveK(5000, 'y');
    // 5000 bytes exceed a 4999-byte limit by one; a 5000-byte limit lets the same reply through.
    QTest::newRow("one byte over a small limit")
        << scripted(fiveK) << 5 << qint64(4999) << int(CHttpItem::kOversizedReply) << QByteArray();
    QTest::newRow("exactly the limit") << scripted(fiveK) << 5 << qint64(5000) << int(QNetworkReply::NoError) << fiveK;
    Reply unannounced = scripted(QByteArray(20000, 'z'));
    unannounced.announcedLength = -2;
    // 20000 bytes in four pieces of 5000, 50 ms apart, against a 6000-byte limit: the excess is
    // caught as the data arrives.
    unannounced.pieces = 4;
    unannounced.pauseMs = 50;
    QTest::newRow("over the limit without announcing it")
        << unannounced << 5 << qint64(6000) << int(CHttpItem::kOversizedReply) << QByteArray();
    Reply empty;
    // A default Reply gives no error and an empty body.
    QTest::newRow("empty reply") << empty << 5 << json << int(QNetworkReply::NoError) << QByteArray();
}

void TestHttpFrame::oneOutcome()
{
    QFETCH(Reply, reply);
    QFETCH(int, timeoutSeconds);
    QFETCH(qint64, limit);
    QFETCH(int, code);
    QFETCH(QByteArray, body);

    m_server->script("/call", reply);
    const Outcome outcome = run("/call", timeoutSeconds, limit);
    QCOMPARE(outcome.calls, 1);
    QCOMPARE(outcome.code, code);
    QCOMPARE(outcome.body, body);
    // A successful reply sent in several pieces must report progress at least twice.
    if (reply.pieces > 1 && code == QNetworkReply::NoError)
        QVERIFY(outcome.progressCalls >= 2);
    // A stalled or silent connection is ended, not left open for ever.
    QTRY_COMPARE(m_server->openConnections(), 0);
}

void TestHttpFrame::contentTypeOnlyWhenGiven_data()
{
    QTest::addColumn<bool>("post");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("GET without") << false << QString() << QByteArray();
    QTest::newRow("GET with") << false << "application/json" << QByteArray("application/json");
    QTest::newRow("POST with") << true << "application/json" << QByteArray("application/json");
}

void TestHttpFrame::contentTypeOnlyWhenGiven()
{
    QFETCH(bool, post);
    QFETCH(QString, contentType);
    QFETCH(QByteArray, sent);
    m_server->json("/call", R"({"code":0})");
    QCOMPARE(run("/call", 5, CHttpItem::kJsonReplyLimit, post, contentType).calls, 1);
    QCOMPARE(m_server->requests().size(), 1);
    const LvApiServer::Request request = m_server->requests().first();
    QCOMPARE(request.method, QByteArray(post ? "POST" : "GET"));
    // The header is present only when a content type was passed; names are looked up in lower
    // case.
    QCOMPARE(request.headers.contains("content-type"), !sent.isEmpty());
    QCOMPARE(request.headers.value("content-type"), sent);
}

void TestHttpFrame::expiredToken_data()
{
    QTest::addColumn<bool>("loggedOn");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("box");
    // Code 12 while logged on shows one modal box and logs the user out; a text "12" or another
    // code does not.
    QTest::newRow("logged on: box, then the reply") << true << QByteArray(R"({"code":12,"result":"expired"})") << true;
    QTest::newRow("logged out: just the reply") << false << QByteArray(R"({"code":12,"result":"expired"})") << false;
    QTest::newRow("other code while logged on") << true << QByteArray(R"({"code":13})") << false;
    QTest::newRow("12 as text is no code") << true << QByteArray(R"({"code":"12"})") << false;
}

void TestHttpFrame::expiredToken()
{
    QFETCH(bool, loggedOn);
    QFETCH(QByteArray, body);
    QFETCH(bool, box);
    CKSAppSetting::instance()->setUserLogon(loggedOn);
    m_server->json("/call", body);

    int boxes = 0;
    bool deliveredBeforeBox = false;
    Outcome *current = nullptr;
    // Every 50 ms, closes any modal box, counting it and checking that the user is already logged
    // out while it is shown.
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            ++boxes;
            deliveredBeforeBox = current && current->calls > 0;
            QCOMPARE(CKSAppSetting::instance()->getUserLogon(), false);
            modal->close();
        }
    });
    closer.start(50);
    Outcome outcome;
    current = &outcome;
    outcome = run("/call", 5);
    QCOMPARE(outcome.calls, 1);
    QCOMPARE(outcome.code, int(QNetworkReply::NoError));
    QCOMPARE(outcome.body, body);
    QCOMPARE(boxes, box ? 1 : 0);
    QVERIFY(!deliveredBeforeBox);
    // The user stays logged on only when logged on at the start and no box appeared.
    QCOMPARE(CKSAppSetting::instance()->getUserLogon(), loggedOn && !box);
}

void TestHttpFrame::envelopeCodes_data()
{
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("entries");
    Reply dropped = scripted(R"({"code":0,"data":[{"a":1},{"b":2}]})");
    // The connection closes after 10 bytes of the envelope.
    dropped.stopAfter = 10;
    Reply huge = scripted(QByteArray(100, 'x'));
    huge.announcedLength = 1LL << 30;
    huge.stopAfter = 100;
    huge.dropAtStop = false;
    // The signal carries the envelope's integer code and its data array; any failure of status,
    // transfer, size, shape or code type gives -1 and an empty array.
    QTest::newRow("success") << scripted(R"({"code":0,"data":[{"a":1},{"b":2}]})") << 0 << 2;
    QTest::newRow("service refuses") << scripted(R"({"code":7,"data":[{"a":1}],"result":"no"})") << 7 << 1;
    QTest::newRow("HTML error page") << scripted("<html></html>", 502) << -1 << 0;
    QTest::newRow("HTML with 200") << scripted("<html></html>") << -1 << 0;
    QTest::newRow("no code") << scripted(R"({"data":[1]})") << -1 << 0;
    // 0.5 is not an integer, so it is not taken as a code.
    QTest::newRow("fractional code") << scripted(R"({"code":0.5})") << -1 << 0;
    QTest::newRow("not an object") << scripted("[0]") << -1 << 0;
    QTest::newRow("dropped") << dropped << -1 << 0;
    QTest::newRow("oversized") << huge << -1 << 0;
}

void TestHttpFrame::envelopeCodes()
{
    QFETCH(Reply, reply);
    QFETCH(int, code);
    QFETCH(int, entries);
    // The path that queryParamByName requests on the configured endpoint.
    m_server->script("/api/v1/common/queryparambyname", reply);
    ControllerConfig config;
    config.setEndpoints(m_server->baseUrl());
    CNetworkUtility utility(config);
    // qOverload picks the signal overload with an int and a QJsonArray.
    QSignalSpy spy(&utility, qOverload<int, QJsonArray>(&CNetworkUtility::queryParamByName));
    utility.queryParamByName("aifunctions", "5");
    QVERIFY(spy.wait(10000));
    QCOMPARE(spy.first().at(0).toInt(), code);
    QCOMPARE(spy.first().at(1).toJsonArray().size(), entries);
    // After 200 ms more there must still be exactly one signal.
    QTest::qWait(200);
    QCOMPARE(spy.size(), 1);
}

void TestHttpFrame::loggableUrlHidesToken()
{
    // The password in the user info and the token value must both be gone, while other query items
    // stay.
    const QString shown = CHttpItem::loggableUrl(QUrl("http://u:p@h/api?token=SECRET123&x=1"));
    QVERIFY(!shown.contains("SECRET123"));
    QVERIFY(!shown.contains("p@"));
    QVERIFY(shown.contains("x=1"));
}

void TestHttpFrame::formParts()
{
    m_server->json("/upload", R"({"code":0})");
    const QString file = m_env->path("picture name.jpg");
    QVERIFY(LvTest::writeFile(file, "JPEGBYTES"));
    int calls = 0;
    QPointer<CHttpItem> item = new CHttpItem(&m_owner);
    // Arguments: URL, one extra header, fields b then a, the file, a callback counting successes,
    // no progress callback, and a 5 s timeout.
    item->postForm(
        m_server->baseUrl() + "/upload", {{"X-Extra", "1"}}, {{"b", "second"}, {"a", "first ü"}}, file,
        [&calls](QNetworkReply::NetworkError code, const QByteArray &) { calls += code == QNetworkReply::NoError; },
        nullptr, 5);
    QTRY_VERIFY(item.isNull());
    QCOMPARE(calls, 1);
    const LvApiServer::Request request = m_server->requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.headers.value("x-extra"), QByteArray("1"));
    QVERIFY(request.headers.value("content-type").startsWith("multipart/form-data"));
    const QByteArray &body = request.body;
    const int a = body.indexOf("form-data; name=\"a\"");
    const int b = body.indexOf("form-data; name=\"b\"");
    const int f = body.indexOf("form-data; name=\"file\"; filename=\"picture name.jpg\"");
    // In the body, a's part comes before b's, although b is listed first, and both come before the
    // file part with its name unchanged.
    QVERIFY(a > 0 && b > a && f > b);
    // A non-ASCII field value is sent as UTF-8.
    QVERIFY(body.contains(QString("first ü").toUtf8()));
    QVERIFY(body.indexOf("JPEGBYTES") > f);
}

QTEST_MAIN(TestHttpFrame)
#include "test_httpframe.moc"
