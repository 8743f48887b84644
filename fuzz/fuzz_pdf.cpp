// The page plug-in on a PDF: the input is the document. Each page comes back
// as an RGB picture or as nothing, no larger than the plug-in's page limit;
// one page alone is rendered the same way.

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzzsetup.h"
#include "pdf2pnginterface.h"

extern "C" void pdf2png(const QString &, const QString &, const QString &, int, int, QList<QImage> *,
                        Pdf2PngImageFactory);
extern "C" void getIndexImg(const QString &, int, int, QImage *, Pdf2PngImageFactory);

namespace {

// Low: the renderer's time goes into parsing, not into pixels.
const int Dpi = 18;
const qint64 MaxPagePixels = 100000000;

QImage makeImage(int width, int height, int bytesPerLine, const uchar *rgbRows)
{
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height && !image.isNull(); ++y)
        memcpy(image.scanLine(y), rgbRows + qint64(y) * bytesPerLine, size_t(width) * 3);
    return image;
}

const QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

} // namespace

// The program renders pages in a worker process whose address space is
// limited (CPdfPlugin::kWorkerLimits): there an allocation larger than the
// worker can hold fails, and poppler's checked allocations (JBIG2 bitmaps
// among them) give up that picture instead of the page. This target renders
// in-process, so it holds single allocations to 1 GiB the same way: they
// return null instead of ending the run.
extern "C" const char *__asan_default_options()
{
    return "allocator_may_return_null=1:max_allocation_size_mb=1024";
}

// fontconfig, asked by the renderer for a font, keeps one answer for the
// rest of the process: 288 bytes once, not a leak of ours or the renderer's.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setUpFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString document = scratch().filePath("document.pdf");
    QFile file(document);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        return 0;
    file.close();
    QList<QImage> pages;
    pdf2png(document, "1", scratch().path(), 1, Dpi, &pages, makeImage);
    for (const QImage &page : pages)
        check(page.isNull()
              || (page.format() == QImage::Format_RGB888 && qint64(page.width()) * page.height() <= MaxPagePixels));
    QImage first;
    getIndexImg(document, 0, Dpi, &first, makeImage);
    check(pages.isEmpty() || first.size() == pages.first().size());
    return 0;
}
