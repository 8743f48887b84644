/*
 * Drives the login requests of CNetworkUtility and CLoginRequests against a scripted local
 * LvApiServer, then checks each request's target, headers and JSON body and the signals its reply
 * produces. init gives every test row a fresh server and a ControllerConfig pointed at it. The
 * test environment and the CKSAppSetting singleton live for the whole run, set up in initTestCase
 * and torn down in cleanupTestCase. Account classification, reply texts and password hashing are
 * static helpers, so they are checked without any network traffic.
 */
#include <QJsonDocument>
#include <QtTest>

#include "lvapiserver.h"
#include "lvtestfixture.h"
#include "online/cloginrequests.h"
#include "online/cnetworkutility.h"
#include "shell/cksappsetting.h"

namespace {

// Comparing parsed objects rather than raw bytes makes key order and spacing irrelevant. A body
// that is not a JSON object parses to an empty object, so a wrong body fails the comparison
// instead of crashing.
QJsonObject bodyOf(const LvApiServer::Request &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

} // namespace

// The account's requests as a scripted server receives them, and what their
// replies turn into.
class TestLogin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void accountKinds_data();
    void accountKinds();
    void replyTexts_data();
    void replyTexts();
    void restCallShapes_data();
    void restCallShapes();
    void loginReplies_data();
    void loginReplies();
    void dialogLogin_data();
    void dialogLogin();
    void oneLoginAtATime();
    void codeRequest_data();
    void codeRequest();

private:
    // Lives for the whole run, unlike the server, which init replaces for every row.
    QScopedPointer<LvTestEnvironment> m_env;
    QScopedPointer<LvApiServer> m_server;
    // Reset for each row so endpoint and terminal settings from one row never leak into the next.
    ControllerConfig m_config;
};

void TestLogin::initTestCase()
{
    m_env.reset(new LvTestEnvironment);
    // The singleton must exist before any test runs, because loginReplies reads the stored account
    // and token through CKSAppSetting::instance().
    CKSAppSetting::createInstance(LvTest::programDir());
}

void TestLogin::cleanupTestCase()
{
    // Torn down in the reverse order of creation: the settings first, then the environment they
    // were created in.
    CKSAppSetting::destroyInstance();
    m_env.reset();
}

void TestLogin::init()
{
    // A new server per row means requests() starts empty, so size() == 1 and requests().first()
    // see only this row's traffic.
    m_server.reset(new LvApiServer);
    m_config = ControllerConfig();
    m_config.setEndpoints(m_server->baseUrl());
    // Every expected login body below carries this terminal code.
    m_config.terminalCode = "TERM-1";
}

// The rows probe the edges. An 11-digit number starting 13 is mobile, but the same length starting
// 12 is not, and neither are 10 or 12 digits. An address without a dot after the @ is not e-mail,
// and a plain name is neither kind.
void TestLogin::accountKinds_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<bool>("mobile");
    QTest::addColumn<bool>("email");
    QTest::newRow("mobile") << "13912345678" << true << false;
    QTest::newRow("second digit 2") << "12912345678" << false << false;
    QTest::newRow("ten digits") << "1391234567" << false << false;
    QTest::newRow("twelve digits") << "139123456789" << false << false;
    QTest::newRow("e-mail") << "a.b@example.org" << false << true;
    QTest::newRow("no domain dot") << "a@example" << false << false;
    QTest::newRow("user name") << "brevik_user" << false << false;
}

void TestLogin::accountKinds()
{
    QFETCH(QString, account);
    QFETCH(bool, mobile);
    QFETCH(bool, email);
    // Both predicates run on every row, and no row expects true for both, so no account may count
    // as both kinds.
    QCOMPARE(CLoginRequests::isMobileNumber(account), mobile);
    QCOMPARE(CLoginRequests::isEmailAddress(account), email);
}

