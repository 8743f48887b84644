// The reference service's accounts, inbox, parameters, report, feedback and
// recorded requests, against the real service on 127.0.0.1.

#include <QDir>
#include <QJsonArray>
#include <QtTest>
#include <memory>

#include "lvserviceprocess.h"
#include "lvtestfixture.h"
#include "serviceclient.h"

// Every slot talks to one service process, started once in initTestCase and shared by all of them.
// Accounts, sent codes, messages and parameter changes made by one slot are still there for the
// slots after it, so most tests add or pick account names that no other slot uses.
class TestServiceAccounts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void passwordLogin_data();
    void passwordLogin();
    void sendCode_data();
    void sendCode();
    void codeLoginRegistersOnce();
    void codeIsGoodForFewTries();
    void codeRequestsAreLimited();
    void userInfo_data();
    void userInfo();
    void expiredTokenIsCode12();
    void inbox();
    void params_data();
    void params();
    void paramsFollowAdministration();
    void report();
    void feedback();
    void recordedRequestsHideSecrets();
    void tokensAreNotLogged();

private:
    // Owns the service process for the whole test case; it ends when the test object is destroyed.
    std::unique_ptr<LvServiceProcess> m_service;
    // Built only after the service has started, because its base URL comes from the running
    // process.
    std::unique_ptr<ServiceClient> m_client;
};

void TestServiceAccounts::initTestCase()
{
    m_service = std::make_unique<LvServiceProcess>();
    // Starts with --record-requests; recordedRequestsHideSecrets later reads back the recorded
    // request shapes through recordedRequests().
    QVERIFY2(m_service->start({"--record-requests"}), qPrintable(m_service->errorText()));
    // alice gets the nickname "Alice", which userInfo checks. bob's account name is an e-mail
    // address and he gets no nickname.
    QVERIFY(m_service->addUser("alice", "secret", "Alice"));
    QVERIFY(m_service->addUser("bob@example.com", "hunter2"));
    m_client = std::make_unique<ServiceClient>(m_service->baseUrl());
}

void TestServiceAccounts::passwordLogin_data()
{
    // Each row gives an account, a plain password and the expected result code. The wrong
    // password, the unknown account and the empty account all give 115, so a reply does not tell
    // which of them failed. "Secret" differs from "secret" only in case and still fails, because
    // its MD5 hex differs.
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("code");
    QTest::newRow("name") << "alice"
                          << "secret" << 0;
    QTest::newRow("e-mail") << "bob@example.com"
                            << "hunter2" << 0;
    QTest::newRow("wrong password") << "alice"
                                    << "Secret" << 115;
    QTest::newRow("unknown account") << "carol"
                                     << "secret" << 115;
    QTest::newRow("empty account") << ""
                                   << "secret" << 115;
    QTest::newRow("bad mobile") << "12345"
                                << "secret" << 119;
    QTest::newRow("bad e-mail") << "bob@"
                                << "secret" << 118;
}

void TestServiceAccounts::passwordLogin()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(int, code);
    // The endpoint takes the lowercase hex MD5 of the password's Latin-1 bytes, not the plain
    // text. For example, "secret" goes out as its 32-character digest.
    const QString hashed =
        QString::fromLatin1(QCryptographicHash::hash(password.toLatin1(), QCryptographicHash::Md5).toHex());
    const auto reply = m_client->postJson(
        "/api/v1/pc/pclogin", {{"account", account}, {"password", hashed}, {"source", "15"}, {"terminalCode", "T1"}});
    // A refused login still comes back as HTTP 200, and the outcome is in the JSON code. That is
    // why the status and the code are checked separately.
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.code(), code);
    const QJsonObject data = reply.data().toObject();
    if (code == 0) {
        // A good login hands back a 64-character token together with the profile fields: userId,
        // nickName, headimgurl and createTime.
        QCOMPARE(data.value("token").toString().size(), 64);
        QCOMPARE(data.value("account").toString(), account);
        QVERIFY(data.value("userId").toInt() > 0);
        QVERIFY(data.contains("nickName") && data.contains("headimgurl") && data.contains("createTime"));
    } else {
        // On failure no token is handed out, and "result" carries a non-empty message next to the
        // numeric code.
        QVERIFY(!data.contains("token"));
        QVERIFY(!reply.json().value("result").toString().isEmpty());
    }
}

