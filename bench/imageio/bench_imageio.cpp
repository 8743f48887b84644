// Picture loading beside the usual command-line decoders, in one run:
//  - a 24-megapixel JPEG: QImageMill::load, the toolkit's own JPEG reader and
//    djpeg writing to /dev/null;
//  - a 40000 x 30000 picture as JPEG (smooth and detailed), PNG and TIFF: time and peak memory of a
//    process that loads it into a big image (and makes its fit-to-screen view),
//    beside djpeg, "vips copy", vipsthumbnail and the toolkit's reader, with a
//    spot check of three crops against vips' decode; the JPEGs also with a
//    restart marker after every row of blocks (made with jpegtran), and the
//    reduced first view in turns with `djpeg -scale 1/8` (LUMIVUE_BENCH_PAIRS
//    pairs, default 5).
//  - a 12-megapixel PNG (8-bit RGB, and 16-bit RGBA as the launch benchmark's):
//    our plug-in's whole-stream read against its libpng row-by-row read (the
//    read before libdeflate) in this process, and a process of ours against the
//    toolkit's PNG reader, in turns (LUMIVUE_BENCH_PAIRS pairs).
// The pictures are made with vips on first use in $LUMIVUE_BENCH_DATA (default
// /tmp/lumivue-bench-imageio); they are never part of the repository.
// LUMIVUE_BENCH_QUICK=1 leaves out the 40000 x 30000 pictures.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageIOPlugin>
#include <QMap>
#include <QPluginLoader>
#include <QVector>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <memory>

#include "lvbench.h"
#include "lvonewaydevice.h"
#include "qimagemill.h"