// The two tables differ on the same codes. 115 is a password error for login but empty for code
// requests. No answer (-1) falls back to a different text in each table. Success (0) and unlisted
// codes give empty login text, and 211 shares the mobile text with 119.
void TestLogin::replyTexts_data()
{
    QTest::addColumn<bool>("login");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("login 110") << true << 110 << "Unknown error.";
    QTest::newRow("login 115") << true << 115 << "Account or password error.";
    QTest::newRow("login 117") << true << 117 << "Account or password error.";
    QTest::newRow("login 118") << true << 118 << "Email address error.";
    QTest::newRow("login 119") << true << 119 << "Mobile number error.";
    QTest::newRow("login 123") << true << 123 << "Verify code error.";
    QTest::newRow("login no answer") << true << -1 << "Login error, please retry later.";
    QTest::newRow("login success") << true << 0 << "";
    QTest::newRow("login other") << true << 500 << "";
    QTest::newRow("code 118") << false << 118 << "Email address error.";
    QTest::newRow("code 119") << false << 119 << "Mobile number error.";
    QTest::newRow("code 211") << false << 211 << "Mobile number error.";
    QTest::newRow("code 212") << false << 212 << "Business limit.";
    QTest::newRow("code no answer") << false << -1 << "Verify code error.";
    QTest::newRow("code other") << false << 115 << "";
}

void TestLogin::replyTexts()
{
    QFETCH(bool, login);
    QFETCH(int, code);
    QFETCH(QString, text);
    // The login column chooses which static table the code is looked up in.
    QCOMPARE(login ? CLoginRequests::loginText(code) : CLoginRequests::sendCodeText(code), text);
}

void TestLogin::restCallShapes_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("body");
    // The password goes in already as a 32-character hex string and must appear unchanged in the
    // body, so login does not hash it again.
    const QByteArray hash = "0123456789abcdef0123456789abcdef";
    QTest::newRow("login") << "login" << QByteArray("/api/v1/pc/pclogin")
                           << QByteArray(R"({"account":"acc","password":")" + hash
                                         + R"(","source":"1","terminalCode":"TERM-1"})");
    // The token's +, = and & must arrive percent-encoded, or the server would read them as query
    // syntax. This call must also send no body at all.
    QTest::newRow("user info") << "info" << QByteArray("/api/v1/pc/getUserInfo?token=t%2Bk%3D%26x") << QByteArray();
    QTest::newRow("message list") << "list" << QByteArray("/api/v1/user/message/getmessagelist?token=tok")
                                  << QByteArray(R"({"id":7,"limit":10,"page":1,"source":"1"})");
    QTest::newRow("view message") << "view" << QByteArray("/api/v1/user/message/viewmessage?token=tok")
                                  << QByteArray(R"({"id":7,"source":"1"})");
}

void TestLogin::restCallShapes()
{
    QFETCH(QString, call);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, body);
    // The server is scripted by path alone, so the query part is cut off at the first '?'.
    m_server->json(target.split('?').first(), R"({"code":0,"data":{}})");
    CNetworkUtility utility(m_config);
    if (call == "login")
        utility.login("acc", "0123456789abcdef0123456789abcdef");
    else if (call == "info")
        utility.getUserInfo("t+k=&x");
    else if (call == "list")
        utility.getUserMessageList("tok", 7);
    else
        utility.viewUserMessage("tok", 7);
    // The calls are asynchronous; QTRY_COMPARE spins the event loop until the one request has
    // arrived.
    QTRY_COMPARE(m_server->requests().size(), 1);
    const LvApiServer::Request request = m_server->requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.target, target);
    // All four calls must send exactly "application/json". CLoginRequests sends
    // "application/json;" instead (see dialogLogin), so the two classes must not share this
    // expectation.
    QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
    QCOMPARE(request.headers.value("accept"), QByteArray("application/json"));
    // An empty expected body means no bytes at all, not even "{}".
    if (body.isEmpty())
        QCOMPARE(request.body, QByteArray());
    else
        QCOMPARE(bodyOf(request), QJsonDocument::fromJson(body).object());
}

