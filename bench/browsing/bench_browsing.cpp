// Folder listing: first visit (thumbnails per second, beside vipsthumbnail on
// the same files), second visit from the cache, and memory over 10 000 files.
// The pictures are generated into a scratch folder on first use.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "benchfolders.h"
#include "browsing/clocalfoldermanage.h"
#include "browsing/cthumbcache.h"
#include "browsing/cthumbnailworkerpool.h"
#include "lvbench.h"

namespace {
using BenchFolders::photoFolder;
using BenchFolders::pictureCount;
using BenchFolders::scratch;
using BenchFolders::smallFolder;

QString appData()
{
    static const QString dir = scratch() + "/appdata/";
    return dir;
}

// The program's thumbnail workers, from the build's program folder.
QSharedPointer<CThumbnailWorkerPool> workers()
{
    return QSharedPointer<CThumbnailWorkerPool>::create(QCoreApplication::applicationDirPath()
                                                        + QStringLiteral("/../bin/lumivue"));
}

// Runs one listing to its end; returns the number of updates that carried a
// thumbnail. Without workers the decodes run on the listing's own threads.
int listOnce(const QString &folder, int decodeWidth, qint64 *namesAfterMs = nullptr,
             const QSharedPointer<CThumbnailWorkerPool> &pool = workers())
{
    CLocalFolderManage thread(folder, "all_supported", QString(), appData());
    thread.setDecodeWidth(decodeWidth);
    thread.setWorkers(pool);
    QElapsedTimer clock;
    int updates = 0;
    QObject::connect(
        &thread, &CLocalFolderManage::notifyUpgradePhotoListModel, &thread,
        [&](const QString &, const QJsonArray &, int index, int) {
            if (index < 0 && namesAfterMs)
                *namesAfterMs = clock.elapsed();
            else
                ++updates;
        },
        Qt::DirectConnection);
    clock.start();
    thread.start();
    thread.wait();
    return updates;
}

// First visit; the second argument 1 decodes in worker processes (started
// within the timed run, as a listing starts them), 0 on the listing's threads.
void BM_FirstListing(benchmark::State &state)
{
    const QString folder = photoFolder();
    const int width = int(state.range(0));
    const bool inWorkers = state.range(1) != 0;
    qint64 namesMs = 0;
    for (auto _ : state) {
        QFile::remove(CThumbCache(appData()).cacheFile(folder));
        QElapsedTimer clock;
        clock.start();
        const int made = listOnce(folder, width, &namesMs, inWorkers ? workers() : nullptr);
        state.counters["pictures_per_s"] = made * 1000.0 / qMax<qint64>(1, clock.elapsed());
        if (made != pictureCount())
            state.SkipWithError("not every picture was handled");
    }
    state.counters["names_after_ms"] = double(namesMs);
    state.counters["files"] = pictureCount();
}
BENCHMARK(BM_FirstListing)
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

// vipsthumbnail making 128-pixel thumbnails of the same files, in one process
// and in two processes each taking half.
void BM_Vipsthumbnail(benchmark::State &state)
{
    const QString folder = photoFolder();
    const QString tool = QStandardPaths::findExecutable("vipsthumbnail");
    if (tool.isEmpty()) {
        state.SkipWithError("vipsthumbnail not installed");
        return;
    }
    const int processes = int(state.range(0));
    QStringList files = QDir(folder).entryList({"*.jpg"}, QDir::Files, QDir::Name);
    for (QString &file : files)
        file = folder + '/' + file;
    QTemporaryDir out;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QList<QProcess *> running;
        for (int p = 0; p < processes; ++p) {
            QStringList args{"-s", "128", "-o", out.path() + "/%s_thumb.png"};
            for (int i = p; i < files.size(); i += processes)
                args << files.at(i);
            auto *process = new QProcess;
            process->start(tool, args);
            running << process;
        }
        for (QProcess *process : running) {
            process->waitForFinished(-1);
            delete process;
        }
        state.counters["pictures_per_s"] = files.size() * 1000.0 / qMax<qint64>(1, clock.elapsed());
    }
}
BENCHMARK(BM_Vipsthumbnail)->Arg(1)->Arg(2)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Second visit: every thumbnail comes from the cache.
void BM_SecondVisit(benchmark::State &state)
{
    const QString folder = photoFolder();
    if (!QFileInfo::exists(CThumbCache(appData()).cacheFile(folder)))
        listOnce(folder, 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(listOnce(folder, 2));
    state.counters["files"] = pictureCount();
}
BENCHMARK(BM_SecondVisit)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Memory while 10 000 small pictures are listed: resident size before, after
// and at the peak of the process.
void BM_Memory10000(benchmark::State &state)
{
    const QString folder = smallFolder(10000);
    for (auto _ : state) {
        QFile::remove(CThumbCache(appData()).cacheFile(folder));
        const qint64 before = LvBench::residentKiB("VmRSS:");
        listOnce(folder, 2);
        state.counters["rss_before_MiB"] = before / 1024.0;
        state.counters["rss_after_MiB"] = LvBench::residentKiB("VmRSS:") / 1024.0;
        state.counters["rss_peak_MiB"] = LvBench::residentKiB("VmHWM:") / 1024.0;
    }
}
BENCHMARK(BM_Memory10000)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Decode through the program's own image-format plug-ins (JPEG DCT scaling, RAW previews).
    QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/plugins"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
