// Reads every test picture that one of our image-format plug-ins claims,
// through the library, a plain reader (every page), a clip and the thumbnail path. Hostile files
// must end in a clean refusal: no crash, hang or unbounded allocation (this
// test also runs in the AddressSanitizer/UndefinedBehaviorSanitizer build).

#include <QDir>
#include <QDirIterator>
#include <QImageIOPlugin>
#include <QImageReader>
#include <QPluginLoader>
#include <QtTest>
#include <ctime>
#include <sys/resource.h>

#include "iotesthelpers.h"
#include "lvtestfixture.h"

#if defined(__SANITIZE_ADDRESS__)
#define LV_UNDER_ASAN 1
extern "C" const char *__asan_default_options()
{
    // Decoders may ask for more than a hostile header deserves; a refusal is the right answer.
    return "allocator_may_return_null=1:detect_leaks=0";
}
#else
#define LV_UNDER_ASAN 0
#endif

namespace {

const qint64 MemoryLimit = 12LL * 1024 * 1024 * 1024;
// Processor time, not time on the clock: a hang spins, and a busy machine only stretches the clock.
const double CpuSecondsPerFile = 20;
const int MaxPages = 8;

QList<QImageIOPlugin *> ourPlugins()
{
    QList<QImageIOPlugin *> plugins;
    const QDir dir(LvTest::programDir() + "/plugins/imageformats");
    for (const QString &file : dir.entryList(QDir::Files)) {
        QPluginLoader loader(dir.absoluteFilePath(file));
        if (auto *plugin = qobject_cast<QImageIOPlugin *>(loader.instance()))
            plugins.append(plugin);
    }
    return plugins;
}

// Processor time of this process, its decoding threads included.
double cpuSeconds()
{
    timespec now = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

bool claimed(const QList<QImageIOPlugin *> &plugins, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    for (QImageIOPlugin *plugin : plugins) {
        if (plugin->capabilities(&file, suffix) & QImageIOPlugin::CanRead)
            return true;
        if (plugin->capabilities(&file, QByteArray()) & QImageIOPlugin::CanRead)
            return true;
    }
    return false;
}

// Files that the suites call good must decode.
bool mustDecode(const QString &relative)
{
    return (relative.startsWith("png/pngsuite/") && !QFileInfo(relative).fileName().startsWith('x'))
        || relative.startsWith("bmp/bmpsuite/g/") || relative.startsWith("exif/orientation/");
}

} // namespace

class TestImageIoWalk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyClaimedFile();

private:
    LvTestEnvironment m_env;
};

void TestImageIoWalk::initTestCase()
{
    IoTest::setUpProgramFolder();
    if (!LV_UNDER_ASAN) {
        const rlimit limit = {rlim_t(MemoryLimit), rlim_t(MemoryLimit)};
        QCOMPARE(setrlimit(RLIMIT_AS, &limit), 0);
    }
}

void TestImageIoWalk::everyClaimedFile()
{
    const QString root = LvTest::testDataDir();
    if (root.isEmpty())
        QSKIP("no test pictures on this machine");
    const QList<QImageIOPlugin *> plugins = ourPlugins();
    QVERIFY(!plugins.isEmpty());
    QStringList files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    files.sort();

    int walked = 0;
    QStringList failures;
    for (const QString &path : files) {
        if (!claimed(plugins, path))
            continue;
        const QString relative = QDir(root).relativeFilePath(path);
        ++walked;
        const double started = cpuSeconds();
        QImageMill image;
        const bool loaded = image.load(path);
        QImage plain;
        QImageReader reader(path);
        reader.read(&plain);
        // The pages after the first, a few at most: a hostile file may claim thousands.
        for (int page = 1; page < qMin(reader.imageCount(), MaxPages) && reader.jumpToImage(page); ++page)
            reader.read();
        QImageReader clipped(path);
        clipped.setClipRect(QRect(3, 5, 40, 30));
        clipped.read();
        QImageReader thumbnail(path);
        thumbnail.setScaledSize(QSize(64, 48));
        thumbnail.read();
        if (mustDecode(relative) && (!loaded || image.isNull()))
            failures.append(relative);
        const double used = cpuSeconds() - started;
        if (used > CpuSecondsPerFile)
            failures.append(QString("%1 (slow: %2 s of processor time)").arg(relative).arg(used, 0, 'f', 1));
    }
    QVERIFY(walked > 300);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(", ")));
}

QTEST_GUILESS_MAIN(TestImageIoWalk)
#include "test_imageio_walk.moc"
