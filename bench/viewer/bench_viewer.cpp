// Stepping through a folder of 24-megapixel JPEGs: the time from nextPic() to
// the new picture painted smooth (from its box-filtered display copy), with
// the next file pre-read in the background and without it; and the resident
// memory over a walk through 100 such pictures, which must stay flat.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QThreadPool>
#include <benchmark/benchmark.h>

#include "lvbench.h"
#include "shell/cksappsetting.h"
#include "viewer/config.h"
#include "viewer/imagecache.h"
#include "viewer/picmanager.h"

namespace {

const int kFiles = 4;

// A picture manager that counts its finished paints, and those that drew the
// picture smooth.
class CountingManager : public PicManager
{
public:
    int painted = 0;
    int smooth = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        PicManager::paintEvent(event);
        ++painted;
        if (paintedDisplayCopy())
            ++smooth;
    }
};

QString pictureFolder(int files = kFiles)
{
    const QString folder = QDir::tempPath() + QStringLiteral("/lumivue-bench-viewer-24mp-%1").arg(files);
    QDir().mkpath(folder);
    for (int i = 0; i < files; ++i) {
        const QString file = QStringLiteral("%1/photo%2.jpg").arg(folder).arg(i);
        if (QFileInfo::exists(file))
            continue;
        QImage image(6000, 4000, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 6000, 4000);
        gradient.setColorAt(0, QColor::fromHsv(i * 60 % 360, 200, 220));
        gradient.setColorAt(1, QColor::fromHsv((i * 60 + 120) % 360, 160, 90));
        painter.fillRect(image.rect(), gradient);
        for (int y = 0; y < 4000; y += 97)
            painter.drawLine(0, y, 6000, 4000 - y);
        painter.end();
        image.save(file, "JPG", 90);
    }
    return folder;
}

void setPreReading(bool on)
{
    QSettings settings(Config::instance()->getIniFilePath(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("Advanced/PreReading"), on);
    settings.sync();
    Config::instance()->initConfigValue();
}

void BM_NextPicToPainted(benchmark::State &state)
{
    const bool preReading = state.range(0) != 0;
    setPreReading(preReading);
    const QString folder = pictureFolder();
    CountingManager manager;
    manager.resize(1600, 1000);
    manager.show();
    QCoreApplication::processEvents();

    // Stands in for the main window: a request for the next picture opens it.
    int index = 0;
    QObject::connect(&manager, &PicManager::browserBtnPressed, [&](int button) {
        if (button != 1)
            return;
        index = (index + 1) % kFiles;
        manager.openFile(QStringLiteral("%1/photo%2.jpg").arg(folder).arg(index), -1);
    });
    manager.openFile(folder + QStringLiteral("/photo0.jpg"), -1);
    QThreadPool::globalInstance()->waitForDone();

    int quickFirst = 0;
    for (auto _ : state) {
        const int before = manager.painted;
        const int smoothBefore = manager.smooth;
        manager.nextPic();
        while (manager.smooth == smoothBefore)
            QCoreApplication::processEvents();
        // A paint that had to draw the quick way while the copy was made.
        quickFirst += manager.painted - before > 1 ? 1 : 0;
        state.PauseTiming();
        // The next file's pre-read finishes while the user looks at this one.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["preReadHits"] = manager.getPreReadHits();
    state.counters["quickFirstFrames"] = quickFirst;
    state.SetLabel(preReading ? "pre-reading on" : "pre-reading off");
}

// One walk through 100 pictures with pre-reading on: resident memory after
// the first ten steps, at the end and at most, and the cache's largest size.
void BM_StepThroughHundred(benchmark::State &state)
{
    const int files = 100;
    setPreReading(true);
    const QString folder = pictureFolder(files);
    CountingManager manager;
    manager.resize(1600, 1000);
    manager.show();
    int index = 0;
    QObject::connect(&manager, &PicManager::browserBtnPressed, [&](int button) {
        if (button == 1)
            manager.openFile(QStringLiteral("%1/photo%2.jpg").arg(folder).arg(++index % files), -1);
    });
    for (auto _ : state) {
        manager.openFile(folder + QStringLiteral("/photo0.jpg"), -1);
        qint64 afterTen = 0, largest = 0;
        int entries = 0;
        for (int step = 1; step < files; ++step) {
            const int smoothBefore = manager.smooth;
            manager.nextPic();
            while (manager.smooth == smoothBefore)
                QCoreApplication::processEvents();
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
            largest = qMax(largest, LvBench::residentKiB("VmRSS:"));
            entries = qMax(entries, ImageCache::entries().size());
            if (step == 10)
                afterTen = LvBench::residentKiB("VmRSS:");
        }
        state.counters["rss_after_10_MiB"] = afterTen / 1024.0;
        state.counters["rss_after_100_MiB"] = LvBench::residentKiB("VmRSS:") / 1024.0;
        state.counters["rss_max_MiB"] = largest / 1024.0;
        state.counters["cache_entries_max"] = entries;
    }
}

} // namespace

BENCHMARK(BM_StepThroughHundred)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NextPicToPainted)->Arg(0)->Arg(1)->Iterations(8)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir data;
    qputenv("LUMIVUE_DATA_DIR", data.path().toUtf8());
    QApplication app(argc, argv);
    // The program's own image-format plug-ins, found as at start-up.
    QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/plugins"));
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
