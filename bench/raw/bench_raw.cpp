// What a thumbnail grid pays per RAW file: the plug-in's preview path (a
// scaled-size request) against the full decode of the same file.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

namespace {

QString testData()
{
    const QString dir = qEnvironmentVariable("LUMIVUE_TESTDATA", QStringLiteral(LV_TESTDATA_DIR));
    return dir + QStringLiteral("/raw/");
}

// A nearly blank Nikon D70 NEF whose pixel data LibRaw still decodes, an
// iPhone ProRAW DNG (linear, so no half-size shortcut), a Fujifilm RAF with
// an embedded JPEG but no decodable pixels, and a tiny synthetic CFA DNG.
const char *const kFiles[] = {
    "metadata-only-exiftool/Nikon.nef",
    "metadata-only-exiv2/IMG_1361.dng",
    "metadata-only-exiftool/FujiFilm.raf",
    "synthetic/test_dng_mock.dng",
};

void readRaw(benchmark::State &state, bool preview)
{
    const QString path = testData() + QLatin1String(kFiles[state.range(0)]);
    state.SetLabel(QFileInfo(path).fileName().toStdString());
    if (!QFileInfo::exists(path)) {
        state.SkipWithError("test file missing");
        return;
    }
    QSize size;
    for (auto _ : state) {
        QImageReader reader(path);
        if (preview)
            reader.setScaledSize(QSize(128, 128));
        const QImage image = reader.read();
        benchmark::DoNotOptimize(image.constBits());
        size = image.size();
    }
    if (size.isEmpty()) {
        state.SkipWithError("libkdcraw could not decode this file");
        return;
    }
    state.counters["width"] = size.width();
    state.counters["height"] = size.height();
}

void BM_RawPreview(benchmark::State &state) { readRaw(state, true); }
void BM_RawFullDecode(benchmark::State &state) { readRaw(state, false); }

} // namespace

BENCHMARK(BM_RawPreview)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawFullDecode)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::addLibraryPath(QStringLiteral(LV_PLUGIN_DIR));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
