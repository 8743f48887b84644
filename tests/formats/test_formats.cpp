#include <QApplication>
#include <QImageIOPlugin>
#include <QImageReader>
#include <QPluginLoader>
#include <QtTest>
#include <memory>

#include "browsing/cthumbnailmaker.h"
#include "browsing/cthumbnailworkerpool.h"
#include "formatsamples.h"
#include "iotesthelpers.h"
#include "loading/cfilekinds.h"
#include "loading/cimageformatplugins.h"
#include "lvtestfixture.h"
#include "qimagemill.h"
#include "viewer/config.h"
#include "viewer/imagewrapper.h"
#include "viewer/picmanager.h"

// The formats the program reads through the toolkit's plug-ins (Qt's own and
// KDE's kimageformat-plugins where installed): each opens through the
// program's loader, is stepped to in the viewer and gets its thumbnail in the
// program and in a worker. And whatever else is installed, our own plug-ins
// read the kinds they are for: KDE's EPS plug-in runs Ghostscript outside our
// sandbox, its RAW plug-in decodes differently.
class TestFormats : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void readsThroughTheProgramsLoader_data() { addFormatRows(); }
    void readsThroughTheProgramsLoader();
    void steppedToInTheViewer_data() { addFormatRows(); }
    void steppedToInTheViewer();
    void thumbnailInProcessAndInAWorker_data() { addFormatRows(); }
    void thumbnailInProcessAndInAWorker();

    void ourPluginsReadOurKinds_data();
    void ourPluginsReadOurKinds();
    void rawFilesGoToOurRawPlugin_data();
    void rawFilesGoToOurRawPlugin();
    void postScriptNeverReachesAnotherPlugin();

private:
    struct Sample
    {
        const char *name;
        QByteArray key; // the reader's name of the format
        QString file;
        QString missing; // why there is no file
        QSize size;
        bool animated;
        bool exact; // pixels as the source picture
    };

    void makeSamples();
    void addFormatRows();
    // The current row's sample; false (the test skipped) for a format no
    // installed plug-in reads or whose file could not be made.
    bool readableRow(Sample *sample);

    LvTestEnvironment m_env;
    QString m_program;
    QString m_data;
    QImage m_source;
    std::vector<Sample> m_samples;
};

namespace {
constexpr QSize kMadeSize(300, 200);

QString kimageformatsHint()
{
    return QStringLiteral(" (Debian kimageformat-plugins, or LUMIVUE_EXTRA_QT_PLUGINS at configure time)");
}

QImage thumbnailOf(const QJsonObject &item)
{
    return QImage::fromData(QByteArray::fromBase64(item.value("imgdata").toString().toLatin1()), "PNG");
}

// PSD thumbnails are always brought to the thumbnail's size.
QSize thumbnailSize(const QSize &size, const QString &suffix)
{
    return qint64(size.width()) * size.height() > CThumbnailMaker::kSmallPicture || suffix == "psd"
        ? size.scaled(CThumbnailMaker::kThumbSide, CThumbnailMaker::kThumbSide, Qt::KeepAspectRatio)
        : size;
}

// The image-format plug-ins mapped into this process: a plug-in that has
// never been loaded has run none of its code.
QString loadedPlugins()
{
    QStringList found;
    for (const QByteArray &line : LvTest::readFile(QStringLiteral("/proc/self/maps")).split('\n')) {
        if (line.contains("/imageformats/"))
            found << QString::fromLatin1(line.mid(line.lastIndexOf('/') + 1));
    }
    found.removeDuplicates();
    return found.join(QLatin1Char(' '));
}

QByteArray postScriptPage()
{
    return "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 40 30\n"
           "1 0 0 setrgbcolor 0 0 40 30 rectfill showpage\n%%EOF\n";
}
} // namespace

void TestFormats::initTestCase()
{
    QVERIFY(m_env.isValid());
    m_program = LvTest::programDir() + "/lumivue";
    QVERIFY2(QFileInfo(m_program).isExecutable(), qPrintable(m_program));
    m_data = LvTest::testDataDir();
    // Our plug-ins are first already (see main); the colour profiles as the program has them.
    IoTest::setUpProgramFolder();
    Config::instance();
    m_source = LvTest::makeImage(kMadeSize.width(), kMadeSize.height(), QImage::Format_RGB32);
    makeSamples();
    qInfo().noquote() << "image-format plug-ins found:" << QImageReader::supportedImageFormats().join(' ');
}

