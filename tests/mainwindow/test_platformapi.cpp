/*
 * Tests the desktop bridge object that pages reach as platformAPI, and the tool parameter store
 * behind localCache. initTestCase redirects the desktop services to the open slot, so openUrl's
 * choices can be read from m_opened and no real program is started. The network state is checked
 * in child processes. Each child runs in a fresh user and network namespace whose interfaces a
 * shell command sets up, and the same test binary runs inside with LV_EXPECT_ONLINE carrying the
 * expected answer. The tool tests compare CLocalCacheManage's default maps and how updateCache and
 * addCache change them.
 */
#include <QDesktopServices>
#include <QProcess>
#include <QUrl>
#include <QtTest>

#include "cprograminfo.h"
#include "lvtestfixture.h"
#include "mainwindow/cksplatformapi.h"
#include "mainwindow/clocalcachemanage.h"

// What the pages ask of the desktop through "platformAPI" (web addresses, the
// version, the network state) and the tools' defaults behind "localCache".
class TestPlatformApi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void openUrlOpensOnlyWebAndMail_data();
    void openUrlOpensOnlyWebAndMail();
    void versionIsTheProgramsVersion();
    void networkStateFollowsTheInterfaces_data();
    void networkStateFollowsTheInterfaces();
    void networkStateInThisNamespace();
    void toolDefaults_data();
    void toolDefaults();
    void updateChangesOnlyKnownParameters();
    void addReplacesTheWholeEntry();

public slots:
    // Stands in for the browser: the desktop services hand it what they would open.
    void open(const QUrl &url) { m_opened << url.toString(QUrl::FullyEncoded); }

private:
    // A plain member, so it lives as long as the test object; its validity is checked once in
    // initTestCase.
    LvTestEnvironment m_env;
    // URLs the redirected desktop services received, in fully encoded form; cleared at the start
    // of every openUrl case.
    QStringList m_opened;
};

void TestPlatformApi::initTestCase()
{
    QVERIFY(m_env.isValid());
    // Every scheme used in the rows gets this handler, including the empty one. Any URL that
    // openUrl hands on is therefore recorded in m_opened instead of reaching a real program.
    for (const char *scheme : {"http", "https", "mailto", "file", "javascript", "ms-settings", ""})
        QDesktopServices::setUrlHandler(scheme, this, "open");
}

void TestPlatformApi::openUrlOpensOnlyWebAndMail_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("sent"); // what the browser gets; empty when refused
    QTest::newRow("https") << "https://example.org/help?a=1"
                           << "https://example.org/help?a=1";
    // Non-ASCII path characters and the space are expected percent-encoded as UTF-8 bytes, because
    // the slot records the fully encoded form.
    QTest::newRow("http with UTF-8") << QString::fromUtf8("http://example.org/帮助 页")
                                     << "http://example.org/%E5%B8%AE%E5%8A%A9%20%E9%A1%B5";
    QTest::newRow("mail") << "mailto:help@example.org"
                          << "mailto:help@example.org";
    // From here on every row is refused: a local file, a bare path, a script, a web address
    // without a host, another program's scheme and the empty text.
    QTest::newRow("file") << "file:///etc/passwd"
                          << "";
    QTest::newRow("bare path") << "/usr/bin/xterm"
                               << "";
    QTest::newRow("script") << "javascript:alert(1)"
                            << "";
    QTest::newRow("web without host") << "http:///x"
                                      << "";
    QTest::newRow("other program's scheme") << "ms-settings:network"
                                            << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestPlatformApi::openUrlOpensOnlyWebAndMail()
{
    QFETCH(QString, url);
    QFETCH(QString, sent);
    m_opened.clear();
    CKSPlatformApi api;
    // openUrl must return true exactly for the rows with a non-empty expected URL, and in that
    // case the handler must have received that one URL and nothing else.
    QCOMPARE(api.openUrl(url), !sent.isEmpty());
    QCOMPARE(m_opened, sent.isEmpty() ? QStringList() : QStringList{sent});
}

