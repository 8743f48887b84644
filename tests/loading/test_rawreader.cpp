/*
 * Checks CAdvanceRawReader, which turns a QVariantMap of panel settings into libkdcraw
 * RawDecodingSettings and decodes a raw file on its own thread, reporting progress, failure and a
 * result image. Each test gets a fresh reader and ReaderLog from init(), drives the reader through
 * readWithThread(), and then calls waitUntilIdle(), which polls until the thread finishes and
 * flushes the queued signals into the log. The cancellation tests hook readedPercent with a
 * blocking connection, so the worker pauses at 0 % while the test thread issues a second request.
 * The conversion tests call the static toDecodingSettings() directly, and cameraInfo() reads
 * metadata without decoding.
 */
#include <KDCRAW/KDcraw>
#include <QtTest>
#include <memory>

#include "loading/cadvancerawreader.h"
#include "lvtestfixture.h"
#include "shell/ckstranslator.h"

using KDcrawIface::RawDecodingSettings;

namespace {

// The panel's usual settings for a full-size development.
QVariantMap panelSettings()
{
    // Keys left out convert to zero or off (see missingKeysGiveZero), so each entry here overrides
    // that value.
    return {
        { "autoBrightness", true }, { "brightness", 1.0 }, { "outputColorSpace", 1 },
        { "whiteBalance", 1 }, { "customWhiteBalance", 6500 }, { "customWhiteBalanceGreen", 1.0 },
    };
}

// The panel settings plus the half-size flag, used as a request that differs from panelSettings()
// so the reader has to decode again.
QVariantMap halfSizeSettings()
{
    QVariantMap settings = panelSettings();
    settings["halfSizeColorImage"] = 1;
    return settings;
}

} // namespace

// Collects the reader's signals on the test thread, as the main window receives them.
class ReaderLog : public QObject
{
    Q_OBJECT
public:
    // Every connection is queued, so the lambdas run on the test thread only when its posted
    // events are delivered; waitUntilIdle() flushes them before a test reads these fields.
    explicit ReaderLog(CAdvanceRawReader *reader)
    {
        connect(reader, &CAdvanceRawReader::readedPercent, this, [this](int p) { percents << p; }, Qt::QueuedConnection);
        connect(reader, &CAdvanceRawReader::openRawFileFailed, this, [this] { ++failures; }, Qt::QueuedConnection);
        connect(reader, &CAdvanceRawReader::notifyFailedMessage, this, [this](const QString &m) { messages << m; },
                Qt::QueuedConnection);
    }
    // Every readedPercent value in arrival order; a completed decode adds 0 and then 100.
    QList<int> percents;
    QStringList messages;
    // Number of openRawFileFailed emissions.
    int failures = 0;
};

class TestRawReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void settingConversion_data();
    void settingConversion();
    void missingKeysGiveZero();

    void newerRequestCancelsRunningDecode();
    void repeatedRequestKeepsRunningDecode();
    void unchangedRequestDoesNothing();
    void sixteenBitDevelopment();
    void unreadableFileReportsFailure();
    void emptyPathIsIgnored();
    void cameraInfo();

private:
    // Blocks until the reader's thread has finished and all its queued signals have reached m_log.
    void waitUntilIdle();
    // Absolute path of a picture under the raw folder of the third-party test data.
    QString sample(const QString &relative) const { return LvTest::testDataDir() + "/raw/" + relative; }

    // m_reader and m_log are rebuilt for every test by init() and released by cleanup(); m_env
    // lasts for the whole run.
    std::unique_ptr<LvTestEnvironment> m_env;
    std::unique_ptr<CAdvanceRawReader> m_reader;
    std::unique_ptr<ReaderLog> m_log;
};

void TestRawReader::initTestCase()
{
    // An empty data directory skips every test of the class, the pure conversion tests included.
    if (LvTest::testDataDir().isEmpty())
        QSKIP("third-party test pictures are not on this machine");
    m_env = std::make_unique<LvTestEnvironment>();
    CKSTranslator::instance();
}

void TestRawReader::init()
{
    m_reader = std::make_unique<CAdvanceRawReader>();
    m_log = std::make_unique<ReaderLog>(m_reader.get());
}

