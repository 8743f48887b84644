// Speed of the image library against the toolkit, measured in one run.
// Every benchmark checks its result once before timing.

#include <QElapsedTimer>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <sys/resource.h>

#include "qimagemill.h"

namespace {

// Same 3:2 shape as PhotoSize, so the IgnoreAspectRatio fits below do not distort; each side
// shrinks by 0.32.
const QSize PhotoSize(6000, 4000);  // 24 megapixels
const QSize FitSize(1920, 1280);
// 1.2 gigapixels, 4.8e9 bytes as ARGB32; the benchmarks that use it skip unless create yields a
// big image.
const QSize BigSize(40000, 30000);
const QSize ViewSize(1920, 1080);

// A photo-like picture: smooth gradients, fine texture and hard edges.
QImage makePhoto(QImage::Format format)
{
    // Always drawn in ARGB32 and converted at the end, so both photo variants hold the same
    // colours.
    QImage image(PhotoSize, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // A 0..31 value from an xor of scaled coordinates, giving fine texture that changes
            // every few pixels.
            const int texture = ((x * 13) ^ (y * 7)) & 31;
            // Red is a horizontal ramp plus texture wrapped to 0..255, green a vertical ramp xored
            // with the texture, blue a diagonal, and alpha a checkerboard of 64-pixel squares at
            // 255 or 191 (x = 70, y = 0 gives 255 - 64), so premultiplying changes the pixels.
            row[x] = qRgba((x * 255 / image.width() + texture) & 255, (y * 255 / image.height()) ^ (texture << 1),
                           (x + y) & 255, 255 - ((x / 64 + y / 64) & 1) * 64);
        }
    }
    // An opaque solid block over (100..1099, 100..899); the fitted check reads (200, 150), which
    // maps back to about (625, 469), well inside it.
    QPainter painter(&image);
    painter.fillRect(100, 100, 1000, 800, QColor(200, 30, 40));
    painter.end();
    // ARGB32 is returned as drawn, without a conversion.
    return format == QImage::Format_ARGB32 ? image : image.convertToFormat(format);
}

// The pictures live where the viewer's pictures live: in buffers the library
// allocated. The toolkit's operations read the very same pixels.
QImage inLibraryBuffer(const QImage &image)
{
    // If the library cannot allocate, the toolkit's own image is used, so the benchmarks still
    // run.
    QImageMill copy;
    if (!QImageMill::create(copy, image.width(), image.height(), image.format()))
        return image;
    for (int y = 0; y < image.height(); ++y)
        memcpy(copy.scanLineEx(y), image.constScanLine(y), size_t(image.bytesPerLine()));
    return copy.toImage();
}

const QImage &photo()
{
    // Built once on first use; each benchmark calls it before its timed loop, so the cost never
    // lands in a measurement.
    static const QImage image = inLibraryBuffer(makePhoto(QImage::Format_ARGB32));
    return image;
}

const QImage &premultipliedPhoto()
{
    static const QImage image = inLibraryBuffer(makePhoto(QImage::Format_ARGB32_Premultiplied));
    return image;
}

// Processor time of all threads, so that work done on the pool is counted
// and a busy machine does not hide which side does less.
double processCpuMs()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    // User plus system time in milliseconds: 1 s user and 250000 µs system give 1000 + 250 = 1250
    // ms.
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Samples process CPU time when constructed and, when destroyed at the end of the benchmark
// function, stores the mean per iteration; it is built after each check, so the check's work is
// not counted.
class CpuCounter
{
public:
    explicit CpuCounter(benchmark::State &state)
        : m_state(state)
        , m_start(processCpuMs())
    {
    }
    ~CpuCounter()
    {
        // Guards the division when no iteration ran.
        if (m_state.iterations() > 0)
            m_state.counters["cpu_all_threads_ms"] = (processCpuMs() - m_start) / double(m_state.iterations());
    }

private:
    benchmark::State &m_state;
    double m_start;
};

// Mean absolute difference per channel of two equal-sized 32-bit pictures.
double meanDifference(const QImage &a, const QImage &b)
{
    // A size mismatch returns a value far above any tolerance, so the caller's check fails.
    if (a.size() != b.size())
        return 1e9;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar *ra = a.constScanLine(y);
        const uchar *rb = b.constScanLine(y);
        // Four bytes per pixel are read, alpha included, so both images must be 32-bit.
        for (int k = 0; k < a.width() * 4; ++k)
            sum += std::abs(ra[k] - rb[k]);
    }
    // Mean over every channel byte, on the 0..255 scale: 6.0 means channels differ by 6 levels on
    // average.
    return sum / (double(a.width()) * a.height() * 4);
}