void TestPlatformApi::versionIsTheProgramsVersion()
{
    const QString version = CKSPlatformApi().getVersion();
    QCOMPARE(version, CProgramInfo::version());
    // Besides matching CProgramInfo, the version must be four dot-separated numbers, for example
    // 1.2.3.4.
    QVERIFY2(QRegularExpression(R"(^\d+\.\d+\.\d+\.\d+$)").match(version).hasMatch(), qPrintable(version));
}

void TestPlatformApi::networkStateFollowsTheInterfaces_data()
{
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<bool>("online");
    // A loopback alone never counts as online, whether up or down. A fresh namespace starts with
    // lo down, so the first row's setUp is just true.
    QTest::newRow("only a loopback, down") << "true" << false;
    QTest::newRow("only a loopback, up") << "ip link set lo up" << false;
    // Both ends of the veth pair are brought up, since one end of a pair only reports a carrier
    // while its peer is up too; the last row leaves both down.
    QTest::newRow("a link up with an address")
        << "ip link add v0 type veth peer name v1 && ip addr add 10.9.9.9/24 dev v0 && ip link set v1 up"
           " && ip link set v0 up"
        << true;
    QTest::newRow("a link with an address, down")
        << "ip link add v0 type veth peer name v1 && ip addr add 10.9.9.9/24 dev v0" << false;
}

// Each case runs this test program again in a network namespace of its own.
void TestPlatformApi::networkStateFollowsTheInterfaces()
{
    QFETCH(QString, setUp);
    QFETCH(bool, online);
    // The child runs this whole test binary again, so this function skips itself there and leaves
    // the work to networkStateInThisNamespace.
    if (!qEnvironmentVariableIsEmpty("LV_EXPECT_ONLINE"))
        QSKIP("inside the namespace");
    // Skips when unshare or ip cannot be found, or when this user cannot create a namespace: -r
    // maps the user to root in a new user namespace and -n gives a new network namespace.
    if (QStandardPaths::findExecutable("unshare").isEmpty() || QStandardPaths::findExecutable("ip").isEmpty()
        || QProcess::execute("unshare", {"-rn", "true"}) != 0)
        QSKIP("no network namespaces for this user here (unshare -rn)");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The expected answer reaches the child through its environment, which is all
    // networkStateInThisNamespace compares against.
    env.insert("LV_EXPECT_ONLINE", online ? "1" : "0");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The shell runs setUp and, only if it succeeds, execs the binary passed as $0 with the one
    // test function name. QtTest also counts initTestCase and cleanupTestCase as passes, which is
    // why a good child reports 3 passed.
    child.start("unshare",
                {"-rn", "sh", "-c", setUp + " && exec \"$0\" networkStateInThisNamespace",
                 QCoreApplication::applicationFilePath()});
    // Waits up to 60 seconds. Because the channels are merged, a failure message shows the child's
    // whole output.
    QVERIFY(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    QVERIFY2(child.exitCode() == 0 && output.contains("Totals: 3 passed"), output.constData());
}

void TestPlatformApi::networkStateInThisNamespace()
{
    // In the parent run the variable is unset, so this function does its work only inside a
    // namespace started above.
    if (qEnvironmentVariableIsEmpty("LV_EXPECT_ONLINE"))
        QSKIP("run by networkStateFollowsTheInterfaces in a namespace of its own");
    // Both the static check and the instance method the pages call must give the answer the parent
    // expected.
    QCOMPARE(CKSPlatformApi::isNetworkOnline(), qgetenv("LV_EXPECT_ONLINE") == "1");
    QCOMPARE(CKSPlatformApi().isOnline(), qgetenv("LV_EXPECT_ONLINE") == "1");
}

void TestPlatformApi::toolDefaults_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QVariantMap>("parameters");
    // Builds a graffito map by adding the shared type, pen type and pen width keys to the
    // tool-specific keys passed in more.
    const auto graffito = [](const QString &pen, int width, QVariantMap more) {
        more.insert("type", "graffito");
        more.insert("pen_type", pen);
        more.insert("pen_width", width);
        return more;
    };
    // Shared by the blur, bright, dark and sharp rows; with() works on a copy and adds one key, so
    // each row gets its own map.
    const QVariantMap soft{{"brush_type", "soft"}, {"onlyType", true}};
    const auto with = [](QVariantMap map, const QString &key, const QVariant &value) {
        map.insert(key, value);
        return map;
    };
    // The erase, restore and clean tools share one map shape and differ only in erase_type.
    const auto erase = [](const QString &type) {
        return QVariantMap{{"type", "erase"},      {"action", "erase_function"},
                           {"erase_pen_size", 10}, {"erase_pen_intensity", 100},
                           {"erase_type", type},   {"erase_pen_feather", 0}};
    };
    QTest::newRow("blur_filter") << "blur_filter" << graffito("blur_filter", 200, with(soft, "blurRadius", 5));
    QTest::newRow("bright") << "bright" << graffito("bright", 400, with(soft, "opacity", 0.5));
    QTest::newRow("dark") << "dark" << graffito("dark", 400, with(soft, "opacity", 0.5));
    QTest::newRow("sharp_filter") << "sharp_filter" << graffito("sharp_filter", 200, with(soft, "shapeAmount", 2));
    QTest::newRow("clone") << "clone" << graffito("clone", 10, {{"clone_interrupt", true}});
    QTest::newRow("finger") << "finger" << graffito("finger", 10, {});
    QTest::newRow("erase") << "erase" << erase("erase");
    QTest::newRow("restore") << "restore" << erase("restore");
    QTest::newRow("clean") << "clean" << erase("clean");
    QTest::newRow("retouchskin") << "retouchskin"
                                 << QVariantMap{
                                        {"type", "retouchskin"}, {"retouchdegree", 66}, {"whiteningdegree", 66}};
    // A tool with no defaults, such as pencil, gives an empty map.
    QTest::newRow("unknown") << "pencil" << QVariantMap();
}