void TestRawReader::cleanup()
{
    // Releasing the log first removes its connections before the reader is destroyed.
    m_log.reset();
    m_reader.reset();
}

void TestRawReader::waitUntilIdle()
{
    // QTRY_VERIFY_WITH_TIMEOUT processes events while it polls, for up to 30 s; that event
    // processing is also where the blocking-queued lambdas of the cancellation tests get to run.
    QTRY_VERIFY_WITH_TIMEOUT(m_reader->isFinished(), 30000);
    // Signals emitted just before the thread ended may still be posted; delivering them here
    // completes m_log.
    QCoreApplication::sendPostedEvents();
}

void TestRawReader::settingConversion_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("expected");
    QTest::newRow("shift -2.5") << "expoCorrectionShift" << QVariant(-2.5) << "shift" << 1.5;
    QTest::newRow("shift 2.5") << "expoCorrectionShift" << QVariant(2.5) << "shift" << 51.5;
    QTest::newRow("shift -5") << "expoCorrectionShift" << QVariant(-5) << "shift" << 0.0;
    QTest::newRow("shift 5") << "expoCorrectionShift" << QVariant(5) << "shift" << 100.0;
    QTest::newRow("integer flag") << "halfSizeColorImage" << QVariant(2) << "half" << 1.0;
    QTest::newRow("integer flag from QML bool") << "sixteenBitsImage" << QVariant(true) << "sixteen" << 1.0;
    QTest::newRow("quality") << "RAWQuality" << QVariant(3) << "quality" << double(RawDecodingSettings::AHD);
    QTest::newRow("quality out of range") << "RAWQuality" << QVariant(99) << "quality" << double(RawDecodingSettings::AAHD);
    QTest::newRow("negative colour space") << "outputColorSpace" << QVariant(-4) << "output" << 0.0;
    QTest::newRow("noise reduction under its own key") << "NoiseReductionType" << QVariant(1) << "nr" << 1.0;
    QTest::newRow("chromatic aberration") << "caMultiplier_1" << QVariant(1.25) << "ca1" << 1.25;
    QTest::newRow("chrominance threshold") << "NRChrominanceThreshold" << QVariant(7) << "nrchro" << 7.0;
}

void TestRawReader::settingConversion()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(QString, field);
    QFETCH(double, expected);
    // A map with a single key, so every other field takes its missing-key value.
    const RawDecodingSettings s = CAdvanceRawReader::toDecodingSettings({ { key, value } });
    // Each field is widened to double, so one expected column covers bools, ints, enums and
    // doubles.
    const QMap<QString, double> fields {
        { "shift", s.expoCorrectionShift }, { "half", s.halfSizeColorImage }, { "sixteen", s.sixteenBitsImage },
        { "quality", s.RAWQuality }, { "output", s.outputColorSpace }, { "nr", s.NRType },
        { "ca1", s.caMultiplier[1] }, { "nrchro", s.NRChroThreshold },
    };
    // QMap::value() gives 0.0 for an unknown field name, so a misspelt name in a row compares
    // against zero instead of failing outright.
    QCOMPARE(fields.value(field), expected);
}

void TestRawReader::missingKeysGiveZero()
{
    // With no keys at all, every field checked here comes out zero, off or empty rather than at
    // libkdcraw's defaults; the shift is 3.0 because that is the converted slider position 0.
    const RawDecodingSettings s = CAdvanceRawReader::toDecodingSettings({});
    QVERIFY(!s.autoBrightness); // libkdcraw's own default is on
    QCOMPARE(s.outputColorSpace, RawDecodingSettings::RAWCOLOR);
    QCOMPARE(s.whiteBalance, RawDecodingSettings::NONE);
    QCOMPARE(s.customWhiteBalance, 0);
    QCOMPARE(s.brightness, 0.0);
    QCOMPARE(s.dcbIterations, 0);
    QCOMPARE(s.expoCorrectionShift, 3.0); // slider position 0
    QVERIFY(s.inputProfile.isEmpty());
}