void TestServiceAccounts::sendCode_data()
{
    // These rows show the rules the service keeps. A mobile number needs 11 digits, so the
    // 10-digit row fails. A leading "12" is refused. A plain name can log in with a password but
    // cannot get a code, and gives 119 like a bad number. An address without a dotted domain gives
    // 118.
    QTest::addColumn<QString>("account");
    QTest::addColumn<int>("code");
    QTest::newRow("mobile") << "13800138000" << 0;
    QTest::newRow("e-mail") << "dora@example.org" << 0;
    QTest::newRow("short number") << "1380013800" << 119;
    QTest::newRow("second digit 2") << "12800138000" << 119;
    QTest::newRow("plain name") << "alice" << 119;
    QTest::newRow("bad e-mail") << "dora@example" << 118;
}

void TestServiceAccounts::sendCode()
{
    QFETCH(QString, account);
    QFETCH(int, code);
    const auto reply = m_client->postJson("/api/v1/pc/sendCommonCode", {{"account", account}});
    QCOMPARE(reply.code(), code);
    // A code the service sent shows up through lastCode. Accounts that should get one are asked
    // about with the larger wait value; refused ones use the small one, since no code should ever
    // appear for them.
    QCOMPARE(m_service->lastCode(account, code == 0 ? 5000 : 200).isEmpty(), code != 0);
}

// A code login of a new account registers it; the code is spent after use.
void TestServiceAccounts::codeLoginRegistersOnce()
{
    // This number is never added with addUser, so the successful checkcode below is what creates
    // the account.
    const QString account = "13900139000";
    QCOMPARE(m_client->postJson("/api/v1/pc/sendCommonCode", {{"account", account}}).code(), 0);
    const QString code = m_service->lastCode(account);
    QCOMPARE(code.size(), 4);
    // Makes a wrong code from the right one: add one, wrap at 10000 and pad back to four digits.
    // So 0042 gives 0043 and 9999 gives 0000; the result always differs from the real code.
    const QString wrong = QString::number((code.toInt() + 1) % 10000).rightJustified(4, '0');
    const QJsonObject base{{"account", account}, {"source", "15"}, {"terminalCode", "T1"}};
    QJsonObject request = base;
    request.insert("code", wrong);
    // The miss gives 123. It does not spend the code, since the right code still logs in on the
    // next request.
    QCOMPARE(m_client->postJson("/api/v1/pc/checkcode", request).code(), 123);
    request.insert("code", code);
    const auto reply = m_client->postJson("/api/v1/pc/checkcode", request);
    QCOMPARE(reply.code(), 0);
    const QString token = reply.data().toObject().value("token").toString();
    QVERIFY(!token.isEmpty());
    // The same request sent again fails with 123, because the successful login spent the code.
    QCOMPARE(m_client->postJson("/api/v1/pc/checkcode", request).code(), 123);
    // The token from the code login works on getUserInfo and reports the new number as its
    // account, which shows the account was registered.
    const auto info = m_client->postJson("/api/v1/pc/getUserInfo?token=" + token, {});
    QCOMPARE(info.code(), 0);
    QCOMPARE(info.data().toObject().value("account").toString(), account);
}

void TestServiceAccounts::codeIsGoodForFewTries()
{
    const QString account = "erin@example.net";
    // The requests below leave out source and terminalCode. After five wrong tries, even the
    // correct code is refused with 123, so five misses are enough to void a code.
    QCOMPARE(m_client->postJson("/api/v1/pc/sendCommonCode", {{"account", account}}).code(), 0);
    const QString code = m_service->lastCode(account);
    const QString wrong = QString::number((code.toInt() + 1) % 10000).rightJustified(4, '0');
    for (int i = 0; i < 5; ++i)
        QCOMPARE(m_client->postJson("/api/v1/pc/checkcode", {{"account", account}, {"code", wrong}}).code(), 123);
    QCOMPARE(m_client->postJson("/api/v1/pc/checkcode", {{"account", account}, {"code", code}}).code(), 123);
}

void TestServiceAccounts::codeRequestsAreLimited()
{
    const QString account = "13700137000";
    QCOMPARE(m_client->postJson("/api/v1/pc/sendCommonCode", {{"account", account}}).code(), 0);
    // A second code request for the same account, sent straight after the first, gets 212. The
    // sendCode rows each use a different account, so they do not run into this limit.
    QCOMPARE(m_client->postJson("/api/v1/pc/sendCommonCode", {{"account", account}}).code(), 212);
}

