/*
 * Tests two parts of the upgrade and switch logic. The first is CVersionRule::isNewer, given pairs
 * of running and offered version strings. The second is CFuncParamManage, which asks an
 * LvApiServer scripted with a fixed JSON reply for one parameter group and then answers by name
 * whether each switch is on. Each switch case uses a fresh server and manager, sends one query and
 * waits for loadSysFuncParamFinished before reading counts and states. The failure cases load a
 * good reply first, then swap the scripted reply and query again, to show that the earlier
 * switches remain.
 */
#include <QtTest>

#include "cprograminfo.h"
#include "lvapiserver.h"
#include "online/cfuncparammanage.h"
#include "online/cksfuncconfigmodel.h"
#include "online/cversionrule.h"

// The service's function switches, asked of a scripted server, and the rule
// that decides whether an offered build replaces the running one.
class TestSwitches : public QObject
{
    Q_OBJECT

private slots:
    void versionRule_data();
    void versionRule();
    void thisBuildCanBeOfferedAnUpgrade();
    void switches_data();
    void switches();
    void failedReplyKeepsSwitches_data();
    void failedReplyKeepsSwitches();
};

void TestSwitches::versionRule_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("offered");
    QTest::addColumn<bool>("newer");
    // Only the fourth part may rise, and the first three must match. For example, 2.5.1.30424
    // against 2.5.1.30500 is newer.
    QTest::newRow("higher build") << "2.5.1.30424"
                                  << "2.5.1.30500" << true;
    // Any difference in the first three parts gives false, whichever way it goes.
    QTest::newRow("other third part") << "2.5.1.30424"
                                      << "2.5.2.40000" << false;
    QTest::newRow("other second part, same build") << "2.5.1.30424"
                                                   << "2.6.1.30424" << false;
    QTest::newRow("same build") << "2.5.1.30424"
                                << "2.5.1.30424" << false;
    QTest::newRow("lower build") << "2.5.1.30500"
                                 << "2.5.1.30424" << false;
    QTest::newRow("older line with a higher build") << "2.5.1.30424"
                                                    << "1.0.1.39999" << false;
    QTest::newRow("later major with a higher build") << "2.5.1.30424"
                                                     << "3.5.1.39999" << false;
    // The build is compared as a number, not as text: 10000 is above 9999 though "1" sorts before
    // "9".
    QTest::newRow("more digits is more") << "2.5.1.9999"
                                         << "2.5.1.10000" << true;
    QTest::newRow("fewer digits is less") << "2.5.1.10000"
                                          << "2.5.1.9999" << false;
    // A leading zero does not matter: 0999 counts as 999, which is below 1000.
    QTest::newRow("leading zero") << "2.5.1.0999"
                                  << "2.5.1.1000" << true;
    // Both strings must have exactly four parts.
    QTest::newRow("three parts offered") << "2.5.1.30424"
                                         << "2.5.30500" << false;
    QTest::newRow("five parts offered") << "2.5.1.30424"
                                        << "2.5.1.30500.1" << false;
    QTest::newRow("three parts running") << "1.0.0"
                                         << "1.0.0.1" << false;
    // The build must be plain digits. Letters, a sign, a space or an empty part all give false.
    QTest::newRow("letters in the build") << "2.5.1.30424"
                                          << "2.5.1.30500b" << false;
    QTest::newRow("sign") << "2.5.1.30424"
                          << "2.5.1.+30500" << false;
    QTest::newRow("empty part") << "2.5.1.30424"
                                << "2.5..30500" << false;
    QTest::newRow("spaces") << "2.5.1.30424"
                            << "2.5.1. 30500" << false;
    QTest::newRow("empty") << "2.5.1.30424"
                           << "" << false;
    // A build too large to be read as an integer gives false.
    QTest::newRow("huge build") << "2.5.1.30424"
                                << "2.5.1.99999999999999999999" << false;
}

void TestSwitches::versionRule()
{
    QFETCH(QString, current);
    QFETCH(QString, offered);
    QFETCH(bool, newer);
    // The offered version comes first and the running one second.
    QCOMPARE(CVersionRule::isNewer(offered, current), newer);
}