void TestRawReader::newerRequestCancelsRunningDecode()
{
    const QString file = sample("synthetic/test_dng_mock.dng");
    // The panel moves on just as the first decode begins: the worker waits
    // until the user-interface thread has taken the second request.
    QList<bool> resultEmptyAtStart;
    // The panel object lives on the test thread, so the BlockingQueuedConnection below halts the
    // worker at each emission until the lambda has run there during waitUntilIdle().
    QObject panel;
    connect(m_reader.get(), &CAdvanceRawReader::readedPercent, &panel, [&](int percent) {
        // Only the 0 % signal, sent as a decode starts, matters here.
        if (percent != 0)
            return;
        // Records whether a result is visible at each start; the first start issues the half-size
        // request and the second does nothing, so exactly two entries are expected.
        resultEmptyAtStart << m_reader->getResultImage().isNull();
        if (resultEmptyAtStart.size() == 1)
            m_reader->readWithThread(file, halfSizeSettings(), false);
    }, Qt::BlockingQueuedConnection);

    m_reader->readWithThread(file, panelSettings(), false);
    waitUntilIdle();

    // The first decode reports 0 and is cancelled before 100; the second reports 0 and 100.
    QCOMPARE(m_log->percents, QList<int>({ 0, 0, 100 }));
    // The cancelled first decode left no picture behind.
    QCOMPARE(resultEmptyAtStart, QList<bool>({ true, true }));
    QCOMPARE(m_log->failures, 0);
    QVERIFY(m_log->messages.isEmpty());

    // The picture of the second settings, each RGB triple one opaque pixel.
    KDcrawIface::KDcraw decoder;
    QByteArray data;
    int width = 0, height = 0, rgbMax = 0;
    // Decodes the same file directly with the converted half-size settings as a reference; the
    // loop below reads data as 3 bytes per pixel.
    QVERIFY(decoder.decodeRAWImage(file, CAdvanceRawReader::toDecodingSettings(halfSizeSettings()), data, width,
                                   height, rgbMax));
    const QImage result = m_reader->getResultImage();
    QCOMPARE(result.size(), QSize(width, height));
    // The result is ARGB32, so each reference triple must match with full alpha, which qRgb
    // supplies.
    QCOMPARE(result.format(), QImage::Format_ARGB32);
    const uchar *rgb = reinterpret_cast<const uchar *>(data.constData());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x, rgb += 3)
            QCOMPARE(result.pixel(x, y), qRgb(rgb[0], rgb[1], rgb[2]));
    }
}

void TestRawReader::repeatedRequestKeepsRunningDecode()
{
    const QString file = sample("synthetic/test_dng_mock.dng");
    QObject panel;
    // Repeats the identical request while that decode is running; only one 0 and one 100 may
    // arrive, so it is not restarted.
    connect(m_reader.get(), &CAdvanceRawReader::readedPercent, &panel, [&](int percent) {
        if (percent == 0)
            m_reader->readWithThread(file, panelSettings(), false);
    }, Qt::BlockingQueuedConnection);

    m_reader->readWithThread(file, panelSettings(), false);
    waitUntilIdle();
    QCOMPARE(m_log->percents, QList<int>({ 0, 100 }));
    // The mock DNG decodes to 32 × 32 at full size.
    QCOMPARE(m_reader->getResultImage().size(), QSize(32, 32));
}

void TestRawReader::unchangedRequestDoesNothing()
{
    const QString file = sample("synthetic/test_dng_mock.dng");
    m_reader->readWithThread(file, panelSettings(), false);
    waitUntilIdle();
    QCOMPARE(m_log->percents, QList<int>({ 0, 100 }));
    const QImage first = m_reader->getResultImage();
    QVERIFY(!first.isNull());

    // Same file and settings after the decode has finished, this time with the third argument set:
    // no new signals and an equal image.
    m_reader->readWithThread(file, panelSettings(), true);
    waitUntilIdle();
    QCOMPARE(m_log->percents, QList<int>({ 0, 100 }));
    QCOMPARE(m_reader->getResultImage(), first);

    // initForNewRawFile() drops the result, after which the identical request decodes again and
    // yields an equal image.
    m_reader->initForNewRawFile();
    QVERIFY(m_reader->getResultImage().isNull());
    m_reader->readWithThread(file, panelSettings(), false);
    waitUntilIdle();
    QCOMPARE(m_log->percents, QList<int>({ 0, 100, 0, 100 }));
    QCOMPARE(m_reader->getResultImage(), first);
}