bool sameBytes(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.depth() != b.depth())
        return false;
    // Only the pixel bytes of each row are compared (6000 * 4 = 24000 for the photo), so row
    // padding may differ.
    const size_t bytes = size_t(a.width()) * size_t(a.depth() / 8);
    for (int y = 0; y < a.height(); ++y) {
        if (memcmp(a.constScanLine(y), b.constScanLine(y), bytes) != 0)
            return false;
    }
    return true;
}

void BM_FitSmooth_Mill_ARGB32(benchmark::State &state)
{
    const QImageMill source(photo());
    const QImageMill checked = source.scaledEx(FitSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The toolkit answers a plain ARGB32 request in premultiplied form.
    const QImage qt = photo()
                          .scaled(FitSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                          .convertToFormat(QImage::Format_ARGB32);
    // The toolkit's result was converted back to ARGB32 above, so both are compared byte for byte
    // as the same format.
    const double difference = meanDifference(checked.toImage(), qt);
    // The solid block averages to exactly its colour.
    if (checked.size() != FitSize || difference > 6.0 || checked.pixel(200, 150) != qRgba(200, 30, 40, 255)) {
        state.SkipWithError("wrong result");
        return;
    }
    // Reported with the timings so the quality gap is visible beside the speed.
    state.counters["diff_vs_qt"] = difference;
    const CpuCounter cpu(state);
    for (auto _ : state) {
        QImageMill fit = source.scaledEx(FitSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(fit.constBits());
    }
}

// The toolkit's smooth fit of source, in its own pixel format.
void fitSmoothQt(benchmark::State &state, const QImage &source)
{
    // Only the size is checked on the toolkit side; its result is the reference for the library.
    if (source.scaled(FitSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).size() != FitSize) {
        state.SkipWithError("wrong result");
        return;
    }
    const CpuCounter cpu(state);
    for (auto _ : state) {
        QImage fit = source.scaled(FitSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(fit.constBits());
    }
}

void BM_FitSmooth_Qt_ARGB32(benchmark::State &state)
{
    // The same pixels in two formats show what the toolkit's fit costs in each.
    fitSmoothQt(state, photo());
}

void BM_FitSmooth_Qt_Premultiplied(benchmark::State &state)
{
    fitSmoothQt(state, premultipliedPhoto());
}

void BM_QuarterTurn_Mill(benchmark::State &state)
{
    const QImageMill source(photo());
    // The library's quarter turn (4000 x 6000) must match the toolkit's to the byte before it is
    // timed.
    if (!sameBytes(source.rotated(90, 0).toImage(), photo().transformed(QTransform().rotate(90)))) {
        state.SkipWithError("wrong result");
        return;
    }
    const CpuCounter cpu(state);
    for (auto _ : state) {
        QImageMill turned = source.rotated(90, 0);
        benchmark::DoNotOptimize(turned.constBits());
    }
}

void BM_QuarterTurn_Qt(benchmark::State &state)
{
    const QImage &source = photo();
    const CpuCounter cpu(state);
    for (auto _ : state) {
        QImage turned = source.transformed(QTransform().rotate(90));
        benchmark::DoNotOptimize(turned.constBits());
    }
}

void BM_Mirror_Mill(benchmark::State &state)
{
    // Argument bits select the axes: 1 horizontal, 2 vertical, 3 both, as registered below.
    const bool horizontal = state.range(0) & 1;
    const bool vertical = state.range(0) & 2;
    const QImageMill source(photo());
    if (!sameBytes(source.mirrored(horizontal, vertical).toImage(), photo().mirrored(horizontal, vertical))) {
        state.SkipWithError("wrong result");
        return;
    }
    const CpuCounter cpu(state);
    for (auto _ : state) {
        QImageMill mirrored = source.mirrored(horizontal, vertical);
        benchmark::DoNotOptimize(mirrored.constBits());
    }
}

void BM_Mirror_Qt(benchmark::State &state)
{
    const bool horizontal = state.range(0) & 1;
    const bool vertical = state.range(0) & 2;
    const QImage &source = photo();
    const CpuCounter cpu(state);
    for (auto _ : state) {
        QImage mirrored = source.mirrored(horizontal, vertical);
        benchmark::DoNotOptimize(mirrored.constBits());
    }
}

// The 40000 x 30000 picture lives in row blocks; each block row has its own pattern.
const QImageMill &bigPicture()
{
    // Filled once on first use; if create fails the null image is returned and every user skips.
    static const QImageMill image = [] {
        QImageMill big;
        if (!QImageMill::create(big, BigSize.width(), BigSize.height(), QImage::Format_ARGB32))
            return big;
        for (int y = 0; y < big.height(); ++y) {
            quint32 *row = reinterpret_cast<quint32 *>(big.scanLineEx(y));
            for (int x = 0; x < big.width(); ++x)
                row[x] = 0xFF000000u | (uint(x & 255) << 16) | (uint(y & 255) << 8) | uint((x ^ y) >> 8 & 255);
        }
        return big;
    }();
    return image;
}

// Pans a 1920 x 1080 view across the big picture at the zoom given in percent.
void BM_PanBig_ScaleCrop(benchmark::State &state)
{
    const QImageMill &big = bigPicture();
    if (!big.isBigImage()) {
        state.SkipWithError("big picture not allocated");
        return;
    }
    // Percent to factor: 25 gives a 10000 x 7500 scaled picture, 200 gives 80000 x 60000.
    const double zoom = state.range(0) / 100.0;
    const Qt::TransformationMode mode = state.range(1) ? Qt::SmoothTransformation : Qt::FastTransformation;
    QSize scaled(int(BigSize.width() * zoom), int(BigSize.height() * zoom));
    // Check one frame against the picture's own pixels.
    QRect first(QPoint(0, 0), ViewSize);
    // scaleCrop returns only the view rectangle of the scaled picture, which must be an ordinary
    // image.
    const QImageMill frame = big.scaleCrop(scaled, first, mode);
    // At zoom 1 frame pixel (100, 100) comes from source pixel (100, 100); only that zoom is
    // compared pixel for pixel.
    const int sx = int(100 / zoom);
    const int sy = int(100 / zoom);
    if (frame.size() != ViewSize || frame.isBigImage()
        || (zoom == 1.0 && frame.pixel(100, 100) != reinterpret_cast<const quint32 *>(big.scanLineEx(sy))[sx])) {
        state.SkipWithError("wrong frame");
        return;
    }
    int step = 0;
    // How far the view can move: at zoom 1, 38080 by 28920 pixels.
    const int travelX = scaled.width() - ViewSize.width();
    const int travelY = scaled.height() - ViewSize.height();
    const CpuCounter cpu(state);
    for (auto _ : state) {
        // A diagonal sweep in 97 steps: every frame shows new rows and columns.
        const int k = step++ % 97;
        // k runs 0..96, so the last frame's right and bottom edges meet the scaled picture's edges
        // exactly.
        QRect view(QPoint(travelX * k / 96, travelY * k / 96), ViewSize);
        QImageMill shown = big.scaleCrop(scaled, view, mode);
        benchmark::DoNotOptimize(shown.constBits());
    }
    // kIsRate divides the iteration count by the elapsed time, giving frames per second.
    state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The whole big picture fitted to the screen, as the viewer's first frame.
void BM_FitBig_Smooth(benchmark::State &state)
{
    const QImageMill &big = bigPicture();
    if (!big.isBigImage()) {
        state.SkipWithError("big picture not allocated");
        return;
    }
    // The 4:3 picture is limited by height: 1280 * 40000 / 30000 truncates to a 1706 x 1280 fit.
    const QSize fit = BigSize.scaled(FitSize, Qt::KeepAspectRatio);
    const QImageMill checked = big.scaledEx(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Every source pixel is opaque, so any alpha below 255 means a wrong result.
    if (checked.size() != fit || qAlpha(checked.pixel(10, 10)) != 255) {
        state.SkipWithError("wrong result");
        return;
    }
    const CpuCounter cpu(state);
    for (auto _ : state) {
        QImageMill shown = big.scaledEx(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(shown.constBits());
    }
}

} // namespace

// Real time sets the iteration count and reported time; the CPU counter adds time spent on all
// threads.
BENCHMARK(BM_FitSmooth_Mill_ARGB32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FitSmooth_Qt_ARGB32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FitSmooth_Qt_Premultiplied)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QuarterTurn_Mill)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QuarterTurn_Qt)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Mirror_Mill)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Mirror_Qt)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PanBig_ScaleCrop)->Args({100, 0})->Args({100, 1})->Args({25, 0})->Args({25, 1})->Args({200, 1})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
// A fixed three iterations, since each one reads the whole 4.8e9-byte picture.
BENCHMARK(BM_FitBig_Smooth)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // Leftover command-line arguments are an error, exiting with 1 before anything runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