// The last five columns follow the argument order of the logined signal: success, code, nick name,
// uid, message.
void TestLogin::loginReplies_data()
{
    QTest::addColumn<LvApiServer::Reply>("reply");
    QTest::addColumn<bool>("success");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("nickName");
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("message");
    LvApiServer::Reply ok;
    ok.body =
        R"({"code":0,"data":{"token":"TOK","nickName":"Ann","headimgurl":"http://h/a.png","account":"139","flag":2}})";
    LvApiServer::Reply refused;
    refused.body = R"({"code":115,"result":"wrong\u0007 <b>password</b>"})";
    LvApiServer::Reply html;
    html.body = "<html/>";
    LvApiServer::Reply noNick;
    noNick.body = R"({"code":0,"data":{"token":"TOK","account":"139"}})";
    // The uid column expects "TOK", so the fourth signal argument carries the reply's token.
    QTest::newRow("success") << ok << true << 0 << "Ann"
                             << "TOK"
                             << "";
    QTest::newRow("refused: the message as plain text") << refused << false << 115 << ""
                                                        << ""
                                                        << "wrong  <b>password</b>";
    // A reply that is not JSON fails with code 0 and empty texts rather than a made-up error code.
    QTest::newRow("not JSON") << html << false << 0 << ""
                              << ""
                              << "";
    // A missing nickName does not fail the login; the name argument is simply empty.
    QTest::newRow("no nick name") << noNick << true << 0 << ""
                                  << "TOK"
                                  << "";
}

void TestLogin::loginReplies()
{
    QFETCH(LvApiServer::Reply, reply);
    QFETCH(bool, success);
    QFETCH(int, code);
    QFETCH(QString, nickName);
    QFETCH(QString, uid);
    QFETCH(QString, message);
    m_server->script("/api/v1/pc/pclogin", reply);
    CNetworkUtility utility(m_config);
    QSignalSpy logined(&utility, &CNetworkUtility::logined);
    // login expects the already hashed password, as the callers of the dialog path produce it.
    utility.login("139", CLoginRequests::hashPassword("pw"));
    QVERIFY(logined.wait(10000));
    const QList<QVariant> args = logined.first();
    QCOMPARE(args.at(0).toBool(), success);
    QCOMPARE(args.at(1).toInt(), code);
    QCOMPARE(args.at(2).toString(), nickName);
    QCOMPARE(args.at(3).toString(), uid);
    QCOMPARE(args.at(4).toString(), message);
    // On success the settings must hold the account number afterwards.
    if (success)
        QCOMPARE(CKSAppSetting::instance()->getAccountNo(), QString("139"));
    // The token is the caller's to keep in the secret store, never the settings file.
    QVERIFY(CKSAppSetting::instance()->getUserToken().isEmpty());
}

// Password and code logins use different paths. Both carry source "15", where CNetworkUtility
// sends "1". toLatin1 is enough for the non-ASCII password because its hash is hex digits only.
void TestLogin::dialogLogin_data()
{
    QTest::addColumn<bool>("byCode");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("password") << false << QByteArray("/api/v1/pc/pclogin")
                              << QByteArray(R"({"account":"13912345678","password":")"
                                            + CLoginRequests::hashPassword("pässword").toLatin1()
                                            + R"(","source":"15","terminalCode":"TERM-1"})");
    QTest::newRow("code") << true << QByteArray("/api/v1/pc/checkcode")
                          << QByteArray(
                                 R"({"account":"13912345678","code":"4711","source":"15","terminalCode":"TERM-1"})");
}