void TestRawReader::sixteenBitDevelopment()
{
    const QString file = sample("synthetic/test_dng_mock.dng");
    m_reader->readWithThread(file, panelSettings(), false);
    waitUntilIdle();
    const QImage eightBits = m_reader->getResultImage();
    QVariantMap settings = panelSettings();
    // Only the depth changes, so the reader decodes a second time.
    settings["sixteenBitsImage"] = 1;
    m_reader->readWithThread(file, settings, false);
    waitUntilIdle();
    QCOMPARE(m_log->percents, QList<int>({ 0, 100, 0, 100 }));
    const QImage sixteenBits = m_reader->getResultImage();
    QCOMPARE(sixteenBits.size(), eightBits.size());
    // Same picture at a finer depth: the high byte of every sample is its 8-bit value.
    int worst = 0;
    for (int y = 0; y < sixteenBits.height(); ++y) {
        for (int x = 0; x < sixteenBits.width(); ++x) {
            const QRgb a = sixteenBits.pixel(x, y);
            const QRgb b = eightBits.pixel(x, y);
            worst = qMax(worst, qMax(qAbs(qRed(a) - qRed(b)), qMax(qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b)))));
        }
    }
    QVERIFY2(worst <= 2, qPrintable(QString::number(worst)));
}

void TestRawReader::unreadableFileReportsFailure()
{
    const QString good = sample("synthetic/test_dng_mock.dng");
    m_reader->readWithThread(good, panelSettings(), false);
    waitUntilIdle();
    const QImage previous = m_reader->getResultImage();
    QVERIFY(!previous.isNull());

    const QString broken = m_env->path("broken.nef");
    // 2048 bytes of one repeated value, which the test expects the reader to fail to open.
    QVERIFY(LvTest::writeFile(broken, QByteArray(2048, '\x17')));
    m_reader->readWithThread(broken, halfSizeSettings(), false);
    waitUntilIdle();

    // The failed run still reports 0 and 100 after the first decode's pair, raises exactly one
    // failure and one message, and keeps the earlier picture as the result.
    QCOMPARE(m_log->percents, QList<int>({ 0, 100, 0, 100 }));
    QCOMPARE(m_log->failures, 1);
    QCOMPARE(m_log->messages, QStringList { "Can't open this file:" + broken });
    QCOMPARE(m_reader->getResultImage(), previous);
}

void TestRawReader::emptyPathIsIgnored()
{
    m_reader->readWithThread(QString(), panelSettings(), false);
    // An empty path never starts the thread, so it is neither running nor finished;
    // waitUntilIdle() would time out here, so events are flushed directly.
    QVERIFY(!m_reader->isRunning() && !m_reader->isFinished());
    QCoreApplication::sendPostedEvents();
    QVERIFY(m_log->percents.isEmpty());
}

void TestRawReader::cameraInfo()
{
    // getCameraInfoForQml() returns whether it read the file, and getCameraInfo() then holds its
    // metadata as a map of 16 entries.
    QVERIFY(m_reader->getCameraInfoForQml(sample("metadata-only-exiftool/Nikon.nef")));
    const QVariantMap nikon = m_reader->getCameraInfo();
    QCOMPARE(nikon.value("make").toString(), QStringLiteral("Nikon"));
    QCOMPARE(nikon.value("model").toString(), QStringLiteral("D70"));
    QCOMPARE(nikon.value("imageSizeW").toInt(), 3039);
    QCOMPARE(nikon.value("imageSizeH").toInt(), 2014);
    QCOMPARE(nikon.value("fileName").toString(), QStringLiteral("Nikon.nef"));
    QVERIFY(nikon.value("isDecodable").toBool());
    QCOMPARE(nikon.size(), 16);

    // libkdcraw does not know the GoPro format: the earlier information stays.
    QVERIFY(!m_reader->getCameraInfoForQml(sample("gopro/GOPR0024.GPR")));
    // A path that does not exist also returns false and leaves the Nikon map in place.
    QVERIFY(!m_reader->getCameraInfoForQml(m_env->path("absent.dng")));
    QCOMPARE(m_reader->getCameraInfo(), nikon);
}

QTEST_MAIN(TestRawReader)
#include "test_rawreader.moc"
