/*
 * Tests the viewer's Config against a settings folder inside a fresh LvTestEnvironment. Each test
 * builds a new Config on that folder, sometimes after writing raw keys into zephrola.ini through
 * QSettings, and then checks the getters, the action list and the name filter. init creates the
 * environment before every test and cleanup drops it, so no settings carry over from one test to
 * the next. Tests that run actions wait with QTRY for the new value instead of reading it at once.
 */
#include <QImageReader>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "lvtestfixture.h"
#include "platform/cprograminfo.h"
#include "viewer/action.h"
#include "viewer/config.h"

// The viewer's own settings file: defaults, range rules, reload on change and actions.
class TestViewerConfig : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void defaultsAndCreatedFiles();
    void rangeRules_data();
    void rangeRules();
    void cacheValueFollowsMemory();
    void actionsInOrder();
    void modeActionTwiceReturnsToDefault();
    void toggleActions();
    void nameFilterListsReadableFormats();

private:
    void store(const QString &key, const QVariant &value);
    std::unique_ptr<Config> makeConfig();

    std::unique_ptr<LvTestEnvironment> m_env;
};

void TestViewerConfig::init()
{
    // A new environment per test keeps a value stored by one test out of every later Config.
    m_env = std::make_unique<LvTestEnvironment>();
}

void TestViewerConfig::cleanup()
{
    m_env.reset();
}

std::unique_ptr<Config> TestViewerConfig::makeConfig()
{
    // Constructing Config on this folder creates zephrola.ini and shortcut.xml there, as
    // defaultsAndCreatedFiles checks.
    return std::make_unique<Config>(m_env->path(QStringLiteral("viewer")));
}

void TestViewerConfig::store(const QString &key, const QVariant &value)
{
    // The folder is made first because store can run before any Config has created it, as in
    // rangeRules and cacheValueFollowsMemory.
    QDir().mkpath(m_env->path(QStringLiteral("viewer")));
    // QSettings writes the value out when this object is destroyed at the end of the function, so
    // the file is complete before the next makeConfig reads it.
    QSettings settings(m_env->path(QStringLiteral("viewer/zephrola.ini")), QSettings::IniFormat);
    settings.setValue(key, value);
}

void TestViewerConfig::defaultsAndCreatedFiles()
{
    auto config = makeConfig();
    QVERIFY(QFile::exists(m_env->path(QStringLiteral("viewer/zephrola.ini"))));
    QVERIFY(QFile::exists(m_env->path(QStringLiteral("viewer/shortcut.xml"))));
    QCOMPARE(config->getShowDialog(), true);
    QCOMPARE(config->getScaleMode(), 0);
    QCOMPARE(config->getAlignMode(), 4);
    QCOMPARE(config->getAntialiasMode(), 0);
    QCOMPARE(config->getEnableBgColor(), true);
    QCOMPARE(config->getBgColor(), QColor(QStringLiteral("#1b1b1b")));
    QCOMPARE(config->getTimerInterval(), 4);
    QCOMPARE(config->getAutoRotate(), true);
    // The pre-reading default depends on the machine: it is on only when more than one thread is
    // ideal.
    QCOMPARE(config->getPreReading(), QThread::idealThreadCount() > 1);
    QVERIFY(config->getGeometry().isEmpty());
    // The key table starts empty.
    QVERIFY(Config::keyTable().isEmpty());
}