// The running version has the four parts the rule compares, so the next
// build of its release line is offered and an older one is not.
void TestSwitches::thisBuildCanBeOfferedAnUpgrade()
{
    const QString running = CProgramInfo::version();
    QStringList parts = running.split('.');
    QCOMPARE(parts.size(), 4);
    // The build is raised by one, for example 30424 becomes 30425.
    parts[3] = QString::number(parts[3].toInt() + 1);
    QVERIFY(CVersionRule::isNewer(parts.join('.'), running));
    QVERIFY(!CVersionRule::isNewer(running, running));
    QVERIFY(!CVersionRule::isNewer(running, parts.join('.')));
}

void TestSwitches::switches_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<QStringList>("disabled");
    // Values arrive as text, and any nonzero number turns a switch on. Entries are keyed by
    // instruct; the name field on the first entry does not become a switch of its own.
    QTest::newRow("values as text") << QByteArray(R"([{"name":"aifunctions","instruct":"matting","value":"1"},
        {"instruct":"sky","value":"0"},{"instruct":"superres","value":"2"},{"instruct":"style","value":"3"}])")
                                    << QStringList{"matting", "superres", "style"} << QStringList{"sky"};
    // Text that is not a number, or a missing value, counts as 0, and the switch is still listed.
    QTest::newRow("not a number counts as 0")
        << QByteArray(R"([{"instruct":"matting","value":"on"},{"instruct":"sky"}])") << QStringList()
        << QStringList{"matting", "sky"};
    // The duplicate counts as one switch, which holds the last value given.
    QTest::newRow("a later entry replaces an earlier one")
        << QByteArray(R"([{"instruct":"matting","value":"1"},{"instruct":"matting","value":"0"}])") << QStringList()
        << QStringList{"matting"};
}

void TestSwitches::switches()
{
    QFETCH(QByteArray, data);
    QFETCH(QStringList, enabled);
    QFETCH(QStringList, disabled);
    LvApiServer server;
    // The list is wrapped in a reply envelope with code 0.
    server.json("/api/v1/common/queryparambyname", R"({"code":0,"data":)" + data + "}");
    CFuncParamManage manage(server.baseUrl());
    QSignalSpy finished(&manage, &CFuncParamManage::loadSysFuncParamFinished);
    manage.queryParamByName("aifunctions", "5");
    QVERIFY(finished.wait(10000));
    QCOMPARE(server.requests().first().method, QByteArray("GET"));
    // name and systype are sent as query parameters, in that order.
    QCOMPARE(server.requests().first().target,
             QByteArray("/api/v1/common/queryparambyname?name=aifunctions&systype=5"));
    QCOMPARE(manage.count(), enabled.size() + disabled.size());
    for (const QString &name : enabled)
        QVERIFY2(manage.isFuncEnabled(name) && manage.funcConfig(name)->isEnabled(), qPrintable(name));
    for (const QString &name : disabled)
        QVERIFY2(!manage.isFuncEnabled(name) && manage.funcConfig(name), qPrintable(name));
    // A name no entry used reads as off.
    QVERIFY(!manage.isFuncEnabled("unnamed"));
}

void TestSwitches::failedReplyKeepsSwitches_data()
{
    QTest::addColumn<QByteArray>("reply");
    // Each of these replies must leave the switches loaded earlier as they were.
    QTest::newRow("service error") << QByteArray(R"({"code":5,"data":[{"instruct":"matting","value":"0"}]})");
    QTest::newRow("empty list") << QByteArray(R"({"code":0,"data":[]})");
    QTest::newRow("not JSON") << QByteArray("<html>maintenance</html>");
}

void TestSwitches::failedReplyKeepsSwitches()
{
    QFETCH(QByteArray, reply);
    LvApiServer server;
    server.json("/api/v1/common/queryparambyname", R"({"code":0,"data":[{"instruct":"matting","value":"1"}]})");
    CFuncParamManage manage(server.baseUrl());
    QSignalSpy finished(&manage, &CFuncParamManage::loadSysFuncParamFinished);
    manage.queryParamByName("aifunctions", "5");
    QVERIFY(finished.wait(10000));
    server.json("/api/v1/common/queryparambyname", reply);
    manage.queryParamByName("aifunctions", "5");
    // The test waits until the second request has reached the server, then gives its reply 300 ms
    // to be handled.
    QTRY_COMPARE(server.requests().size(), 2);
    QTest::qWait(300);
    // A failed reply emits no finished signal, so the count stays at the one from the first load.
    QCOMPARE(finished.size(), 1);
    QVERIFY(manage.isFuncEnabled("matting"));
    QCOMPARE(manage.count(), 1);
}

QTEST_GUILESS_MAIN(TestSwitches)
#include "test_switches.moc"