void TestServiceAccounts::userInfo_data()
{
    // GOOD is a marker that userInfo swaps for a fresh alice token. A missing or empty token gives
    // 11; a token the service does not know gives 12.
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("code");
    QTest::newRow("token") << "?token=GOOD" << 0;
    QTest::newRow("no token") << "" << 11;
    QTest::newRow("empty token") << "?token=" << 11;
    QTest::newRow("unknown token") << "?token=0123456789abcdef" << 12;
}

void TestServiceAccounts::userInfo()
{
    QFETCH(QString, query);
    QFETCH(int, code);
    // Logs in for every row, even where the query has no GOOD; in those rows replace leaves the
    // query unchanged.
    query.replace("GOOD", m_client->login("alice", "secret"));
    const auto reply = m_client->postJson("/api/v1/pc/getUserInfo" + query, {});
    QCOMPARE(reply.code(), code);
    if (code == 0) {
        QCOMPARE(reply.data().toObject().value("nickName").toString(), QString("Alice"));
        QCOMPARE(reply.data().toObject().value("account").toString(), QString("alice"));
    }
}

void TestServiceAccounts::expiredTokenIsCode12()
{
    // frank is added here only, so expiring his tokens touches no account that another slot uses.
    QVERIFY(m_service->addUser("frank", "pw"));
    const QString token = m_client->login("frank", "pw");
    QCOMPARE(m_client->postJson("/api/v1/pc/getUserInfo?token=" + token, {}).code(), 0);
    QString count;
    // The admin command's output lands in count. "1" means exactly the one token from the login
    // above was expired.
    QVERIFY(m_service->admin({"--expire-tokens", "frank"}, &count));
    QCOMPARE(count.trimmed(), QString("1"));
    // An expired token gets 12, the same code as an unknown one, both on user info and on the
    // inbox list.
    QCOMPARE(m_client->postJson("/api/v1/pc/getUserInfo?token=" + token, {}).code(), 12);
    QCOMPARE(m_client->postJson("/api/v1/user/message/getmessagelist?token=" + token, {{"id", 0}}).code(), 12);
    // Expiring tokens does not lock the account: a fresh password login still returns a token.
    QVERIFY(!m_client->login("frank", "pw").isEmpty());
}

// Messages to one account and to everyone; listing newer than an id; viewing
// the newest shown marks it and the older ones read.
void TestServiceAccounts::inbox()
{
    // Two new accounts keep read state left by other slots out of these checks.
    QVERIFY(m_service->addUser("gina", "pw"));
    QVERIFY(m_service->addUser("hank", "pw"));
    const qint64 first = m_service->postMessage("Welcome", "Hello everyone");
    const qint64 second = m_service->postMessage("For Gina", "Only yours", "gina");
    // postMessage returns the new message's id. The personal message, posted second, must have the
    // larger id, and the checks below rely on that order.
    QVERIFY(first > 0 && second > first);
    const QString token = m_client->login("gina", "pw");
    const QString path = "/api/v1/user/message/getmessagelist?token=" + token;
    // An id of 0 asks for every message newer than id 0, which is all of them.
    const QJsonObject request{{"id", 0}, {"page", 1}, {"limit", 10}, {"source", "1"}};
    QJsonArray list = m_client->postJson(path, request).data().toArray();
    // At least two, not exactly two, since other messages for everyone may already be stored.
    QVERIFY(list.size() >= 2);
    // The list comes newest first: gina's own message heads it and is unread (status 0).
    QCOMPARE(list.at(0).toObject().value("id").toInt(), int(second));
    QCOMPARE(list.at(0).toObject().value("title").toString(), QString("For Gina"));
    QCOMPARE(list.at(0).toObject().value("status").toInt(), 0);
    // The inbox's own field names.
    QCOMPARE(list.at(0).toObject().value("describtion").toString(), QString("Only yours"));
    QCOMPARE(list.at(0).toObject().value("messageid").toInt(), int(second));
    QVERIFY(!list.at(0).toObject().value("createtime").toString().isEmpty());
    QJsonObject newer = request;
    // Asking for messages newer than the newest id returns an empty list.
    newer.insert("id", second);
    QCOMPARE(m_client->postJson(path, newer).data().toArray().size(), 0);

    // Viewing the newest message marks it and every older one read. After that, each listed
    // message has status 1.
    const auto viewed =
        m_client->postJson("/api/v1/user/message/viewmessage?token=" + token, {{"id", second}, {"source", "1"}});
    QCOMPARE(viewed.code(), 0);
    list = m_client->postJson(path, request).data().toArray();
    for (const QJsonValue &message : list)
        QCOMPARE(message.toObject().value("status").toInt(), 1);

    // hank's list still holds the message for everyone, but not gina's own. His copies stay unread
    // (status 0), so read state is kept per account.
    const QString other = m_client->login("hank", "pw");
    const QJsonArray hanks =
        m_client->postJson("/api/v1/user/message/getmessagelist?token=" + other, request).data().toArray();
    QVERIFY(!hanks.isEmpty());
    for (const QJsonValue &message : hanks) {
        QVERIFY(message.toObject().value("id").toInt() != int(second));
        QCOMPARE(message.toObject().value("status").toInt(), 0);
    }
}