void TestViewerConfig::rangeRules_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("expected");
    // Each row stores a raw value and names what the getter must return. Values out of range or
    // unreadable fall back to the default: align -1 gives 4 while 8 is kept, scale 6 gives 0 while
    // 5 is kept, timer 0, 1001 and "soon" give 4 while 1000 is kept, and a bad colour name gives
    // #1b1b1b.
    QTest::newRow("align -1") << "Effect/AlignMode" << QVariant(-1) << QVariant(4);
    QTest::newRow("align 8") << "Effect/AlignMode" << QVariant(8) << QVariant(8);
    QTest::newRow("scale 6") << "Effect/ScaleMode" << QVariant(6) << QVariant(0);
    QTest::newRow("scale 5") << "Effect/ScaleMode" << QVariant(5) << QVariant(5);
    QTest::newRow("antialias 3") << "Effect/Antialiasing" << QVariant(3) << QVariant(0);
    QTest::newRow("timer 0") << "AutoPlay/TimerInterval" << QVariant(0) << QVariant(4);
    QTest::newRow("timer 1001") << "AutoPlay/TimerInterval" << QVariant(1001) << QVariant(4);
    QTest::newRow("timer 1000") << "AutoPlay/TimerInterval" << QVariant(1000) << QVariant(1000);
    QTest::newRow("timer text") << "AutoPlay/TimerInterval" << QVariant("soon") << QVariant(4);
    QTest::newRow("colour name") << "Effect/BgColor" << QVariant("notacolour") << QVariant(QColor("#1b1b1b"));
    QTest::newRow("colour ok") << "Effect/BgColor" << QVariant("#336699") << QVariant(QColor("#336699"));
}

void TestViewerConfig::rangeRules()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QVariant, expected);
    store(key, stored);
    auto config = makeConfig();
    QVariant actual;
    // The getter is chosen by key; the final branch covers Effect/BgColor, the only other key in
    // the rows.
    if (key == QLatin1String("Effect/AlignMode"))
        actual = config->getAlignMode();
    else if (key == QLatin1String("Effect/ScaleMode"))
        actual = config->getScaleMode();
    else if (key == QLatin1String("Effect/Antialiasing"))
        actual = config->getAntialiasMode();
    else if (key == QLatin1String("AutoPlay/TimerInterval"))
        actual = config->getTimerInterval();
    else
        actual = config->getBgColor();
    QCOMPARE(actual, expected);
}

void TestViewerConfig::cacheValueFollowsMemory()
{
    const quint64 mib = CProgramInfo::installedMemory() / (1024 * 1024);
    // Worked example: 800 MiB gives 0, 1200 MiB gives 1 and 2048 MiB gives 2.
    const int expected = mib < 1000 ? 0 : (mib < 1500 ? 1 : 2);
    QCOMPARE(makeConfig()->getCacheValue(), expected);
    // A stored 6 is rejected and the memory-based value kept, while a stored 5 is used as it is.
    store(QStringLiteral("Advanced/CacheValue"), 6);
    QCOMPARE(makeConfig()->getCacheValue(), expected);
    store(QStringLiteral("Advanced/CacheValue"), 5);
    QCOMPARE(makeConfig()->getCacheValue(), 5);
}

void TestViewerConfig::actionsInOrder()
{
    auto config = makeConfig();
    const QStringList names = config->getActionNames();
    // The list has a fixed order, so positions as well as names are checked.
    QCOMPARE(names.size(), 20);
    QCOMPARE(names.first(), QStringLiteral("Config::changeBgColorMode"));
    QCOMPARE(names.at(2), QStringLiteral("ScaleLargeImageToFitWidget"));
    QCOMPARE(names.at(9), QStringLiteral("AlignLeftCenter"));
    QCOMPARE(names.last(), QStringLiteral("NoAntialias"));
    QCOMPARE(config->getAction(QStringLiteral("KeepImageSize"))->description(),
             QStringLiteral("Setting Scale Mode: Keep Image Size"));
    QCOMPARE(config->getAction(QStringLiteral("AlignCenterCenter"))->description(),
             QStringLiteral("Setting Align Mode: Align Center"));
    // A MainWindow action name is not known to Config, so lookup and run both fail.
    QVERIFY(!config->getAction(QStringLiteral("MainWindow::openFile")));
    QVERIFY(!config->runAction(QStringLiteral("nothing")));

    // An action built with a null object: run reports failure instead of calling the member.
    ActionImpl<Config, void> empty("Config", "none", nullptr, &Config::changeBgColorMode);
    QVERIFY(!empty.run());
}

