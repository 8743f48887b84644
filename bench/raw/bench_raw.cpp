// What a thumbnail grid pays per RAW file: the plug-in's preview path (a
// scaled-size request) against the full decode of the same file.
#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <tiffio.h>
#include <vector>

namespace {

// A 12-megapixel 16-bit RGGB DNG with a 1024 × 768 RGB preview in its first
// directory, laid out like a camera's file. None of the third-party samples
// has both an embedded preview and complete sensor data.
bool writeCameraLikeDng(const QString &path)
{
    // 4000 x 3000 is 12 megapixels of sensor data; the preview is 1024 x 768.
    const uint32_t width = 4000, height = 3000, previewWidth = 1024, previewHeight = 768;
    TIFF *tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        return false;
    // libtiff fills in this offset when the next directory is written, making the sensor directory
    // a sub-IFD of the preview one.
    uint64_t subIfd = 0;
    const uint8_t dngVersion[4] = { 1, 4, 0, 0 };
    const float colorMatrix[9] = { 1, 0, 0, 0, 1, 0, 0, 0, 1 };
    const float neutral[3] = { 0.5f, 1.0f, 0.7f };
    // The first directory is the reduced-size preview, written as one strip of 768 rows.
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, previewWidth);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, previewHeight);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, previewHeight);
    TIFFSetField(tiff, TIFFTAG_MAKE, "Lumivue");
    TIFFSetField(tiff, TIFFTAG_MODEL, "Bench");
    TIFFSetField(tiff, TIFFTAG_DNGVERSION, dngVersion);
    TIFFSetField(tiff, TIFFTAG_UNIQUECAMERAMODEL, "Lumivue Bench");
    TIFFSetField(tiff, TIFFTAG_COLORMATRIX1, 9, colorMatrix);
    TIFFSetField(tiff, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
    TIFFSetField(tiff, TIFFTAG_SUBIFD, 1, &subIfd);
    std::vector<uint8_t> previewRow(previewWidth * 3);
    for (uint32_t y = 0; y < previewHeight; ++y) {
        for (uint32_t x = 0; x < previewWidth; ++x) {
            // Red ramps left to right, green top to bottom, blue stays at 128.
            previewRow[x * 3] = uint8_t(x * 255 / previewWidth);
            previewRow[x * 3 + 1] = uint8_t(y * 255 / previewHeight);
            previewRow[x * 3 + 2] = 128;
        }
        TIFFWriteScanline(tiff, previewRow.data(), y, 0);
    }
    // Closes the preview directory; the fields set next describe the sensor directory.
    TIFFWriteDirectory(tiff);

    const uint16_t patternSize[2] = { 2, 2 };
    // A 2 x 2 repeat with colour codes 0 red, 1 green, 2 blue: R G on even rows, G B on odd rows.
    const uint8_t pattern[4] = { 0, 1, 1, 2 };
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_CFA);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
    TIFFSetField(tiff, TIFFTAG_CFAREPEATPATTERNDIM, patternSize);
    TIFFSetField(tiff, TIFFTAG_CFAPATTERN, 4, pattern);
    std::vector<uint16_t> row(width);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const double r = 0.5 + 0.5 * std::sin(x * 0.01);
            const double g = 0.5 + 0.5 * std::cos(y * 0.013);
            const double b = 0.5 + 0.5 * std::sin((x + y) * 0.007);
            // Matches the pattern: even row and even x is red, odd row and odd x is blue, the rest
            // green.
            const int colour = (y & 1) ? ((x & 1) ? 2 : 1) : ((x & 1) ? 1 : 0);
            // Samples span 4000..54000 within 16 bits; red at x = 0 gives 4000 + 50000 * 0.5 =
            // 29000.
            row[x] = uint16_t(4000 + 50000 * (colour == 0 ? r : colour == 1 ? g : b));
        }
        TIFFWriteScanline(tiff, row.data(), y, 0);
    }
    // Only the sensor directory's write result decides success.
    const bool written = TIFFWriteDirectory(tiff);
    TIFFClose(tiff);
    return written;
}

QString testData()
{
    // The environment variable overrides the directory built into the program.
    return qEnvironmentVariable("LUMIVUE_TESTDATA", QStringLiteral(LV_TESTDATA_DIR)) + QStringLiteral("/raw/");
}

// Set in main to a directory that lives until the benchmarks end.
QTemporaryDir *g_dir = nullptr;

// 0: the camera-like DNG; then third-party samples: a nearly blank Nikon D70
// NEF whose sensor data LibRaw still decodes, an iPhone ProRAW DNG (linear,
// its preview cut off), a Fujifilm RAF with an embedded JPEG but no sensor
// data, and a tiny synthetic CFA DNG.
QString benchFile(int index)
{
    static const char *const samples[] = {
        "metadata-only-exiftool/Nikon.nef",
        "metadata-only-exiv2/IMG_1361.dng",
        "metadata-only-exiftool/FujiFilm.raf",
        "synthetic/test_dng_mock.dng",
    };
    // Index 0 is the generated DNG and 1..4 the samples, matching DenseRange(0, 4).
    return index == 0 ? g_dir->filePath(QStringLiteral("camera.dng")) : testData() + QLatin1String(samples[index - 1]);
}

void readRaw(benchmark::State &state, bool preview)
{
    const QString path = benchFile(int(state.range(0)));
    state.SetLabel(QFileInfo(path).fileName().toStdString());
    if (!QFileInfo::exists(path)) {
        state.SkipWithError("test file missing");
        return;
    }
    QSize size;
    for (auto _ : state) {
        QImageReader reader(path);
        // Asking for 128 x 128 lets the plug-in take its preview path instead of a full decode.
        if (preview)
            reader.setScaledSize(QSize(128, 128));
        const QImage image = reader.read();
        benchmark::DoNotOptimize(image.constBits());
        // Holds the last read's size; an empty size after the loop marks the file as undecodable.
        size = image.size();
    }
    if (size.isEmpty()) {
        state.SkipWithError("libkdcraw could not decode this file");
        return;
    }
    // The reported size shows which path answered, preview or full decode.
    state.counters["width"] = size.width();
    state.counters["height"] = size.height();
}

void BM_RawPreview(benchmark::State &state) { readRaw(state, true); }
void BM_RawFullDecode(benchmark::State &state) { readRaw(state, false); }

} // namespace

BENCHMARK(BM_RawPreview)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawFullDecode)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Lets QImageReader find the RAW plug-in built with the program.
    QCoreApplication::addLibraryPath(QStringLiteral(LV_PLUGIN_DIR));
    QTemporaryDir dir;
    g_dir = &dir;
    // Without the generated DNG, no benchmark runs and the exit code is 1.
    if (!dir.isValid() || !writeCameraLikeDng(dir.filePath(QStringLiteral("camera.dng"))))
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