void TestFormats::makeSamples()
{
    const auto shared = [this](const char *name, const char *key, const QString &relative, QSize size, bool animated) {
        const QString file = m_data.isEmpty() ? QString() : m_data + "/" + relative;
        m_samples.push_back(
            {name, key, file, file.isEmpty() ? "no third-party test pictures here" : QString(), size, animated, false});
    };
    shared("WebP", "webp", "webp/go-x-image/yellow_rose.lossless.webp", QSize(400, 301), false);
    shared("WebP animated", "webp", "webp/danbooru/nyancat.webp", QSize(400, 400), true);
    shared("GIF animated", "gif", "gif/danbooru/test-animated-86x52.gif", QSize(86, 52), true);
    shared("SVG", "svg", "svg/sdl2-image/svg.svg", QSize(32, 32), false);
    shared("PSD", "psd", "psd/exiv2/exiv2-photoshop.psd", QSize(150, 91), false);

    const auto made = [this](const char *name, const char *key, const QString &fileName, const QString &missing,
                             bool exact) {
        m_samples.push_back({name, key, m_env.path(fileName), missing, kMadeSize, false, exact});
    };
    const auto tool = [this](const QString &program, const QStringList &arguments, const QString &fileName) {
        return FormatSamples::convertWith(program, arguments, m_source, m_env.path(fileName));
    };
    made("AVIF", "avif", "made.avif", tool("convert", {}, "made.avif"), false);
    made("HEIC", "heic", "made.heic", tool("convert", {}, "made.heic"), false);
    made("JPEG XL", "jxl", "made.jxl", tool("cjxl", {"--quiet"}, "made.jxl"), false);
    const auto written = [this](const QString &fileName, const QByteArray &bytes) {
        return LvTest::writeFile(m_env.path(fileName), bytes) ? QString() : "cannot write " + fileName;
    };
    made("XCF", "xcf", "made.xcf", written("made.xcf", FormatSamples::xcf(m_source)), true);
    made("OpenEXR", "exr", "made.exr", written("made.exr", FormatSamples::exr(m_source)), false);
    made("QOI", "qoi", "made.qoi", written("made.qoi", FormatSamples::qoi(m_source)), true);
}

void TestFormats::addFormatRows()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("animated");
    QTest::addColumn<bool>("exact");
    for (const Sample &sample : m_samples) {
        QTest::newRow(sample.name) << sample.key << sample.file << sample.missing << sample.size << sample.animated
                                   << sample.exact;
    }
}

bool TestFormats::readableRow(Sample *sample)
{
    QFETCH(QByteArray, key);
    QFETCH(QString, file);
    QFETCH(QString, missing);
    QFETCH(QSize, size);
    QFETCH(bool, animated);
    QFETCH(bool, exact);
    *sample = {QTest::currentDataTag(), key, file, missing, size, animated, exact};
    if (!missing.isEmpty()) {
        QTest::qSkip(qPrintable(missing), __FILE__, __LINE__);
        return false;
    }
    if (!QImageReader::supportedImageFormats().contains(key)) {
        const QString why = "no image-format plug-in reads " + key + " here" + kimageformatsHint();
        QTest::qSkip(qPrintable(why), __FILE__, __LINE__);
        return false;
    }
    return QTest::qVerify(QFileInfo(file).size() > 0, "QFileInfo(file).size() > 0", qPrintable(file), __FILE__,
                          __LINE__);
}

