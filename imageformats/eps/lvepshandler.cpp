/*
 * Reads EPS and PostScript pages by parsing the device's bytes into an LvEpsSource and handing one
 * page at a time to LvGhostscript. readSource parses once and keeps the outcome in mutable fields,
 * so the const queries and read all share a single parse. read looks at the scaled size's width:
 * two command widths store a resolution or a page, one renders with a chosen anti-aliasing, and
 * any other width renders the current page. m_page counts pages from 1, while the image interface
 * counts from 0.
 */
#include "lvepshandler.h"

#include <QIODevice>
#include <QVariant>
#include <cmath>

#include "formatlog.h"
#include "formatoptions.h"
#include "formattarget.h"
#include "lvghostscript.h"

namespace {

// Larger PostScript is not a page this viewer renders.
const qint64 MaxSourceBytes = 256LL * 1024 * 1024;
// Resolutions given through SetResolution are clamped to between 1 and this many dots per inch.
const double MaxResolution = 2400;

} // namespace

bool LvEpsHandler::canRead(QIODevice *device)
{
    // Only the first 16 bytes are peeked, so the device position does not move; a null device is
    // never readable.
    return device && LvEpsSource::looksLikePostScript(device->peek(16));
}

bool LvEpsHandler::canRead() const
{
    return canReadFormat(*this, false, canRead, "eps");
}

bool LvEpsHandler::readSource() const
{
    // The parse runs once per handler, and later calls return the stored outcome, a failure
    // included.
    if (m_sourceRead)
        return m_sourceOk;
    // Set before any check, so a device that fails here is not tried again.
    m_sourceRead = true;
    QIODevice *dev = device();
    // Sequential devices pass this check because their size is not the whole stream; the read
    // below cuts them to MaxSourceBytes.
    if (!dev || (dev->size() > MaxSourceBytes && !dev->isSequential())) {
        qCWarning(lcImageFormats, "eps: no file, or more than %lld bytes", MaxSourceBytes);
        return false;
    }
    // At most MaxSourceBytes are read, so a longer sequential stream is parsed cut short.
    const QByteArray bytes = dev->read(MaxSourceBytes);
    m_sourceOk = m_source.parse(bytes);
    if (!m_sourceOk)
        qCWarning(lcImageFormats, "eps: neither PostScript nor a DOS EPS binary");
    return m_sourceOk;
}

QSize LvEpsHandler::pageSize() const
{
    const QRectF box = m_source.boundingBox();
    // Points become pixels at m_resolution dpi, rounded up with a small tolerance so float noise
    // adds no pixel: a 612 x 792 box gives 612 x 792 at 72 dpi and 1275 x 1650 at 150 dpi, and
    // never less than 1 x 1.
    return QSize(qMax(1, int(std::ceil(box.width() * m_resolution / 72 - 1e-6))),
                 qMax(1, int(std::ceil(box.height() * m_resolution / 72 - 1e-6))));
}

bool LvEpsHandler::read(QImage *image)
{
    if (!readSource())
        return false;
    // Commands 3 and 4 only store state and return false, so no image is taken as read.
    switch (m_scaledSize.width()) {
    case SetResolution:
        // (3, 600) stores 600 dpi; 0 becomes 1 and 5000 becomes 2400.
        m_resolution = qBound(1.0, double(m_scaledSize.height()), MaxResolution);
        return false;
    case SetPage:
        // Zero or negative numbers become page 1; the page count is not checked here, and render
        // reports a page the document lacks.
        m_page = qMax(1, m_scaledSize.height());
        return false;
    case RenderWithAlphaBits: {
        const int bits = m_scaledSize.height();
        // A value of 5 or more gives 4, a value of 2 or 3 gives 2, and anything lower gives 1.
        m_alphaBits = bits >= 4 ? 4 : bits >= 2 ? 2 : 1;
        // Cleared so that render sizes the page with pageSize instead of taking (5, bits) as
        // pixels, then restored so the command is still set for the next read.
        m_scaledSize = QSize();
        const bool rendered = render(image);
        m_scaledSize = QSize(RenderWithAlphaBits, bits);
        return rendered;
    }
    default:
        return render(image);
    }
}

bool LvEpsHandler::render(QImage *image)
{
    LvGhostscript::Page page;
    // Ghostscript cannot pick a page of PostScript on a fixed page size itself:
    // it is given that page alone.
    page.postScript = m_source.pagePostScript(m_page);
    if (page.postScript.isEmpty()) {
        qCWarning(lcImageFormats, "eps: no page %d in %d", m_page, m_source.pageCount());
        return false;
    }
    page.box = m_source.boundingBox();
    // An invalid or empty scaled size falls back to the bounding box at the set resolution.
    page.pixels = m_scaledSize.isValid() && !m_scaledSize.isEmpty() ? m_scaledSize : pageSize();
    page.alphaBits = m_alphaBits;
    FormatTarget target(image);
    QString reason;
    const bool ok = failOnBadAlloc("eps", [&] { return LvGhostscript::render(page, target, &reason); });
    if (!ok)
        qCWarning(lcImageFormats, "eps: %s", qUtf8Printable(reason));
    return ok;
}

QVariant LvEpsHandler::option(ImageOption option) const
{
    // The scaled size is answered without parsing the source.
    if (option == ScaledSize)
        return m_scaledSize;
    // Other options come from a header built on demand: the page size at the current resolution in
    // RGB888, or a default header when the source does not parse.
    return formatOption(option, 0.0f, [this] {
        FormatHeader header;
        if (readSource()) {
            header.size = pageSize();
            header.format = QImage::Format_RGB888;
        }
        return header;
    });
}

void LvEpsHandler::setOption(ImageOption option, const QVariant &value)
{
    if (option == ScaledSize)
        m_scaledSize = value.toSize();
}

int LvEpsHandler::imageCount() const
{
    // A source that does not parse counts no images.
    return readSource() ? m_source.pageCount() : 0;
}

bool LvEpsHandler::jumpToImage(int imageNumber)
{
    if (!readSource() || imageNumber < 0 || imageNumber >= m_source.pageCount())
        return false;
    // Image numbers from 0 map to page numbers from 1.
    m_page = imageNumber + 1;
    return true;
}

bool LvEpsHandler::jumpToNextImage()
{
    // m_page is also the 0-based number of the next page, so this steps one page forward and fails
    // past the last.
    return jumpToImage(m_page);
}

int LvEpsHandler::currentImageNumber() const
{
    return m_page - 1;
}

bool LvEpsHandler::supportsOption(ImageOption option) const
{
    return supportsFormatOption(option, {ScaledSize});
}