void TestServiceAccounts::params_data()
{
    // Each row has a query, the expected code and an instruct/value pair that must appear in the
    // list; an empty pair means the list must be empty. An unknown name and another systype are
    // not errors: they give code 0 with an empty list. Only a missing name gives code 1.
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("instruct");
    QTest::addColumn<QString>("value");
    QTest::newRow("functions") << "name=aifunctions&systype=5" << 0 << "imageMatting"
                               << "1";
    QTest::newRow("inbox interval") << "name=messagetimer&systype=5" << 0 << "seconds"
                                    << "600";
    QTest::newRow("unknown name") << "name=nothing&systype=5" << 0 << ""
                                  << "";
    QTest::newRow("other system type") << "name=aifunctions&systype=9" << 0 << ""
                                       << "";
    QTest::newRow("no name") << "systype=5" << 1 << ""
                             << "";
}

void TestServiceAccounts::params()
{
    QFETCH(QString, query);
    QFETCH(int, code);
    QFETCH(QString, instruct);
    QFETCH(QString, value);
    const auto reply = m_client->get("/api/v1/common/queryparambyname?" + query);
    QCOMPARE(reply.code(), code);
    const QJsonArray list = reply.data().toArray();
    QCOMPARE(list.isEmpty(), instruct.isEmpty());
    // found starts as true when no pair is expected, so empty-list rows pass. Otherwise one
    // element must match both instruct and value.
    bool found = instruct.isEmpty();
    for (const QJsonValue &element : list) {
        const QJsonObject object = element.toObject();
        // Every element, matching or not, must carry name, instruct and value.
        QVERIFY(object.contains("name") && object.contains("instruct") && object.contains("value"));
        found |= object.value("instruct").toString() == instruct && object.value("value").toString() == value;
    }
    QVERIFY(found);
}

void TestServiceAccounts::paramsFollowAdministration()
{
    // QtTest runs slots in declaration order, so this runs after params has seen the defaults. Its
    // changes then stay in the shared service for the rest of the run.
    QVERIFY(m_service->admin({"--set-param", "aifunctions", "aifunctions", "segmentSky", "0"}));
    // The second argument becomes the element's name field, as the ai_model check at the end reads
    // back.
    QVERIFY(m_service->admin({"--set-param", "messagetimer", "ai_model", "default", "colour-statistics"}));
    const QJsonArray functions =
        m_client->get("/api/v1/common/queryparambyname?name=aifunctions&systype=5").data().toArray();
    bool off = false;
    for (const QJsonValue &element : functions)
        off |= element.toObject().value("instruct") == "segmentSky" && element.toObject().value("value") == "0";
    QVERIFY(off);
    const QJsonArray timer =
        m_client->get("/api/v1/common/queryparambyname?name=messagetimer&systype=5").data().toArray();
    // The new element sits after the existing seconds entry, so messagetimer grows to two elements
    // with ai_model last.
    QCOMPARE(timer.size(), 2);
    QCOMPARE(timer.at(1).toObject().value("name").toString(), QString("ai_model"));
}