void TestFormats::readsThroughTheProgramsLoader()
{
    Sample row;
    if (!readableRow(&row))
        return;
    const QString &file = row.file;
    const QSize &size = row.size;
    const bool animated = row.animated;
    const bool exact = row.exact;
    const QString suffix = QFileInfo(file).suffix().toLower();
    QVERIFY(CFileKinds::supportFileFormat(file));
    QVERIFY(CFileKinds::isDroppable(file));
    QVERIFY(CFileKinds::filterPatterns("all_supported").contains("*." + suffix));
    QVERIFY(CFileKinds::readableFormatFilter().split(' ').contains("*." + suffix));

    QImageMill image;
    QVERIFY(image.load(file));
    QCOMPARE(image.size(), size);
    if (exact)
        QCOMPARE(image.convertToFormat(QImage::Format_RGB32), m_source);
    else
        QVERIFY(image.toImage().convertToFormat(QImage::Format_Indexed8).colorCount() > 1);

    // The pre-reading decode, which also plays the animations.
    ImageWrapper wrapper;
    wrapper.key = 1;
    wrapper.load(file, false);
    QCOMPARE(wrapper.getImage().size(), size);
    QCOMPARE(wrapper.getKinds(), animated ? int(ImageWrapper::MovieKind) : 0);
    if (animated) {
        QVERIFY(wrapper.getFrameCount() > 1);
        QSignalSpy frames(&wrapper, &ImageWrapper::animationUpdated);
        QTRY_VERIFY_WITH_TIMEOUT(frames.count() > 1, 5000);
        QCOMPARE(wrapper.currentImage().size(), size);
    }
}

// The viewer's folder list holds the format, and stepping from the picture
// before it (as the arrows do, by the next entry) shows it, then the one after.
void TestFormats::steppedToInTheViewer()
{
    Sample row;
    if (!readableRow(&row))
        return;
    const QString &file = row.file;
    const QSize &size = row.size;
    const QString folder = m_env.path("step-" + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
    QVERIFY(QDir().mkpath(folder));
    const QString sample = "b." + QFileInfo(file).suffix();
    QVERIFY(QFile::copy(file, folder + "/" + sample));
    QVERIFY(LvTest::makeImage(40, 30).save(folder + "/a.png"));
    QVERIFY(LvTest::makeImage(50, 20).save(folder + "/c.png"));

    PicManager manager;
    manager.resize(800, 600);
    manager.show();
    manager.openFile(folder + "/a.png");
    QCOMPARE(manager.getList(), QStringList({"a.png", sample, "c.png"}));
    const auto stepForward = [&manager] { manager.openFile(manager.pathAt(manager.getCurrentIndex() + 1)); };
    stepForward();
    QCOMPARE(manager.getCurrentPath(), QFileInfo(folder + "/" + sample).absoluteFilePath());
    QCOMPARE(manager.getDisplayName(), sample);
    QCOMPARE(manager.getImage().size(), size);
    stepForward();
    QCOMPARE(manager.getImage().size(), QSize(50, 20));
}

// As the folder listing makes it: in this process and in a sandboxed worker,
// whose limits must leave room for these decoders.
void TestFormats::thumbnailInProcessAndInAWorker()
{
    Sample row;
    if (!readableRow(&row))
        return;
    const QString &file = row.file;
    const QSize &size = row.size;
    const QJsonObject listed{{"imgfile", file}, {"w", 0}, {"h", 0}, {"checked", false}};
    QJsonObject inProcess = listed;
    CThumbnailMaker::make(inProcess, m_env.appDataPath());
    QVERIFY(inProcess.value("checked").toBool());
    const QImage thumbnail = thumbnailOf(inProcess);
    QCOMPARE(thumbnail.size(), thumbnailSize(size, QFileInfo(file).suffix().toLower()));

    CThumbnailWorkerPool pool(m_program);
    QJsonObject inWorker = listed;
    QImage page;
    pool.make(inWorker, m_env.appDataPath(), &page);
    QVERIFY(inWorker.value("checked").toBool());
    QCOMPARE(inWorker.value("w"), inProcess.value("w"));
    QCOMPARE(inWorker.value("h"), inProcess.value("h"));
    QCOMPARE(thumbnailOf(inWorker).convertToFormat(QImage::Format_ARGB32),
             thumbnail.convertToFormat(QImage::Format_ARGB32));
}

void TestFormats::ourPluginsReadOurKinds_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QByteArray>("content"); // "" for a picture the toolkit writes
    for (const char *suffix : {"jpg", "jpeg", "png", "tif", "tiff", "bmp"})
        QTest::newRow(suffix) << suffix << QByteArray();
    for (const char *suffix : {"eps", "epsf", "epsi", "ps"})
        QTest::newRow(suffix) << suffix << postScriptPage();
    // Known by its bytes alone.
    QTest::newRow("PostScript named otherwise") << "dat" << postScriptPage();
}

