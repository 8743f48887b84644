// Listing a folder again while its first listing is still making thumbnails,
// as a filter change does: how long the user-interface thread stops answering
// across the switch, how soon the new listing fills the grid, and, beside it,
// how long the old listing takes to stop when someone waits for it.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QQuickItem>
#include <QQuickWidget>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>

#include "benchfolders.h"
#include "browsing/clocalfoldermanage.h"
#include "browsing/cthumbcache.h"
#include "mainwindow/cksdialoghost.h"
#include "mainwindow/cksmainwindow.h"
#include "mainwindow/cobjectlistmodel.h"
#include "shell/cksappsetting.h"

namespace {
constexpr qint64 kBaselineMs = 300;
// Long enough for the old listing to end on its own and be disposed of.
constexpr qint64 kWatchAfterSwitchMs = 3000;
constexpr qint64 kTimeoutMs = 120000;

QString appData()
{
    return qEnvironmentVariable("LUMIVUE_DATA_DIR") + "/lumivue/";
}

QString programDir()
{
    return QCoreApplication::applicationDirPath() + "/../bin";
}

// Runs the event loop until the condition holds; false on time-out. The
// thread sleeps between events, so it takes no core from the listing.
bool spinUntil(const std::function<bool()> &done, qint64 timeoutMs = kTimeoutMs)
{
    QTimer poll;
    poll.start(5);
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void spinFor(qint64 ms)
{
    QElapsedTimer clock;
    clock.start();
    spinUntil([&] { return clock.elapsed() >= ms; });
}

// Where the user-interface thread's time went: on a core, ready but waiting
// for one, and the rest asleep (on a lock, another thread or the disk).
struct ThreadTimes
{
    qint64 wallNs = 0;
    qint64 runningNs = 0;
    qint64 queuedNs = 0;
    ThreadTimes operator-(const ThreadTimes &other) const
    {
        return {wallNs - other.wallNs, runningNs - other.runningNs, queuedNs - other.queuedNs};
    }
    // Clock granularity can make the rest come out a hair below zero.
    qint64 asleepNs() const { return qMax<qint64>(0, wallNs - runningNs - queuedNs); }
};

// A 1 ms timer on the user-interface thread: the longest gap between two of
// its ticks is the longest time that thread did not answer.
class StallProbe
{
public:
    StallProbe()
        : m_schedstat("/proc/thread-self/schedstat")
    {
        m_schedstat.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        m_clock.start();
        m_last = now();
        m_timer.start();
    }
    qint64 nowNs() const { return m_clock.nsecsElapsed(); }
    // The longest gap so far and when it ended; starts a new measurement.
    ThreadTimes takeLongest(qint64 *endedAtNs = nullptr)
    {
        tick();
        const ThreadTimes longest = m_longest;
        if (endedAtNs)
            *endedAtNs = m_longestEndNs;
        m_longest = {};
        return longest;
    }

private:
    ThreadTimes now()
    {
        ThreadTimes times;
        times.wallNs = m_clock.nsecsElapsed();
        // Time on a core and time waiting for one, in nanoseconds.
        m_schedstat.seek(0);
        const QList<QByteArray> fields = m_schedstat.readAll().split(' ');
        if (fields.size() >= 2) {
            times.runningNs = fields.at(0).toLongLong();
            times.queuedNs = fields.at(1).toLongLong();
        }
        return times;
    }
    void tick()
    {
        const ThreadTimes current = now();
        const ThreadTimes gap = current - m_last;
        if (gap.wallNs > m_longest.wallNs) {
            m_longest = gap;
            m_longestEndNs = current.wallNs;
        }
        m_last = current;
    }

    QFile m_schedstat;
    QTimer m_timer;
    QElapsedTimer m_clock;
    ThreadTimes m_last;
    ThreadTimes m_longest;
    qint64 m_longestEndNs = 0;
};

// The program's main window with its pages, on an empty folder.
std::unique_ptr<CKSMainWindow> openWindow(const QString &emptyFolder)
{
    // The window takes the settings with it when it goes.
    CKSAppSetting::createInstance(programDir());
    auto window = std::make_unique<CKSMainWindow>();
    window->setCurDirectory(emptyFolder);
    window->show();
    const bool ready = spinUntil(
        [&] {
            QQuickWidget *view = window->dialogHost()->view(CKSMainWindow::kBrowseCtrl);
            return view && view->rootObject() && !window->isListing(emptyFolder);
        },
        20000);
    if (!ready)
        return nullptr;
    spinFor(500);
    return window;
}

int thumbnailRows(CObjectListModel *model)
{
    int rows = 0;
    for (int row = 1; row < model->length(); ++row)
        rows += model->get(row, "thumb_url").toString().isEmpty() ? 0 : 1;
    return rows;
}

void BM_RelistWhileListing(benchmark::State &state)
{
    const QString folder = BenchFolders::photoFolder();
    const int thumbnailsBefore = int(state.range(0));
    const QString empty = BenchFolders::scratch() + "/empty";
    QDir().mkpath(empty);
    ThreadTimes longestStall;
    double stallEndMs = 0;
    double baselineMs = 0;
    double callMs = 0;
    double firstUpdateMs = 0;
    double firstThumbnailMs = 0;
    double exitWaitMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (thumbnailsBefore > 0)
            QFile::remove(CThumbCache(appData()).cacheFile(folder));
        std::unique_ptr<CKSMainWindow> window = openWindow(empty);
        if (!window) {
            state.SkipWithError("the browse control did not come up");
            return;
        }
        CObjectListModel *model = window->getPhotoListModel();

        // The user picks the folder: a first visit, or with 0 a visit that
        // runs to its end (from the cache once a run has completed it).
        window->notifyFolderChanged(folder, true, "all_supported");
        const bool listed = spinUntil([&] {
            return thumbnailsBefore > 0 ? thumbnailRows(model) >= thumbnailsBefore : !window->isListing(folder);
        });
        if (!listed) {
            state.SkipWithError("the first listing made no thumbnails");
            return;
        }
        StallProbe probe;
        probe.start();
        spinFor(kBaselineMs);
        baselineMs = qMax(baselineMs, probe.takeLongest().wallNs / 1e6);
        state.ResumeTiming();

        // The filter changes, from the event loop as a click would.
        QElapsedTimer sinceSwitch;
        qint64 updateNs = -1;
        qint64 thumbnailNs = -1;
        bool switched = false;
        QMetaObject::Connection filled = QObject::connect(model, &QAbstractItemModel::rowsInserted, [&] {
            if (switched && updateNs < 0 && model->length() > 1)
                updateNs = sinceSwitch.nsecsElapsed();
        });
        QMetaObject::Connection changed = QObject::connect(model, &QAbstractItemModel::dataChanged, [&] {
            if (updateNs >= 0 && thumbnailNs < 0 && thumbnailRows(model) > 0)
                thumbnailNs = sinceSwitch.nsecsElapsed();
        });
        qint64 switchedAtNs = 0;
        QTimer::singleShot(0, window.get(), [&] {
            switchedAtNs = probe.nowNs();
            sinceSwitch.start();
            switched = true;
            window->batchProcessChangeFilter("all_supported");
            callMs = qMax(callMs, sinceSwitch.nsecsElapsed() / 1e6);
        });
        const bool done = spinUntil([&] {
            return thumbnailNs >= 0 && switched && sinceSwitch.elapsed() >= kWatchAfterSwitchMs;
        });
        qint64 stallEndNs = 0;
        const ThreadTimes stall = probe.takeLongest(&stallEndNs);
        if (stall.wallNs > longestStall.wallNs) {
            longestStall = stall;
            stallEndMs = (stallEndNs - switchedAtNs) / 1e6;
        }
        QObject::disconnect(filled);
        QObject::disconnect(changed);
        state.PauseTiming();
        if (!done) {
            state.SkipWithError("the new listing showed no thumbnail");
            return;
        }
        firstUpdateMs += updateNs / 1e6;
        firstThumbnailMs += thumbnailNs / 1e6;

        // Closing the window takes its pages down and waits for the listing
        // still running.
        QElapsedTimer closing;
        closing.start();
        window.reset();
        exitWaitMs = qMax(exitWaitMs, closing.nsecsElapsed() / 1e6);
        state.ResumeTiming();
    }
    const double runs = double(state.iterations());
    state.counters["ui_stall_max_ms"] = longestStall.wallNs / 1e6;
    state.counters["ui_stall_running_ms"] = longestStall.runningNs / 1e6;
    state.counters["ui_stall_queued_ms"] = longestStall.queuedNs / 1e6;
    state.counters["ui_stall_asleep_ms"] = longestStall.asleepNs() / 1e6;
    // When the longest stall ended, counted from the switch.
    state.counters["ui_stall_end_ms"] = stallEndMs;
    state.counters["ui_stall_before_ms"] = baselineMs;
    state.counters["switch_call_ms"] = callMs;
    state.counters["first_update_ms"] = firstUpdateMs / runs;
    state.counters["first_thumb_ms"] = firstThumbnailMs / runs;
    state.counters["exit_wait_ms"] = exitWaitMs;
    state.counters["files"] = BenchFolders::pictureCount();
}
// The argument is the number of thumbnails made before the switch: 12 while
// the first decodes run, 100 after cache checkpoints were written; 0 switches
// after a listing from the cache has ended, which leaves only the grid's own
// work for comparison.
BENCHMARK(BM_RelistWhileListing)
    ->Arg(12)
    ->Arg(100)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// What stopping a listing in the middle of its thumbnails costs whoever waits
// for it: the decodes in flight and the last cache write.
void BM_StopAndWait(benchmark::State &state)
{
    const QString folder = BenchFolders::photoFolder();
    const int thumbnailsBefore = int(state.range(0));
    double longestMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(CThumbCache(appData()).cacheFile(folder));
        CLocalFolderManage listing(folder, "all_supported", QString(), appData());
        QAtomicInt made = 0;
        QObject::connect(&listing, &CLocalFolderManage::notifyUpgradePhotoListModel, &listing,
                         [&](const QString &, const QJsonArray &, int index, int) {
                             if (index >= 0)
                                 made.fetchAndAddRelaxed(1);
                         },
                         Qt::DirectConnection);
        listing.start();
        while (made.loadRelaxed() < thumbnailsBefore && !listing.isFinished())
            QThread::msleep(1);
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        listing.stopAndWait();
        longestMs = qMax(longestMs, clock.nsecsElapsed() / 1e6);
    }
    state.counters["stop_wait_max_ms"] = longestMs;
}
BENCHMARK(BM_StopAndWait)->Arg(12)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
} // namespace

int main(int argc, char **argv)
{
    // The resources live in a static library; nothing else pulls them in.
    Q_INIT_RESOURCE(lvdata);
    Q_INIT_RESOURCE(qml);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    // A private application-data folder and settings home: the thumbnail
    // cache and settings of this run never touch the user's.
    const QString home = BenchFolders::scratch() + "/relisting-home";
    QDir().mkpath(home + "/config");
    qputenv("LUMIVUE_DATA_DIR", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + "/config").toUtf8());
    QApplication app(argc, argv);
    // Decode through the program's own image-format plug-ins (JPEG DCT scaling).
    QCoreApplication::addLibraryPath(programDir() + "/plugins");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
