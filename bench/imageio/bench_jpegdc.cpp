// One thread's speed of the reduced JPEG read's DC decoder against libjpeg's
// own decode at scale 1/8 (BGRA rows), in turns in this process on the same
// file: the medians of the pairs' processor-time ratios. The files are the
// 40000 x 30000 JPEGs bench_imageio makes in $LUMIVUE_BENCH_DATA (default
// /tmp/lumivue-bench-imageio), and the 24-megapixel photo made there;
// LUMIVUE_BENCH_PAIRS pairs (default 5).

#include <QString>
#include <QVector>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <csetjmp>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "lvjpegdcscan.h"
#include "lvjpegdcsplit.h"
#include "lvjpegerrors.h"

namespace {

double threadCpuSeconds()
{
    timespec t = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    const int n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A libjpeg decompressor with our error handling; its failures jump to
// errors.jump, which the caller sets before reading.
struct Decompressor
{
    jpeg_decompress_struct info;
    LvJpegErrors errors;
    Decompressor()
    {
        memset(&info, 0, sizeof info);
        errors.install(reinterpret_cast<j_common_ptr>(&info));
    }
    ~Decompressor() { jpeg_destroy_decompress(&info); }
    void readHeader(FILE *file)
    {
        jpeg_create_decompress(&info);
        fseek(file, 0, SEEK_SET);
        jpeg_stdio_src(&info, file);
        jpeg_read_header(&info, TRUE);
    }
};

// libjpeg's decode at scale 1/8; processor seconds, or -1.
double libjpegEighth(FILE *file)
{
    Decompressor d;
    jpeg_decompress_struct &info = d.info;
    std::vector<JSAMPLE> row;
    const double start = threadCpuSeconds();
    if (setjmp(d.errors.jump))
        return -1;
    d.readHeader(file);
    info.scale_num = 1;
    info.scale_denom = 8;
    info.out_color_space = info.num_components == 1 ? JCS_GRAYSCALE : JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    row.resize(size_t(info.output_width) * 4);
    JSAMPROW rows = row.data();
    while (info.output_scanline < info.output_height)
        jpeg_read_scanlines(&info, &rows, 1);
    jpeg_finish_decompress(&info);
    // Within the timed span: freeing is part of libjpeg's cost.
    jpeg_destroy_decompress(&info);
    return threadCpuSeconds() - start;
}

// Our DC decoder over every MCU (the values summed, no pixels); processor seconds, or -1.
double dcAlone(FILE *file, int fd)
{
    Decompressor d;
    if (setjmp(d.errors.jump))
        return -1;
    d.readHeader(file);
    const qint64 dataStart = ftell(file) - qint64(d.info.src->bytes_in_buffer);
    const double start = threadCpuSeconds();
    const LvJpegDcScan scan(d.info);
    LvJpegDcSplit split(
        scan, [fd](qint64 offset, char *to, qint64 size) { return qint64(pread(fd, to, size_t(size), off_t(offset))); },
        dataStart);
    const bool ok = scan.isValid() && split.decodeAll([](int, const std::vector<qint16> *) { return true; });
    const double seconds = threadCpuSeconds() - start;
    return ok ? seconds : -1;
}

void paired(benchmark::State &state, const QString &path)
{
    FILE *file = fopen(qPrintable(path), "rb");
    const int fd = open(qPrintable(path), O_RDONLY);
    if (!file || fd < 0) {
        if (file)
            fclose(file);
        state.SkipWithError("no such file: run bench_imageio once to make it");
        return;
    }
    const int pairs = qMax(1, qEnvironmentVariableIntValue("LUMIVUE_BENCH_PAIRS") ?: 5);
    for (auto _ : state) {
        QVector<double> ratio, ours;
        for (int i = 0; i < pairs; ++i) {
            const double theirs = libjpegEighth(file), mine = dcAlone(file, fd);
            if (theirs <= 0 || mine <= 0) {
                state.SkipWithError("a decode failed");
                break;
            }
            ratio << mine / theirs;
            ours << mine;
        }
        state.SetIterationTime(median(ours));
        state.counters["cpu_vs_libjpeg_eighth"] = median(ratio);
        printf("  %s: median of %d pairs, our DC decoder's processor time %.2f x libjpeg's at scale 1/8\n",
               qPrintable(path), pairs, median(ratio));
    }
    fclose(file);
    close(fd);
}

} // namespace

int main(int argc, char **argv)
{
    const QString dir = qEnvironmentVariable("LUMIVUE_BENCH_DATA", QStringLiteral("/tmp/lumivue-bench-imageio"));
    for (const char *name : {"big.jpg", "detailed.jpg", "photo24.jpg"}) {
        const QString path = dir + "/" + name;
        benchmark::RegisterBenchmark(qPrintable(QString("DcDecoder/%1/paired with libjpeg 1/8").arg(name)),
                                     [path](benchmark::State &s) { paired(s, path); })
            ->UseManualTime()
            ->Unit(benchmark::kSecond)
            ->Iterations(1);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
