// The print page's preview of a 24-megapixel JPEG (what saveFileForPrint does:
// the picture fitted into 595 x 842 and written as PNG) beside one whole decode
// of the same file by QImageMill::load, the toolkit's own JPEG reader and djpeg,
// in one run, in wall and processor time (the latter holds on a busy machine).
// The preview must take less than a whole decode: it decodes the JPEG reduced.
// The picture is made with vips on first use in $LUMIVUE_BENCH_DATA (default
// /tmp/lumivue-bench-print); it is never part of the repository.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImageReader>
#include <QMap>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <qimagemill.h>
#include <sys/resource.h>

#include "cprintservice.h"
#include "cprintsource.h"
#include "lvbench.h"

namespace {

const QString Source = QStringLiteral(LV_TESTDATA "/jpeg/pillow/xmp_test.jpg");
const QSize Limit(595, 842);
QMap<QString, double> g_seconds;
QMap<QString, double> g_cpu;

QString dataDir()
{
    const QString dir = qEnvironmentVariable("LUMIVUE_BENCH_DATA", QStringLiteral("/tmp/lumivue-bench-print"));
    QDir().mkpath(dir);
    return dir;
}

double seconds(const timeval &t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

// This process's processor time, all threads.
double processCpu()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs a command to its end; its wall and processor time.
bool run(const QStringList &command, double *wall = nullptr, double *cpu = nullptr)
{
    const LvBench::ProcessRun done = LvBench::runProcess(command);
    if (wall)
        *wall = done.seconds;
    if (cpu)
        *cpu = done.cpuSeconds;
    return done.ok;
}

// 6000 x 4000 from the test photo, made once.
QString photo24()
{
    return LvBench::photo24(dataDir(), Source);
}

void note(benchmark::State &state, const QString &name, double wall, double cpu)
{
    g_seconds[name] = wall / double(state.iterations());
    g_cpu[name] = cpu / double(state.iterations());
}

// Times one in-process run of work; false when work fails.
template <typename Work> bool timed(benchmark::State &state, double &wall, double &cpu, Work work)
{
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = processCpu();
    const bool ok = work();
    const double elapsed = timer.nsecsElapsed() / 1e9;
    cpu += processCpu() - cpuStart;
    wall += elapsed;
    state.SetIterationTime(elapsed);
    return ok;
}

void previewFile(benchmark::State &state)
{
    const QString file = photo24();
    CPrintService service([file] { return CPrintSource::fromFile(file); });
    const QString appData = dataDir() + "/appdata/";
    // The answer first: the preview of a 6000 x 4000 picture in 595 x 842.
    const QString checked = service.savePreview(appData, Limit.width(), Limit.height());
    if (QImageReader(checked).size() != QSize(595, 396)) {
        state.SkipWithError("the preview is not 595 x 396");
        return;
    }
    QFile::remove(checked);
    double wall = 0, cpu = 0;
    for (auto _ : state) {
        QString path;
        if (!timed(state, wall, cpu,
                   [&] { return !(path = service.savePreview(appData, Limit.width(), Limit.height())).isEmpty(); })) {
            state.SkipWithError("no preview");
            return;
        }
        QFile::remove(path);
    }
    note(state, "preview file", wall, cpu);
}

void previewDecode(benchmark::State &state)
{
    const QString file = photo24();
    double wall = 0, cpu = 0;
    for (auto _ : state) {
        const bool right = timed(state, wall, cpu, [&] {
            double scale = 0;
            const QImageMill preview = CPrintSource::fromFile(file).preview(Limit, &scale);
            return preview.size() == QSize(595, 396) && qAbs(scale - 595.0 / 6000) < 1e-9;
        });
        if (!right) {
            state.SkipWithError("wrong preview size or scale");
            return;
        }
    }
    note(state, "preview decode", wall, cpu);
}

void wholeDecode(benchmark::State &state)
{
    const QString file = photo24();
    double wall = 0, cpu = 0;
    for (auto _ : state) {
        if (!timed(state, wall, cpu, [&] {
                QImageMill image;
                return image.load(file) && image.size() == QSize(6000, 4000);
            })) {
            state.SkipWithError("load failed");
            return;
        }
    }
    note(state, "QImageMill::load", wall, cpu);
}

void toolkitDecode(benchmark::State &state)
{
    const QString file = photo24();
    QImageIOPlugin *plugin = LvBench::toolkitJpeg();
    if (!plugin) {
        state.SkipWithError("the toolkit's JPEG plug-in is missing");
        return;
    }
    double wall = 0, cpu = 0;
    for (auto _ : state) {
        QFile device(file);
        device.open(QIODevice::ReadOnly);
        if (!timed(state, wall, cpu, [&] {
                QImage image;
                return LvBench::readWithToolkit(plugin, &device, &image) && image.size() == QSize(6000, 4000);
            })) {
            state.SkipWithError("read failed");
            return;
        }
    }
    note(state, "toolkit reader", wall, cpu);
}

void djpeg(benchmark::State &state)
{
    const QString file = photo24();
    double wall = 0, cpu = 0;
    for (auto _ : state) {
        double w = 0, c = 0;
        if (!run({"djpeg", "-outfile", "/dev/null", file}, &w, &c)) {
            state.SkipWithError("djpeg failed");
            return;
        }
        state.SetIterationTime(w);
        wall += w;
        cpu += c;
    }
    note(state, "djpeg", wall, cpu);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_LOGGING_RULES", "default.debug=false");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::addLibraryPath(QStringLiteral(LV_PROGRAM_DIR "/plugins"));
    if (photo24().isEmpty()) {
        fprintf(stderr, "the 24-megapixel picture could not be made (vips and the test pictures are needed)\n");
        return 1;
    }
    for (auto [name, function] :
         {std::pair{"Print/preview file (saveFileForPrint)", previewFile},
          std::pair{"Print/preview decode", previewDecode}, std::pair{"Decode24MP/QImageMill::load", wholeDecode},
          std::pair{"Decode24MP/toolkit reader", toolkitDecode}, std::pair{"Decode24MP/djpeg", djpeg}})
        benchmark::RegisterBenchmark(name, function)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    printf("\nIn this run (mean of the iterations):\n");
    const QStringList names{"preview file", "preview decode", "QImageMill::load", "toolkit reader", "djpeg"};
    for (const QString &name : names) {
        if (g_seconds.contains(name))
            printf("  %-18s wall %7.1f ms   processor %7.1f ms\n", qPrintable(name), g_seconds[name] * 1000,
                   g_cpu[name] * 1000);
    }
    if (!g_seconds.contains("preview file"))
        return 1;
    // Processor time is the fair measure on a shared machine; every whole decode is a reference.
    bool faster = true;
    for (const QString &name : names.mid(2)) {
        if (!g_cpu.contains(name))
            continue;
        const double ratio = g_cpu["preview file"] / g_cpu[name];
        printf("  preview file / %-16s processor %.2f, wall %.2f\n", qPrintable(name), ratio,
               g_seconds["preview file"] / g_seconds[name]);
        faster = faster && ratio < 1;
    }
    printf("  %s\n", faster ? "the preview takes less than any whole decode" : "THE PREVIEW IS NOT FASTER");
    return faster ? 0 : 1;
}