namespace {

// BigWidth and BigHeight set the detailed picture's crop, the reference crop positions and the
// 4-bytes-per-pixel base of peak_vs_pixels.
const int BigWidth = 40000;
const int BigHeight = 30000;
// Every generated picture derives from this test file.
const QString Source = QStringLiteral(LV_TESTDATA "/jpeg/pillow/xmp_test.jpg");

using Run = LvBench::ProcessRun;
using LvBench::runProcess;

// Reads "name=value" words from a tool's output: for "load_ms=812 fit_ms=40" and "fit_ms" it
// returns 40. The '=' in the match keeps "load" from matching "load_ms". A missing field gives -1,
// so a counter built from it shows a negative number.
double field(const QByteArray &output, const char *name)
{
    for (const QByteArray &part : output.trimmed().split(' ')) {
        if (part.startsWith(QByteArray(name) + '='))
            return part.mid(int(strlen(name)) + 1).toDouble();
    }
    return -1;
}

QString dataDir()
{
    // LUMIVUE_BENCH_DATA overrides the folder; it is created on every call if missing.
    const QString dir = qEnvironmentVariable("LUMIVUE_BENCH_DATA", QStringLiteral("/tmp/lumivue-bench-imageio"));
    QDir().mkpath(dir);
    return dir;
}

// Makes a picture once with vips; empty when that is impossible.
QString picture(const QString &name, const QStringList &vipsCommand)
{
    // The vips command must write to this same path, since only its existence is checked
    // afterwards.
    const QString path = dataDir() + "/" + name;
    if (QFile::exists(path))
        return path;
    fprintf(stderr, "making %s ...\n", qPrintable(path));
    if (!runProcess(vipsCommand).ok) {
        QFile::remove(path);
        return QString();
    }
    return path;
}

QString photo24()
{
    return LvBench::photo24(dataDir(), Source);
}

QString bigJpeg()
{
    // Writes JPEG at quality 85 with metadata stripped, as the "[Q=85,strip]" options tell vips.
    return picture("big.jpg",
                   {"vips", "resize", Source, dataDir() + "/big.jpg[Q=85,strip]", "20", "--vscale", "27.985"});
}

// Photo detail all over (the 24-megapixel picture tiled), where the smooth
// enlargement above decodes unusually fast for its size.
QString detailedJpeg()
{
    const QString photo = photo24();
    if (photo.isEmpty())
        return QString();
    // 7 x 8 tiles of the 6000 x 4000 photo give 42000 x 32000, enough for the 40000 x 30000 crop;
    // the tiled intermediate is deleted once the crop is made.
    const QString tiles = dataDir() + "/tiles.v";
    runProcess({"vips", "replicate", photo, tiles, "7", "8"});
    const QString made = picture("detailed.jpg",
                                 {"vips", "crop", tiles, dataDir() + "/detailed.jpg[Q=85,strip]", "0", "0",
                                  QString::number(BigWidth), QString::number(BigHeight)});
    QFile::remove(tiles);
    return made;
}

// The same picture with a restart marker after every row of blocks, as many
// cameras write them; jpegtran adds them without decoding.
QString withRestarts(const QString &jpeg, const QString &name)
{
    // An empty source stays empty, so a failed earlier picture skips this one too.
    if (jpeg.isEmpty())
        return QString();
    // jpegtran's "-restart 1" puts a restart marker after every row of blocks.
    return picture(name, {"jpegtran", "-restart", "1", "-outfile", dataDir() + "/" + name, jpeg});
}

QString bigOther(const char *suffix, const char *options)
{
    // Both PNG and TIFF are converted from big.jpg; options are vips save options appended to the
    // name, e.g. "big.png[compression=1]".
    const QString jpeg = bigJpeg();
    if (jpeg.isEmpty())
        return QString();
    const QString name = QString("big.") + suffix;
    return picture(name, {"vips", "copy", jpeg, dataDir() + "/" + name + options});
}

// The machine may be shared: wall time and CPU time are both kept.
QMap<QString, double> g_seconds;
// Holds only entries noted with a processor time; printRatio prints CPU only when both names are
// here.
QMap<QString, double> g_cpu;

// A later note under the same name replaces the earlier one; the default -1 records wall time
// only.
void note(const QString &name, double seconds, double cpuSeconds = -1)
{
    g_seconds[name] = seconds;
    if (cpuSeconds >= 0)
        g_cpu[name] = cpuSeconds;
}

double threadCpuSeconds()
{
    timespec t = {};
    // CLOCK_THREAD_CPUTIME_ID counts the calling thread alone, so work on other threads is not
    // included.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// ---- 24 megapixels, in this process --------------------------------------------

void jpeg24Djpeg(benchmark::State &state)
{
    // An empty path makes djpeg fail, which skips this benchmark.
    const QString file = photo24();
    double total = 0, cpu = 0;
    for (auto _ : state) {
        // Each measure includes starting the djpeg process.
        const Run run = runProcess({"djpeg", "-outfile", "/dev/null", file});
        if (!run.ok) {
            state.SkipWithError("djpeg failed");
            return;
        }
        state.SetIterationTime(run.seconds);
        total += run.seconds;
        cpu += run.cpuSeconds;
    }
    // Means over the iterations, five as registered in main.
    note("24MP djpeg", total / double(state.iterations()), cpu / double(state.iterations()));
}

void jpeg24Mill(benchmark::State &state)
{
    const QString file = photo24();
    double total = 0, cpu = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = threadCpuSeconds();
        // Constructed inside the timed span, so its setup counts toward the load.
        QImageMill image;
        if (!image.load(file)) {
            state.SkipWithError("load failed");
            return;
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        cpu += threadCpuSeconds() - cpuStart;
        state.SetIterationTime(seconds);
        total += seconds;
    }
    note("24MP QImageMill::load", total / double(state.iterations()), cpu / double(state.iterations()));
}

void jpeg24Qt(benchmark::State &state)
{
    const QString file = photo24();
    QImageIOPlugin *plugin = LvBench::toolkitJpeg();
    if (!plugin) {
        state.SkipWithError("the toolkit's JPEG plug-in is missing");
        return;
    }
    double total = 0, cpu = 0;
    for (auto _ : state) {
        // Opened before the timer starts, so only the decode is timed.
        QFile device(file);
        device.open(QIODevice::ReadOnly);
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = threadCpuSeconds();
        QImage image;
        if (!LvBench::readWithToolkit(plugin, &device, &image)) {
            state.SkipWithError("read failed");
            return;
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        cpu += threadCpuSeconds() - cpuStart;
        state.SetIterationTime(seconds);
        total += seconds;
    }
    note("24MP toolkit reader", total / double(state.iterations()), cpu / double(state.iterations()));
}

// ---- 40000 x 30000, one process each -----------------------------------------------

void reportProcess(benchmark::State &state, const QString &name, const Run &run)
{
    state.SetIterationTime(run.seconds);
    state.counters["peak_GB"] = run.peakBytes / 1e9;
    // The base is a 4-byte-per-pixel image: 40000 x 30000 x 4 = 4.8e9 bytes, so a 6 GB peak gives
    // 1.25.
    state.counters["peak_vs_pixels"] = run.peakBytes / (double(BigWidth) * BigHeight * 4);
    state.counters["cpu_s"] = run.cpuSeconds;
    note(name, run.seconds, run.cpuSeconds);
}

void bigTool(benchmark::State &state, const QString &file, const QString &name, const QStringList &command)
{
    if (file.isEmpty()) {
        state.SkipWithError("vips could not make the picture");
        return;
    }
    for (auto _ : state) {
        const Run run = runProcess(command);
        if (!run.ok) {
            state.SkipWithError("the command failed");
            return;
        }
        reportProcess(state, name, run);
    }
}

void bigMill(benchmark::State &state, const QString &file, const QString &name, bool qt)
{
    if (file.isEmpty()) {
        state.SkipWithError("vips could not make the picture");
        return;
    }
    // Reference crops decoded by vips: corners and middle.
    const QList<QRect> crops = {QRect(0, 0, 256, 256), QRect(BigWidth / 2 - 128, BigHeight / 2 - 128, 256, 256),
                                QRect(BigWidth - 256, BigHeight - 256, 256, 256)};
    // The tool gets a mode, the file and a 1920 screen width; in "mill" mode the loop appends one
    // "x y width height reference" group per crop, and in "qt" mode none.
    QStringList command = {LV_LOAD_TOOL, qt ? "qt" : "mill", file, "1920"};
    for (int i = 0; i < crops.size() && !qt; ++i) {
        const QRect r = crops[i];
        // The name carries the crop index and the picture's file name (crop1-big.jpg.png), so each
        // picture keeps its own references.
        const QString ref = QString("%1/crop%2-%3.png").arg(dataDir()).arg(i).arg(QFileInfo(file).fileName());
        // Made by vips once and kept; the crop's success is not checked here.
        if (!QFile::exists(ref))
            runProcess({"vips", "crop", file, ref, QString::number(r.x()), QString::number(r.y()),
                        QString::number(r.width()), QString::number(r.height())});
        command << QString::number(r.x()) << QString::number(r.y()) << QString::number(r.width())
                << QString::number(r.height()) << ref;
    }
    for (auto _ : state) {
        const Run run = runProcess(command);
        if (!run.ok) {
            state.SkipWithError("loading failed");
            return;
        }
        reportProcess(state, name, run);
        // Phases the tool reports itself in milliseconds, turned into seconds.
        state.counters["load_s"] = field(run.output, "load_ms") / 1000.0;
        state.counters["fit_s"] = field(run.output, "fit_ms") / 1000.0;
        state.counters["big_image"] = field(run.output, "big");
        if (!qt)
            state.counters["crop_max_diff"] = field(run.output, "crop_diff");
        // Load time alone, so main can set it against the reference beside the whole process.
        note(name + " (load only)", field(run.output, "load_ms") / 1000.0);
    }
}

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    const int n = values.size();
    // Sorts its own copy: {3, 1, 2} gives 2, {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5, and an empty
    // list gives 0.
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The reduced first view beside `djpeg -scale 1/8` of the same file, run in
// turns (djpeg, ours, djpeg, ours …) so that a shared machine's load falls on
// both alike: the medians of the pairs' ratios.
void bigStandInPaired(benchmark::State &state, const QString &file, const QString &name)
{
    if (file.isEmpty()) {
        state.SkipWithError("the picture could not be made");
        return;
    }
    // The GNU "?:" gives 5 when the variable is unset or 0; qMax makes a negative count one pair.
    const int pairs = qMax(1, qEnvironmentVariableIntValue("LUMIVUE_BENCH_PAIRS") ?: 5);
    for (auto _ : state) {
        QVector<double> wall, cpu, path, ours, peak;
        for (int i = 0; i < pairs; ++i) {
            const Run djpeg = runProcess({"djpeg", "-scale", "1/8", "-outfile", "/dev/null", file});
            const Run standIn = runProcess({LV_LOAD_TOOL, "standin", file, "1920"});
            // Zero djpeg times are rejected because they are the denominators below.
            if (!djpeg.ok || !standIn.ok || djpeg.seconds <= 0 || djpeg.cpuSeconds <= 0) {
                state.SkipWithError("a run failed");
                return;
            }
            // The longer of the reader's thread and the rest (the second
            // decoder): the wall time on two cores nobody else uses.
            const double mainMs = field(standIn.output, "main_cpu_ms");
            // main_cpu_ms 300 and process_cpu_ms 500 give max(300, 200) = 300 ms.
            const double longerMs = qMax(mainMs, field(standIn.output, "process_cpu_ms") - mainMs);
            wall << standIn.seconds / djpeg.seconds;
            cpu << standIn.cpuSeconds / djpeg.cpuSeconds;
            path << longerMs / 1000.0 / djpeg.cpuSeconds;
            ours << standIn.seconds;
            peak << standIn.peakBytes / 1e6;
        }
        // The reported time is the median of our own wall times, not of the ratios.
        state.SetIterationTime(median(ours));
        state.counters["wall_vs_djpeg"] = median(wall);
        state.counters["cpu_vs_djpeg"] = median(cpu);
        state.counters["longer_thread_vs_djpeg_cpu"] = median(path);
        state.counters["peak_MB"] = median(peak);
        printf("  %s: median of %d pairs, wall %.2f x djpeg -scale 1/8, processor time %.2f x, the longer "
               "thread's processor time %.2f x djpeg's, peak memory %.0f MB\n",
               qPrintable(name), pairs, median(wall), median(cpu), median(path), median(peak));
    }
}

// The viewer's first view of a big JPEG: reduced in the decoder to a 1920-wide
// screen, with the time its first rows could be shown.
void bigStandIn(benchmark::State &state, const QString &file, const QString &name)
{
    if (file.isEmpty()) {
        state.SkipWithError("vips could not make the picture");
        return;
    }
    for (auto _ : state) {
        const Run run = runProcess({LV_LOAD_TOOL, "standin", file, "1920"});
        // A width other than 1920 means the read did not reach the asked-for size and counts as a
        // failure.
        if (!run.ok || qRound(field(run.output, "width")) != 1920) {
            state.SkipWithError("the reduced read failed");
            return;
        }
        reportProcess(state, name, run);
        state.counters["first_rows_s"] = field(run.output, "first_rows_ms") / 1000.0;
        note(name + " (first rows)", field(run.output, "first_rows_ms") / 1000.0);
    }
}

// ---- 12 megapixels PNG ---------------------------------------------------------------

QString png12(bool deep)
{
    const QString photo = photo24();
    if (photo.isEmpty())
        return QString();
    const QString name = deep ? "photo12-rgba16.png" : "photo12-rgb8.png";
    // ImageMagick's "!" forces exactly 4000 x 3000; png64 writes 16-bit RGBA and png24 8-bit RGB.
    QStringList command = {"convert", photo, "-resize", "4000x3000!"};
    command << (deep ? QStringList{"-alpha", "on", "-depth", "16", "png64:" + dataDir() + "/" + name}
                     : QStringList{"-depth", "8", "png24:" + dataDir() + "/" + name});
    return picture(name, command);
}

// One read by our PNG plug-in from memory; its thread's processor seconds.
double readOurPng(QImageIOPlugin *plugin, const QByteArray &bytes, bool oneWay, QImage *image)
{
    // Read one way, our handler reads with libpng row by row.
    const std::unique_ptr<QIODevice> device = LvOneWayDevice::open(bytes, oneWay);
    // The handler reads from the in-memory device, so no file input falls inside the measure.
    const std::unique_ptr<QImageIOHandler> handler(plugin->create(device.get(), "png"));
    const double start = threadCpuSeconds();
    // -1 marks a failed read; callers test for it before using the time.
    if (!handler || !handler->read(image))
        return -1;
    return threadCpuSeconds() - start;
}

// The two ways of our plug-in in turns on the same bytes, the answers compared
// first; then a process reading with our plug-ins against one with the toolkit's.
void png12Paired(benchmark::State &state, bool deep)
{
    const QString file = png12(deep);
    // Static, so our PNG plug-in is loaded once and shared by both registrations.
    static QPluginLoader loader(QStringLiteral(LV_PROGRAM_DIR "/plugins/imageformats/liblvpng.so"));
    auto *plugin = qobject_cast<QImageIOPlugin *>(loader.instance());
    QFile in(file);
    if (file.isEmpty() || !plugin || !in.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no picture or no PNG plug-in");
        return;
    }
    const QByteArray bytes = in.readAll();
    QImage whole, rows;
    // Both ways must decode to equal images before any timing counts.
    if (readOurPng(plugin, bytes, false, &whole) < 0 || readOurPng(plugin, bytes, true, &rows) < 0 || whole != rows) {
        state.SkipWithError("the two reads differ");
        return;
    }
    const int pairs = qMax(1, qEnvironmentVariableIntValue("LUMIVUE_BENCH_PAIRS") ?: 5);
    for (auto _ : state) {
        QVector<double> inProcess, ours, process, processWall;
        for (int i = 0; i < pairs; ++i) {
            QImage a, b;
            // Rows before whole in every pair, then the two processes, so both sides of each ratio
            // run close in time.
            const double rowsCpu = readOurPng(plugin, bytes, true, &a);
            const double wholeCpu = readOurPng(plugin, bytes, false, &b);
            const Run mill = runProcess({LV_LOAD_TOOL, "mill", file});
            const Run toolkit = runProcess({LV_LOAD_TOOL, "qt", file});
            // rowsCpu and toolkit.cpuSeconds must be positive because they are divided by below.
            if (rowsCpu <= 0 || !mill.ok || !toolkit.ok || toolkit.cpuSeconds <= 0) {
                state.SkipWithError("a read failed");
                return;
            }
            // Below 1 means the whole-stream read took less processor time than the row-by-row
            // one.
            inProcess << wholeCpu / rowsCpu;
            ours << wholeCpu;
            process << mill.cpuSeconds / toolkit.cpuSeconds;
            processWall << mill.seconds / toolkit.seconds;
        }
        state.SetIterationTime(median(ours));
        state.counters["cpu_vs_libpng_rows"] = median(inProcess);
        state.counters["process_cpu_vs_toolkit"] = median(process);
        printf("  12MP PNG %s: median of %d pairs, processor time %.3f s = %.2f x our libpng row-by-row read; "
               "a whole process %.2f x the toolkit reader's processor time, %.2f x its wall time\n",
               deep ? "RGBA16" : "RGB8", pairs, median(ours), median(inProcess), median(process), median(processWall));
    }
}

void registerBig()
{
    // Fixed paths shared by every format; the copy output is deleted after each vips copy run.
    const QString out = dataDir() + "/copy-out.v";
    const QString thumb = dataDir() + "/thumb.jpg";
    struct Format
    {
        const char *suffix;
        QString file;
    };
    // bigJpeg and detailedJpeg are called more than once; after the first call picture finds the
    // file and returns it.
    const QList<Format> formats = {{"jpg", bigJpeg()},
                                   {"jpg-detailed", detailedJpeg()},
                                   {"jpg-restart", withRestarts(bigJpeg(), "big-restart.jpg")},
                                   {"jpg-detailed-restart", withRestarts(detailedJpeg(), "detailed-restart.jpg")},
                                   {"png", bigOther("png", "[compression=1]")},
                                   {"tif", bigOther("tif", "")}};
    for (const Format &f : formats) {
        // The tag prefixes every noted name and must match the tags main builds for printRatio.
        const QString tag = QString("40000x30000 %1").arg(f.suffix);
        const QString file = f.file;
        // Captured by value, as the lambdas run after this function has returned.
        benchmark::RegisterBenchmark(qPrintable("Big/" + QString(f.suffix) + "/QImageMill::load"),
                                     [=](benchmark::State &s) { bigMill(s, file, tag + " QImageMill", false); })
            ->UseManualTime()
            ->Unit(benchmark::kSecond)
            ->Iterations(1);
        if (QString(f.suffix).startsWith("jpg")) {
            benchmark::RegisterBenchmark(qPrintable("Big/" + QString(f.suffix) + "/djpeg"),
                                         [=](benchmark::State &s) {
                                             bigTool(s, file, tag + " djpeg", {"djpeg", "-outfile", "/dev/null", file});
                                         })
                ->UseManualTime()
                ->Unit(benchmark::kSecond)
                ->Iterations(1);
            benchmark::RegisterBenchmark(
                qPrintable("Big/" + QString(f.suffix) + "/djpeg -scale 1/8"),
                [=](benchmark::State &s) {
                    bigTool(s, file, tag + " djpeg 1/8", {"djpeg", "-scale", "1/8", "-outfile", "/dev/null", file});
                })
                ->UseManualTime()
                ->Unit(benchmark::kSecond)
                ->Iterations(1);
            benchmark::RegisterBenchmark(qPrintable("Big/" + QString(f.suffix) + "/stand-in 1920"),
                                         [=](benchmark::State &s) { bigStandIn(s, file, tag + " stand-in"); })
                ->UseManualTime()
                ->Unit(benchmark::kSecond)
                ->Iterations(1);
            benchmark::RegisterBenchmark(
                qPrintable("Big/" + QString(f.suffix) + "/stand-in paired with djpeg -scale 1/8"),
                [=](benchmark::State &s) { bigStandInPaired(s, file, tag + " stand-in"); })
                ->UseManualTime()
                ->Unit(benchmark::kSecond)
                ->Iterations(1);
            benchmark::RegisterBenchmark(qPrintable("Big/" + QString(f.suffix) + "/toolkit reader"),
                                         [=](benchmark::State &s) { bigMill(s, file, tag + " toolkit", true); })
                ->UseManualTime()
                ->Unit(benchmark::kSecond)
                ->Iterations(1);
        }
        benchmark::RegisterBenchmark(qPrintable("Big/" + QString(f.suffix) + "/vips copy"),
                                     [=](benchmark::State &s) {
                                         bigTool(s, file, tag + " vips copy", {"vips", "copy", file, out});
                                         QFile::remove(out);
                                     })
            ->UseManualTime()
            ->Unit(benchmark::kSecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark(
            qPrintable("Big/" + QString(f.suffix) + "/vipsthumbnail"),
            [=](benchmark::State &s) {
                bigTool(s, file, tag + " vipsthumbnail", {"vipsthumbnail", file, "-s", "1920", "-o", thumb});
            })
            ->UseManualTime()
            ->Unit(benchmark::kSecond)
            ->Iterations(1);
    }
}

void printRatio(const QString &name, const QString &reference)
{
    // A missing reference reads as 0 and skips the line, as does a name never noted.
    if (!g_seconds.contains(name) || g_seconds.value(reference) <= 0)
        return;
    // A wall of 1.2 s against a 0.8 s reference prints 1.50 x.
    printf("  %-40s wall %8.3f s = %5.2f x %s", qPrintable(name), g_seconds[name],
           g_seconds[name] / g_seconds[reference], qPrintable(reference));
    if (g_cpu.contains(name) && g_cpu.value(reference) > 0)
        printf("; CPU %.3f s = %.2f x", g_cpu[name], g_cpu[name] / g_cpu[reference]);
    printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    // Turns off the default debug messages so they do not mix into the benchmark output.
    qputenv("QT_LOGGING_RULES", "default.debug=false");
    QCoreApplication app(argc, argv);
    // Adds the program's own plugins folder to the paths searched for plug-ins.
    QCoreApplication::addLibraryPath(QStringLiteral(LV_PROGRAM_DIR "/plugins"));
    benchmark::RegisterBenchmark("Jpeg24MP/djpeg", jpeg24Djpeg)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("Jpeg24MP/QImageMill::load", jpeg24Mill)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("Jpeg24MP/toolkit reader", jpeg24Qt)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    for (const bool deep : {false, true}) {
        benchmark::RegisterBenchmark(deep ? "Png12MP/rgba16 paired" : "Png12MP/rgb8 paired",
                                     [deep](benchmark::State &s) { png12Paired(s, deep); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    // Unset or 0 registers the 40000 x 30000 benchmarks; any other number leaves them out.
    if (qEnvironmentVariableIntValue("LUMIVUE_BENCH_QUICK") == 0)
        registerBig();
    // Registration comes first; Initialize then parses the benchmark flags, which can filter what
    // runs.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Built from what the runs noted, so benchmarks that were skipped or filtered out print
    // nothing.
    printf("\nRatios in this run:\n");
    printRatio("24MP QImageMill::load", "24MP djpeg");
    printRatio("24MP toolkit reader", "24MP djpeg");
    for (const char *suffix : {"jpg", "jpg-detailed", "jpg-restart", "jpg-detailed-restart", "png", "tif"}) {
        const QString tag = QString("40000x30000 %1").arg(suffix);
        // JPEGs are set against djpeg, PNG and TIFF against vips copy.
        const QString reference = QString(suffix).startsWith("jpg") ? tag + " djpeg" : tag + " vips copy";
        printRatio(tag + " QImageMill", reference);
        printRatio(tag + " QImageMill (load only)", reference);
        printRatio(tag + " toolkit", reference);
        // bigMill notes "(load only)" under its own name, so the toolkit runs have one as well.
        printRatio(tag + " toolkit (load only)", reference);
        printRatio(tag + " vips copy", reference);
        printRatio(tag + " vipsthumbnail", reference);
        printRatio(tag + " stand-in", tag + " djpeg 1/8");
        printRatio(tag + " stand-in (first rows)", tag + " djpeg 1/8");
        printRatio(tag + " stand-in", tag + " vipsthumbnail");
    }
    return 0;
}