// The running values change only through the watcher's reload of the written file.
void TestViewerConfig::modeActionTwiceReturnsToDefault()
{
    auto config = makeConfig();
    QSignalSpy changed(config.get(), &Config::configChanged);
    // Running a mode action while that mode is already set returns to the default: KeepImageSize
    // twice gives scale 0, and AlignRightBottom twice gives AlignCenterCenter.
    QVERIFY(config->runAction(QStringLiteral("KeepImageSize")));
    QTRY_COMPARE_WITH_TIMEOUT(config->getScaleMode(), int(Config::KeepImageSize), 5000);
    QVERIFY(config->runAction(QStringLiteral("KeepImageSize")));
    QTRY_COMPARE_WITH_TIMEOUT(config->getScaleMode(), 0, 5000);
    QSettings settings(config->getIniFilePath(), QSettings::IniFormat);
    // The file itself holds 0 after the second run, so the default was written, not only held in
    // memory.
    QCOMPARE(settings.value(QStringLiteral("Effect/ScaleMode")).toInt(), 0);

    QVERIFY(config->runAction(QStringLiteral("AlignRightBottom")));
    QTRY_COMPARE_WITH_TIMEOUT(config->getAlignMode(), int(Config::AlignRightBottom), 5000);
    QVERIFY(config->runAction(QStringLiteral("AlignRightBottom")));
    QTRY_COMPARE_WITH_TIMEOUT(config->getAlignMode(), int(Config::AlignCenterCenter), 5000);
    QVERIFY(config->runAction(QStringLiteral("NoAntialias")));
    QTRY_COMPARE_WITH_TIMEOUT(config->getAntialiasMode(), int(Config::NoAntialias), 5000);
    // Five runs each changed the file, so at least five configChanged signals are expected.
    QVERIFY(changed.count() >= 5);
}

void TestViewerConfig::toggleActions()
{
    auto config = makeConfig();
    // The starting value depends on the thread count, so the toggle is checked against it.
    const bool preReading = config->getPreReading();
    QVERIFY(config->runAction(QStringLiteral("Config::changePreReadingMode")));
    QTRY_COMPARE_WITH_TIMEOUT(config->getPreReading(), !preReading, 5000);
    QVERIFY(config->runAction(QStringLiteral("Config::changeBgColorMode")));
    // The background colour starts enabled by default, so one toggle gives false.
    QTRY_COMPARE_WITH_TIMEOUT(config->getEnableBgColor(), false, 5000);
    // A change made by another program is picked up as well.
    store(QStringLiteral("AutoPlay/TimerInterval"), 9);
    QTRY_COMPARE_WITH_TIMEOUT(config->getTimerInterval(), 9, 5000);
}

void TestViewerConfig::nameFilterListsReadableFormats()
{
    auto config = makeConfig();
    const QString filter = config->getNameFilter();
    // The filter holds space-separated patterns such as "*.png *.jpg", one for each supported
    // format.
    QVERIFY(filter.startsWith(QStringLiteral("*.")));
    const QStringList patterns = filter.split(QLatin1Char(' '));
    QCOMPARE(patterns.size(), config->getSupportedFormats().size());
    QVERIFY(patterns.contains(QStringLiteral("*.png")));
    QVERIFY(patterns.contains(QStringLiteral("*.jpg")));
    QVERIFY(patterns.contains(QStringLiteral("*.gif")));
    // Read from the plug-ins' metadata, the list is what the toolkit answers
    // after loading every plug-in.
    QStringList toolkit;
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    for (const QByteArray &format : formats)
        toolkit << QString::fromLatin1(format);
    // The lists must match in order as well as content.
    QCOMPARE(config->getSupportedFormats(), toolkit);
}

QTEST_MAIN(TestViewerConfig)
#include "test_viewerconfig.moc"
