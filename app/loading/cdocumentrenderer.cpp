/*
 * Renders a document for the viewer on a one-thread pool. start() queues a job. run() renders page
 * 0 at CPdfPlugin::kResolution, reports the page count, then makes a PNG thumbnail of each page,
 * with thumbnailDpi() and renderThumbnailPage() choosing each page's resolution. Each job holds
 * its own shared cancel flag. cancel() sets that flag and drops it, so a running job sees it
 * between pages and stops emitting, while a newer job gets a fresh flag.
 */
#include "cdocumentrenderer.h"

#include <QBuffer>
#include <QtMath>

#include "cdocumentpagesource.h"
#include "cpdfplugin.h"

namespace {
// A page this far off the wanted thumbnail height is rendered once more at a
// corrected resolution: documents mix page sizes.
constexpr double kSizeTolerance = 2.0;
constexpr int kMinDpi = 2;
} // namespace

CDocumentRenderer::CDocumentRenderer(QObject *parent)
    : QObject(parent)
{
    // One thread runs the jobs one after another, so a new job begins only when the cancelled one
    // has returned.
    m_pool.setMaxThreadCount(1);
}

CDocumentRenderer::~CDocumentRenderer()
{
    // run() captures this, so the pool must be drained before the members are destroyed.
    cancel();
    m_pool.waitForDone();
}

int CDocumentRenderer::start(const QString &renderPath, const QString &appDataPath, int thumbnailHeight,
                             bool withThumbnails)
{
    // Made before the old one goes, so the same plug-in keeps its worker.
    std::unique_ptr<CPdfPlugin::KeepWorker> worker;
    if (!CDocumentPageSource::isPostScript(renderPath))
        worker = std::make_unique<CPdfPlugin::KeepWorker>(appDataPath);
    cancel();
    m_worker = std::move(worker);
    // A fresh flag for each job: the old job keeps its own pointer, already set true by cancel(),
    // and never sees this one.
    m_cancelled = std::make_shared<std::atomic_bool>(false);
    const Job job{++m_job, renderPath, appDataPath, qMax(1, thumbnailHeight), withThumbnails, m_cancelled};
    m_pool.start([this, job] { run(job); });
    return job.number;
}

void CDocumentRenderer::cancel()
{
    if (m_cancelled)
        m_cancelled->store(true);
    m_cancelled.reset();
    // clear() drops a queued job that has not begun; a job already running stops through its flag.
    m_pool.clear();
    m_worker.reset();
}

int CDocumentRenderer::thumbnailDpi(double pageInches, int height)
{
    // Written as !(x > 0) so that NaN, zero and negative sizes all fall back to the full
    // resolution.
    if (!(pageInches > 0))
        return CPdfPlugin::kResolution;
    // Example: an 11-inch page for 100-pixel thumbnails gives ceil(200 / 11) = 19 dpi, kept
    // between kMinDpi and CPdfPlugin::kResolution.
    return qBound(kMinDpi, qCeil(2.0 * height / pageInches), CPdfPlugin::kResolution);
}

QByteArray CDocumentRenderer::thumbnailPng(const QImage &page, int height, QSize *size)
{
    if (page.isNull() || height <= 0)
        return {};
    // Example: a 1700 × 2200 page at height 100 gives round(77.27) = 77 pixels wide; the width is
    // at least 1.
    const int width = qMax(1, qRound(double(page.width()) * height / page.height()));
    const QImage thumb = page.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (size)
        *size = thumb.size();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    thumb.save(&buffer, "PNG");
    return png;
}

// The first try uses the resolution that suits page 0; a page much smaller or
// larger than that (or too small to give any pixels) is rendered again.
QImage CDocumentRenderer::renderThumbnailPage(const Job &job, int index, int dpi)
{
    QImage page = CDocumentPageSource::page(job.renderPath, index, job.appDataPath, dpi);
    const double wanted = 2.0 * job.thumbnailHeight;
    // Example: a thumbnailHeight of 100 wants 200 pixels, so a page from 100 to 400 pixels high is
    // kept.
    if (!page.isNull() && page.height() * kSizeTolerance >= wanted && page.height() <= wanted * kSizeTolerance)
        return page;
    if (job.cancelled->load())
        return {};
    // A null page gives 0 inches, which thumbnailDpi turns into the full resolution; if that was
    // the resolution already tried, the null page is returned.
    const double inches = page.isNull() ? 0 : double(page.height()) / dpi;
    const int better = thumbnailDpi(inches, job.thumbnailHeight);
    if (better == dpi)
        return page;
    return CDocumentPageSource::page(job.renderPath, index, job.appDataPath, better);
}

void CDocumentRenderer::run(const Job &job)
{
    const QImage first = CDocumentPageSource::page(job.renderPath, 0, job.appDataPath, CPdfPlugin::kResolution);
    if (job.cancelled->load())
        return;
    emit firstPage(job.number, first);
    if (!job.withThumbnails) {
        emit finished(job.number);
        return;
    }
    const int count = CDocumentPageSource::pageCount(job.renderPath, job.appDataPath);
    if (job.cancelled->load())
        return;
    emit pageCount(job.number, count);
    // Without a first page, 11 inches is assumed for the first-try resolution that all pages
    // share.
    const int dpi =
        thumbnailDpi(first.isNull() ? 11.0 : double(first.height()) / CPdfPlugin::kResolution, job.thumbnailHeight);
    for (int i = 0; i < count && !job.cancelled->load(); ++i) {
        // Page 0 is reused from the full-resolution render instead of being drawn again.
        const QImage page = i == 0 && !first.isNull() ? first : renderThumbnailPage(job, i, dpi);
        QSize size;
        const QByteArray png = thumbnailPng(page, job.thumbnailHeight, &size);
        if (!png.isEmpty() && !job.cancelled->load())
            emit thumbnailReady(job.number, i, png, size);
    }
    if (!job.cancelled->load())
        emit finished(job.number);
}