void TestPlatformApi::toolDefaults()
{
    QFETCH(QString, tool);
    QFETCH(QVariantMap, parameters);
    // Each case uses a fresh CLocalCacheManage, so it sees the defaults rather than values left by
    // the update tests.
    QCOMPARE(CLocalCacheManage().getLoaclCache(tool), parameters);
}

void TestPlatformApi::updateChangesOnlyKnownParameters()
{
    CLocalCacheManage cache;
    const QVariantMap before = cache.getLoaclCache("erase");
    // A key that is not among erase's defaults is ignored, so the map stays equal to before.
    cache.updateCache("erase", "erase_pen_colour", "red");
    QCOMPARE(cache.getLoaclCache("erase"), before);
    // Updating a tool that has no entry does not create one.
    cache.updateCache("pencil", "pen_width", 3);
    QVERIFY(cache.getLoaclCache("pencil").isEmpty());
    cache.updateCache("erase", "erase_pen_size", 40);
    QCOMPARE(cache.getLoaclCache("erase").value("erase_pen_size"), QVariant(40));
    // Changing a known key replaces its value and keeps the number of keys.
    QCOMPARE(cache.getLoaclCache("erase").size(), before.size());
}

void TestPlatformApi::addReplacesTheWholeEntry()
{
    CLocalCacheManage cache;
    // addCache replaces the whole map: the other finger defaults are gone and only pen_width is
    // left.
    cache.addCache("finger", QVariantMap{{"pen_width", 3}});
    QCOMPARE(cache.getLoaclCache("finger"), (QVariantMap{{"pen_width", 3}}));
    // Unlike updateCache, addCache also creates an entry for a tool that had none.
    cache.addCache("pencil", QVariantMap{{"pen_width", 1}});
    QCOMPARE(cache.getLoaclCache("pencil").value("pen_width"), QVariant(1));
}

QTEST_MAIN(TestPlatformApi)
#include "test_platformapi.moc"