void TestLogin::dialogLogin()
{
    QFETCH(bool, byCode);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, body);
    m_server->json(path, R"({"code":0,"data":{"token":"TOK","nickName":"Ann","userId":5}})");
    CLoginRequests requests(m_server->baseUrl(), "TERM-1");
    QSignalSpy replied(&requests, &CLoginRequests::loginReplied);
    // Both methods return true when a request was actually started.
    QVERIFY(byCode ? requests.loginByCode("13912345678", "4711") : requests.loginByPassword("13912345678", "pässword"));
    QVERIFY(replied.wait(10000));
    // The first argument is the reply code and the third the reply's data object, from which the
    // token is read.
    QCOMPARE(replied.first().at(0).toInt(), 0);
    QCOMPARE(replied.first().at(2).toJsonObject().value("token").toString(), QString("TOK"));
    const LvApiServer::Request request = m_server->requests().first();
    QCOMPARE(request.target, path);
    QCOMPARE(request.headers.value("content-type"), QByteArray("application/json;"));
    QCOMPARE(bodyOf(request), QJsonDocument::fromJson(body).object());
    // Pins hashPassword to one fixed lowercase hex digest for a known input.
    QCOMPARE(CLoginRequests::hashPassword("abc"), QString("9098b617171e5464c43a69093fed6963"));
}

// The reply arrives in two pieces 300 ms apart, which keeps the first login in flight long enough
// to try more calls.
void TestLogin::oneLoginAtATime()
{
    LvApiServer::Reply slow;
    slow.body = R"({"code":117})";
    slow.pieces = 2;
    slow.pauseMs = 300;
    m_server->script("/api/v1/pc/pclogin", slow);
    CLoginRequests requests(m_server->baseUrl(), "TERM-1");
    QSignalSpy replied(&requests, &CLoginRequests::loginReplied);
    // A three-digit code is refused before anything is sent, and the object stays idle, so the
    // next call may start.
    QVERIFY(!requests.loginByCode("13912345678", "123"));
    QVERIFY(requests.loginByPassword("a", "b"));
    QVERIFY(requests.isBusy());
    // While a login is busy, every further login of either kind is refused.
    QVERIFY(!requests.loginByPassword("a", "b"));
    QVERIFY(!requests.loginByCode("a", "1234"));
    QVERIFY(replied.wait(10000));
    // The second argument is the text for code 117, the same as loginText(117).
    QCOMPARE(replied.first().at(1).toString(), QString("Account or password error."));
    QVERIFY(!requests.isBusy());
    // Only one request reached the server, which proves the refused calls sent nothing.
    QCOMPARE(m_server->requests().size(), 1);
}

// A sent code yields a countdown of 59 for a mobile number and 299 for e-mail, and 0 on failure. A
// reply that is not JSON gives code -1.
void TestLogin::codeRequest_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("countdown");
    QTest::newRow("mobile") << "13912345678" << QByteArray(R"({"code":0})") << 0 << 59;
    QTest::newRow("e-mail") << "a@example.org" << QByteArray(R"({"code":0})") << 0 << 299;
    QTest::newRow("limit") << "13912345678" << QByteArray(R"({"code":212})") << 212 << 0;
    QTest::newRow("HTML") << "13912345678" << QByteArray("<html/>") << -1 << 0;
}

void TestLogin::codeRequest()
{
    QFETCH(QString, account);
    QFETCH(QByteArray, reply);
    QFETCH(int, code);
    QFETCH(int, countdown);
    m_server->json("/api/v1/pc/sendCommonCode", reply);
    CLoginRequests requests(m_server->baseUrl(), "TERM-1");
    QSignalSpy requested(&requests, &CLoginRequests::codeRequested);
    // A plain user name is neither mobile nor e-mail, so it is refused without a request and the
    // spy stays empty.
    QVERIFY(!requests.sendCommonCode("brevik_user"));
    QVERIFY(requests.sendCommonCode(account));
    QVERIFY(requested.wait(10000));
    QCOMPARE(requested.first().at(0).toInt(), code);
    QCOMPARE(requested.first().at(1).toInt(), countdown);
    // The third argument must equal the table text for the same code, e.g. -1 gives "Verify code
    // error.".
    QCOMPARE(requested.first().at(2).toString(), CLoginRequests::sendCodeText(code));
    // The body holds the account and nothing else.
    QCOMPARE(bodyOf(m_server->requests().first()), QJsonObject({{"account", account}}));
}

// Runs on a core application without a GUI, which these network-only tests need.
QTEST_GUILESS_MAIN(TestLogin)
#include "test_login.moc"