// Our plug-ins fill the library's row store and say so in the sub-type.
void TestFormats::ourPluginsReadOurKinds()
{
    QFETCH(QString, suffix);
    QFETCH(QByteArray, content);
    const QString file = m_env.path("ours." + suffix);
    if (content.isEmpty())
        QVERIFY(LvTest::makeImage(40, 30).save(file, qPrintable(suffix)));
    else
        QVERIFY(LvTest::writeFile(file, content));
    QImageReader reader(file);
    QCOMPARE(reader.subType(), QByteArray(QIMAGEMILL_ROW_HANDLER));
    if (!content.isEmpty() && QStandardPaths::findExecutable("gs").isEmpty())
        return;
    QImageMill image;
    QVERIFY(image.load(file));
    QVERIFY(!image.isNull());
}

void TestFormats::rawFilesGoToOurRawPlugin_data()
{
    QTest::addColumn<QString>("suffix");
    for (const char *suffix : {"dng", "nef", "cr2", "arw", "raf", "rw2"})
        QTest::newRow(suffix) << suffix;
}

// The file's embedded preview at its own size (the viewer's thumbnail) and the
// full decode, as our plug-in alone gives them.
void TestFormats::rawFilesGoToOurRawPlugin()
{
    QFETCH(QString, suffix);
    if (m_data.isEmpty())
        QSKIP("no third-party test pictures here");
    const QString file = m_env.path("shot." + suffix);
    QFile::remove(file);
    QVERIFY(QFile::copy(m_data + "/raw/synthetic/test_dng_mock.dng", file));
    QFile::copy(file, m_env.path("shot.cr3"));
    QPluginLoader loader(LvTest::programDir() + "/plugins/imageformats/librawcam.so");
    auto *plugin = qobject_cast<QImageIOPlugin *>(loader.instance());
    QVERIFY2(plugin, qPrintable(loader.errorString()));
    for (const bool preview : {true, false}) {
        QFile device(file);
        QVERIFY(device.open(QIODevice::ReadOnly));
        std::unique_ptr<QImageIOHandler> ours(plugin->create(&device, suffix.toLatin1()));
        if (preview)
            ours->setOption(QImageIOHandler::ScaledSize, QSize(1, 1));
        QImage expected;
        QVERIFY(ours->read(&expected));

        QImageReader reader(file);
        // Ours offers no other option; other RAW readers tell the size first.
        QVERIFY(!reader.supportsOption(QImageIOHandler::Size));
        if (preview)
            reader.setScaledSize(QSize(1, 1));
        QCOMPARE(reader.read(), expected);
    }
    // Another RAW plug-in, which would also take the RAW kinds ours refuses, is never loaded.
    QImageReader(m_env.path("shot.cr3")).read();
    const QString loaded = loadedPlugins();
    QVERIFY2(loaded.contains("librawcam.so") && !loaded.contains("kimg_raw"), qPrintable(loaded));
}

// KDE's EPS plug-in would run Ghostscript in this process, unconfined: it is
// never even loaded, whatever the file is named.
void TestFormats::postScriptNeverReachesAnotherPlugin()
{
    for (const char *name : {"page.eps", "page.epsf", "page.epsi", "page.ps", "page.dat", "page"}) {
        const QString file = m_env.path(name);
        QVERIFY(LvTest::writeFile(file, postScriptPage()));
        QImageReader(file).read();
        QImageReader byContent(file);
        byContent.setDecideFormatFromContent(true);
        byContent.read();
        QImageMill image;
        image.load(file);
        QJsonObject item{{"imgfile", file}};
        CThumbnailMaker::make(item, m_env.appDataPath());
    }
    const QString loaded = loadedPlugins();
    QVERIFY2(loaded.contains("liblveps.so"), qPrintable(loaded));
    QVERIFY2(!loaded.contains("kimg_eps"), qPrintable(loaded));
}

// As the program's main: our plug-in folder first, before the application
// object, which on a desktop may read icons (and so fix the plug-in order)
// while it is made. The reader's list is asked for first to fix the order here.
int main(int argc, char *argv[])
{
    const QString bin = qEnvironmentVariable("LUMIVUE_BIN_DIR");
    CImageFormatPlugins::putFirst(bin.isEmpty() ? CImageFormatPlugins::programFolder() + "/../bin" : bin);
    QImageReader::supportedImageFormats();
    QApplication app(argc, argv);
    TestFormats test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_formats.moc"