void TestServiceAccounts::report()
{
    const auto reply = m_client->postJson("/api/v1/common/operationInfo/report",
                                          {{"appName", "zePhrola"},
                                           {"appVersion", "2.5.1.30424"},
                                           {"channelCode", "c"},
                                           {"osInfo", "Debian"},
                                           {"terminalCode", "T1"},
                                           {"localTime", "2024-01-01 10:00:00"}});
    QCOMPARE(reply.code(), 0);
    // The report reply carries a 32-character token, half the length of a login token.
    QCOMPARE(reply.data().toObject().value("token").toString().size(), 32);
    // An empty body is accepted with code 0 as well.
    QCOMPARE(m_client->postJson("/api/v1/common/operationInfo/report", {}).code(), 0);
}

void TestServiceAccounts::feedback()
{
    // Text fields plus two files. There is no file[1], and the gap in the numbering is accepted:
    // both files are stored.
    const QList<ServiceClient::Part> parts = {
        {"version", "2.5.1.30424", QString()},
        {"ostype", "win64", QString()},
        {"option", "ui", QString()},
        {"description", "It works", QString()},
        {"score", "5", QString()},
        {"opinion", "good", QString()},
        {"contact", "me@example.com", QString()},
        {"file[0]", "JPEG0", "file[0].jpg"},
        {"file[2]", "JPEG2", "file[2].jpg"},
    };
    const auto reply = m_client->postMultipart("/api/v1/pc/feedback", parts);
    QCOMPARE(reply.code(), 0);
    const int id = reply.data().toObject().value("id").toInt();
    QVERIFY(id > 0);
    // Stored files go under feedback/<id> in the service's data folder, and exactly the two
    // uploaded files are there.
    const QDir kept(m_service->dataDir() + QStringLiteral("/feedback/%1").arg(id));
    QCOMPARE(kept.entryList(QDir::Files).size(), 2);

    QList<ServiceClient::Part> many;
    // Eleven file parts are refused with code 14, while the two above were accepted.
    for (int i = 0; i < 11; ++i)
        many.append({QStringLiteral("file[%1]").arg(i), "x", QStringLiteral("file[%1].jpg").arg(i)});
    QCOMPARE(m_client->postMultipart("/api/v1/pc/feedback", many).code(), 14);
}

void TestServiceAccounts::recordedRequestsHideSecrets()
{
    // login goes through pclogin, so that request is recorded. The loop keeps the last record for
    // each path, which is the one from this test, not from earlier slots.
    const QString token = m_client->login("alice", "secret");
    m_client->postJson("/api/v1/user/message/getmessagelist?token=" + token,
                       {{"id", 7}, {"page", 1}, {"limit", 10}, {"source", "1"}});
    QJsonObject login, list;
    for (const QJsonObject &shape : m_service->recordedRequests()) {
        if (shape.value("path") == "/api/v1/pc/pclogin")
            login = shape;
        if (shape.value("path") == "/api/v1/user/message/getmessagelist")
            list = shape;
    }
    QCOMPARE(login.value("method").toString(), QString("POST"));
    QCOMPARE(login.value("contentType").toString(), QString("application/json"));
    // The password in the body and the token in the query are recorded as "<secret>". Other
    // fields, such as source and id, keep their values.
    QCOMPARE(login.value("body").toObject().value("password").toString(), QString("<secret>"));
    QCOMPARE(login.value("body").toObject().value("source").toString(), QString("15"));
    QCOMPARE(list.value("query").toObject().value("token").toString(), QString("<secret>"));
    QCOMPARE(list.value("body").toObject().value("id").toInt(), 7);
    QCOMPARE(list.value("accept").toString(), QString("application/json"));
}

void TestServiceAccounts::tokensAreNotLogged()
{
    const QString token = m_client->login("alice", "secret");
    QCOMPARE(m_client->postJson("/api/v1/pc/getUserInfo?token=" + token, {}).code(), 0);
    // The service log names the path but not the token, even though the token travels in the query
    // string.
    const QString log = m_service->log();
    QVERIFY(log.contains("/api/v1/pc/getUserInfo"));
    QVERIFY(!log.contains(token));
    // The database file and its -wal file are read together, because recent writes may still sit
    // only in the write-ahead log. Finding "alice" shows stored data is readable there as plain
    // bytes; the token must not appear in either file.
    const QByteArray stored =
        LvTest::readFile(m_service->databasePath()) + LvTest::readFile(m_service->databasePath() + "-wal");
    QVERIFY(stored.contains("alice"));
    QVERIFY(!stored.contains(token.toLatin1()));
}

QTEST_GUILESS_MAIN(TestServiceAccounts)
#include "test_service_accounts.moc"
