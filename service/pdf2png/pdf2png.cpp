#include <PDFDoc.h>
#include <QFile>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <lcms2.h>
#include <memory>
#include <poppler-qt5.h>
#include <type_traits>
#include <utility>

#include "cpageimagecheck.h"
#include "pdf2pnginterface.h"

namespace {

constexpr double kPointsPerInch = 72.0;
// A page larger than this at the asked resolution is rendered at a lower one:
// a hostile page size must not exhaust memory.
constexpr double kMaxPagePixels = 100e6;
// All pages of one document together; later pages come back empty.
constexpr double kMaxDocumentPixels = 400e6;

// Damaged files are common in a folder listing; the caller learns of them by
// the missing picture, not by the renderer's messages.
void ignoreRendererMessage(const QString &, const QVariant &)
{ }

// The plug-in is unloaded after every call while the renderer's libraries stay
// in the process: no hook may point into the plug-in or the renderer once a
// call returns. The renderer also routes the colour library's errors to itself.
class QuietRenderer
{
public:
    QuietRenderer() { Poppler::setDebugErrorFunction(ignoreRendererMessage, QVariant()); }
    ~QuietRenderer()
    {
        Poppler::setDebugErrorFunction(nullptr, QVariant());
        cmsSetLogErrorHandler(nullptr);
    }
    QuietRenderer(const QuietRenderer &) = delete;
    QuietRenderer &operator=(const QuietRenderer &) = delete;
};

// The renderer's own interface draws; its core interface, on a second reading
// of the file, checks each page's pictures before they are decoded.
struct OpenDocument
{
    std::unique_ptr<Poppler::Document> rendered;
    std::unique_ptr<PDFDoc> checked;
};

OpenDocument openDocument(const QString &path)
{
    OpenDocument document;
    document.rendered.reset(Poppler::Document::load(path));
    if (!document.rendered || document.rendered->isLocked())
        return {};
    document.rendered->setPaperColor(Qt::white);
    document.rendered->setRenderHint(Poppler::Document::Antialiasing);
    document.rendered->setRenderHint(Poppler::Document::TextAntialiasing);
    document.checked = std::make_unique<PDFDoc>(std::make_unique<GooString>(QFile::encodeName(path).toStdString()));
    if (!document.checked->isOk())
        return {};
    return document;
}

// Pixels of the page at dpi, or 0 for a page without a usable size.
double pagePixels(const Poppler::Page &page, double dpi)
{
    const QSizeF points = page.pageSizeF();
    const double pixels = points.width() * dpi / kPointsPerInch * points.height() * dpi / kPointsPerInch;
    return std::isfinite(pixels) && pixels >= 1 ? pixels : 0;
}

QImage renderPage(const OpenDocument &document, int index, int dpi, Pdf2PngImageFactory factory,
                  double *budget = nullptr)
{
    if (index < 0 || index >= document.rendered->numPages() || dpi <= 0 || !factory)
        return {};
    const std::unique_ptr<Poppler::Page> page(document.rendered->page(index));
    if (!page)
        return {};
    const double pixels = pagePixels(*page, dpi);
    if (pixels == 0)
        return {};
    double resolution = dpi;
    if (pixels > kMaxPagePixels)
        resolution = dpi * std::sqrt(kMaxPagePixels / pixels);
    if (!CPageImageCheck::pageWithinBounds(*document.checked, index))
        return {};
    if (budget) {
        const double cost = std::min(pixels, kMaxPagePixels);
        if (cost > *budget)
            return {};
        *budget -= cost;
    }

    QImage rendered = page->renderToImage(resolution, resolution);
    if (rendered.isNull())
        return {};
    if (rendered.hasAlphaChannel()) {
        // Whatever the renderer left transparent is paper.
        QImage paper(rendered.size(), QImage::Format_RGB32);
        paper.fill(Qt::white);
        QPainter painter(&paper);
        painter.drawImage(0, 0, rendered);
        painter.end();
        rendered = paper;
    }
    // Converted in place where the toolkit can: a large page is held once less.
    const QImage rgb = std::move(rendered).convertToFormat(QImage::Format_RGB888);
    return factory(rgb.width(), rgb.height(), int(rgb.bytesPerLine()), rgb.constBits());
}

} // namespace

// mode, option and workFolder are reserved: every call renders plain page
// pictures and needs no scratch files.
extern "C" Q_DECL_EXPORT void pdf2png(const QString &documentPath, const QString &, const QString &, int, int dpi,
                                      QList<QImage> *pages, Pdf2PngImageFactory factory)
{
    if (!pages || !factory)
        return;
    const QuietRenderer quiet;
    const OpenDocument document = openDocument(documentPath);
    if (!document.rendered)
        return;
    double budget = kMaxDocumentPixels;
    const int count = document.rendered->numPages();
    for (int i = 0; i < count; ++i)
        pages->append(renderPage(document, i, dpi, factory, &budget));
}

extern "C" Q_DECL_EXPORT void getIndexImg(const QString &documentPath, int index, int dpi, QImage *page,
                                          Pdf2PngImageFactory factory)
{
    if (!page || !factory)
        return;
    const QuietRenderer quiet;
    const OpenDocument document = openDocument(documentPath);
    *page = document.rendered ? renderPage(document, index, dpi, factory) : QImage();
}

static_assert(std::is_same<decltype(&pdf2png), Pdf2PngFunction>::value, "pdf2png does not match its interface");
static_assert(std::is_same<decltype(&getIndexImg), GetIndexImgFunction>::value,
              "getIndexImg does not match its interface");
