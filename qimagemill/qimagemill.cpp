/*
 * Implements QImageMill. A picture up to the ordinary pixel limit lives in one toolkit buffer,
 * aligned for huge pages when it is large. A bigger picture gets a QImage header with a one-row
 * placeholder plus a QImageMillBlocks store of separately allocated row blocks, reached through
 * scanLineEx. Copies share the QImage data, the block store, the layer data and the transforms;
 * the destructor and both assignments call clear() only while this holder is detached. Plug-ins
 * fetch rows through the image_scanLine functions, which report progress first and return null to
 * stop when the callback declines.
 */
#include "qimagemill.h"

#include <QColor>
#include <QColorSpace>
#include <QDebug>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <lcms2.h>
#include <sys/mman.h>

#include "psdlayerdata.h"
#include "qimagemill_p.h"
#include "qimagemillblocks.h"

namespace {

// Up to this many pixels create() makes an ordinary image; 4096 x 4096 exactly still counts as
// ordinary.
const qint64 OrdinaryPixelLimit = 16777216;  // 4096 x 4096
// Between the two limits an ordinary buffer is tried first and row blocks are the fallback; above
// this limit a picture always gets row blocks.
const qint64 BigPixelLimit = 1073741823;
const qint64 BlockBytes = 4194304;
const int MinBlockCount = 8;

// Working copies of the limits, changed only through setPixelLimits; they are read and written
// without a lock.
qint64 g_ordinaryPixelLimit = OrdinaryPixelLimit;
qint64 g_bigPixelLimit = BigPixelLimit;

// Large pixel buffers come in 2 MiB pages where the system allows it: a
// fresh 24-megapixel picture then costs dozens of page faults instead of
// tens of thousands, which is most of the time of a turn or a mirror.
const qint64 HugePageBytes = 2 * 1024 * 1024;
// Buffers under 8 MiB take the toolkit's own allocation.
const qint64 HugePageMinimum = 4 * HugePageBytes;

QImage allocateOrdinary(int width, int height, QImage::Format format)
{
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // Rows are padded to 32 bits: a width of 3 at 24 bits gives ((72 + 31) >> 5) << 2 = 12 bytes.
    const qint64 bytesPerLine = ((qint64(width) * depth + 31) >> 5) << 2;
    const qint64 bytes = bytesPerLine * height;
    // An unknown depth or a row longer than int can hold falls back to the toolkit constructor.
    if (depth <= 0 || bytesPerLine > INT_MAX || bytes < HugePageMinimum)
        return QImage(width, height, format);
    void *data = nullptr;
    // Rounded up to whole 2 MiB pages, so a 9 MiB picture allocates 10 MiB and the image uses only
    // the first bytes.
    const size_t rounded = size_t((bytes + HugePageBytes - 1) / HugePageBytes * HugePageBytes);
    if (posix_memalign(&data, size_t(HugePageBytes), rounded) != 0)
        return QImage(width, height, format);
#ifdef MADV_HUGEPAGE
    // This is only advice to the kernel; its result is ignored and the buffer works either way.
    madvise(data, rounded, MADV_HUGEPAGE);
#endif
    // free is passed as the cleanup function with the buffer as its argument, so the toolkit
    // releases the memory with the image data.
    QImage image(static_cast<uchar *>(data), width, height, int(bytesPerLine), format, free, data);
    if (image.isNull())
        free(data);
    return image;
}

void freeBlocks(QImageMillBlocks *store)
{
    if (!store)
        return;
    // Slots that a failed allocation left at calloc's zero pass null to free, which does nothing.
    for (int i = 0; i < store->blockCount; ++i)
        free(store->blocks[i]);
    free(store->blocks);
    delete store;
}

} // namespace

qint64 QImageMillPrivate::ordinaryPixelLimit() { return g_ordinaryPixelLimit; }
qint64 QImageMillPrivate::bigPixelLimit() { return g_bigPixelLimit; }

void QImageMillPrivate::setPixelLimits(qint64 ordinaryLimit, qint64 bigLimit)
{
    g_ordinaryPixelLimit = ordinaryLimit;
    g_bigPixelLimit = bigLimit;
}

void QImageMillPrivate::resetPixelLimits()
{
    setPixelLimits(OrdinaryPixelLimit, BigPixelLimit);
}

void QImageMillPrivate::copyAttributes(QImageMill &dst, const QImageMill &src)
{
    if (!src.colorTable().isEmpty())
        dst.setColorTable(src.colorTable());
    dst.setDotsPerMeterX(src.dotsPerMeterX());
    dst.setDotsPerMeterY(src.dotsPerMeterY());
    dst.setDevicePixelRatio(src.devicePixelRatio());
    const QStringList keys = src.textKeys();
    for (const QString &key : keys)
        dst.setText(key, src.text(key));
    if (src.colorSpace().isValid())
        dst.setColorSpace(src.colorSpace());
    // This is the toolkit's text offset, not m_offsetX and m_offsetY, which stay as they are in
    // dst.
    dst.QImage::setOffset(src.QImage::offset());
    dst.m_orgFileCmyk = src.m_orgFileCmyk;
}

bool QImageMillPrivate::prepareTarget(QImageMill &dst, int width, int height, QImage::Format format)
{
    // A shared target is never written in place: a big header must not be
    // detached by the toolkit, and an ordinary one would be copied needlessly.
    if (dst.width() == width && dst.height() == height && dst.format() == format && dst.isDetached())
        return true;
    return QImageMill::create(dst, width, height, format);
}

QImage QImageMillPrivate::paintable(const QImageMill &image)
{
    if (!image.isBigImage())
        return image;
    // A plain image of the same size, so toolkit painting reads real pixels instead of the
    // placeholder behind a big header.
    QImage plain(image.width(), image.height(), image.format());
    if (plain.isNull())
        return plain;
    // The shorter of the two row sizes is copied, so neither row is overrun.
    const int bytes = qMin(plain.bytesPerLine(), image.bytesPerLine());
    for (int y = 0; y < image.height(); ++y)
        memcpy(plain.scanLine(y), image.scanLineEx(y), size_t(bytes));
    if (!image.colorTable().isEmpty())
        plain.setColorTable(image.colorTable());
    plain.setDevicePixelRatio(image.devicePixelRatio());
    return plain;
}

// The CMYK transforms are built at the first CMYK conversion, not here: most
// pictures never need them, and building them costs a start tens of ms.
QImageMill::QImageMill()
{
}

QImageMill::QImageMill(const QImage &image)
    : QImage(image)
{
}

QImageMill::QImageMill(int width, int height, QImage::Format format)
    : QImage(width, height, format)
{
}

QImageMill::QImageMill(uchar *data, int width, int height, QImage::Format format,
                       void (*cleanupFunction)(void *), void *cleanupInfo)
    : QImage(data, width, height, format, cleanupFunction, cleanupInfo)
{
}

QImageMill::QImageMill(const QImageMill &other)
    : QImage(other)
    , m_callback(other.m_callback)
    , m_userData(other.m_userData)
    , m_blocks(other.m_blocks)
    , m_prevImage(other.m_prevImage)
    , m_nextImage(other.m_nextImage)
    , m_offsetX(other.m_offsetX)
    , m_offsetY(other.m_offsetY)
    , m_layerData(other.m_layerData)
    , m_colorSpaceFactory(other.m_colorSpaceFactory)
    , m_layerGroups(other.m_layerGroups)
    , m_readOptions(other.m_readOptions)
    , m_saveAsCmyk(other.m_saveAsCmyk)
    , m_saveTransform(other.m_saveTransform)
    , m_readTransform(other.m_readTransform)
    , m_orgFileCmyk(other.m_orgFileCmyk)
    , m_progressBase(other.m_progressBase)
    , m_progressScale(other.m_progressScale)
{
    // The detached row base belongs to the operation that set it, not to copies.
}

QImageMill::~QImageMill()
{
    // Only an unshared holder frees the blocks, transforms and layer data; while other copies
    // share the pixels, these are left to them.
    if (!isNull() && isDetached())
        clear();
}

QImageMill &QImageMill::operator=(const QImageMill &other)
{
    if (this == &other)
        return *this;
    const QImage keep = other;
    if (!isNull() && isDetached())
        clear();
    QImage::operator=(keep);
    m_blocks = other.m_blocks;
    m_orgFileCmyk = other.m_orgFileCmyk;
    // Forgets this image's layer data and transforms without deleting them; clear() above deleted
    // them only when this image was their sole holder.
    dropAttachments();
    return *this;
}

QImageMill &QImageMill::operator=(const QImage &image)
{
    const QImage keep = image;
    if (!isNull() && isDetached())
        clear();
    QImage::operator=(keep);
    // A plain QImage brings no row blocks, so the result is always ordinary.
    m_blocks = nullptr;
    dropAttachments();
    return *this;
}

void QImageMill::dropAttachments()
{
    m_layerData = nullptr;
    m_readTransform = nullptr;
    m_saveTransform = nullptr;
    m_detachedBits = nullptr;
    m_detachedBytesPerLine = 0;
}

void QImageMill::clear()
{
    releaseBlocks();
    if (m_readTransform)
        cmsDeleteTransform(m_readTransform);
    m_readTransform = nullptr;
    // The save transform is shared along the next-image chain, so only an image with no previous
    // image deletes it.
    if (m_saveTransform && !m_prevImage)
        cmsDeleteTransform(m_saveTransform);
    m_saveTransform = nullptr;
    delete m_layerData;
    m_layerData = nullptr;
}

void QImageMill::releaseBlocks()
{
    // Copies share the store; only the last holder of the pixels frees it.
    if (m_blocks && (isNull() || isDetached()))
        freeBlocks(m_blocks);
    m_blocks = nullptr;
}

bool QImageMill::create(QImageMill &image, int width, int height, QImage::Format format)
{
    // A bad size or format leaves image null and reports failure.
    if (width <= 0 || height <= 0 || format == QImage::Format_Invalid) {
        image = QImage();
        return false;
    }
    const qint64 pixels = qint64(width) * height;
    if (pixels <= g_ordinaryPixelLimit) {
        image = allocateOrdinary(width, height, format);
        return !image.isNull();
    }
    // Only when an ordinary buffer cannot be allocated does a picture between the limits become
    // big.
    if (pixels <= g_bigPixelLimit) {
        const QImage ordinary = allocateOrdinary(width, height, format);
        if (!ordinary.isNull()) {
            image = ordinary;
            return true;
        }
    }
    // The header never holds pixels; it only needs a valid buffer to exist, one
    // row at the format's own depth (four bytes a pixel cost a very wide grey
    // picture four times its row, and were short of a 64-bit format's row).
    const qint64 rowBytes = (qint64(width) * QImage::toPixelFormat(format).bitsPerPixel() + 31) / 32 * 4;
    uchar *placeholder = static_cast<uchar *>(malloc(size_t(rowBytes)));
    if (!placeholder) {
        image = QImage();
        return false;
    }
    // free is the placeholder's cleanup; the placeholder is freed here only when the header could
    // not be built.
    QImageMill header(QImage(placeholder, width, height, format, free, placeholder));
    if (header.isNull()) {
        free(placeholder);
        image = QImage();
        return false;
    }
    // On failure alloc_buffer has already freed its partial blocks and made header null.
    if (!header.alloc_buffer(header.bytesPerLine(), height)) {
        image = QImage();
        return false;
    }
    // The assignment shares the header and its block store with image; header's destructor then
    // sees shared data and frees nothing.
    image = header;
    return true;
}

bool QImageMill::alloc_buffer(qint64 bytesPerLine, int height)
{
    releaseBlocks();
    if (isNull() || bytesPerLine <= 0 || bytesPerLine > INT_MAX || height <= 0)
        return false;
    const qint64 n = bytesPerLine * height / BlockBytes;
    // Example: rows of 16000 bytes and 10000 rows give 160000000 / 4194304 = 38 blocks of 264 rows
    // (10000 / 38 is 263 with remainder 6, rounded up). A picture that needs 8 or fewer blocks
    // still gets 8, and there are never more blocks than rows.
    const int blockCount = n > MinBlockCount ? int(qMin<qint64>(n, height)) : MinBlockCount;
    const int rowsPerBlock = height / blockCount + (height % blockCount ? 1 : 0);

    auto *store = new QImageMillBlocks;
    store->blockCount = blockCount;
    store->rowsPerBlock = rowsPerBlock;
    store->bytesPerLine = int(bytesPerLine);
    store->blocks = static_cast<uchar **>(calloc(size_t(blockCount), sizeof(uchar *)));
    bool ok = store->blocks != nullptr;
    for (int i = 0; ok && i < blockCount; ++i) {
        // Each block holds rowsPerBlock whole rows, so the last block can hold rows past height.
        store->blocks[i] = static_cast<uchar *>(malloc(size_t(qint64(rowsPerBlock) * bytesPerLine)));
        if (!store->blocks[i]) {
            qDebug() << "alloc_buffer fail, index= " << i;
            ok = false;
        }
    }
    if (!ok) {
        // When calloc failed there are no slots to free.
        if (!store->blocks)
            store->blockCount = 0;
        freeBlocks(store);
        *this = QImage();
        return false;
    }
    m_blocks = store;
    return true;
}

QImageMill QImageMill::createImage(uint fillValue)
{
    QImageMill image;
    // create allocates fresh pixels, so this image itself is never filled.
    if (create(image, width(), height(), format()))
        image.fill(fillValue);
    return image;
}

void QImageMill::fill(uint pixel)
{
    if (isNull())
        return;
    const int bytesPerPixel = depth() / 8;
    const uchar b0 = uchar(pixel);
    // When all four bytes agree, the pixel is one repeated byte and a memset fills any format, as
    // with 0 or 0xFFFFFFFF.
    const bool sameBytes = b0 == uchar(pixel >> 8) && b0 == uchar(pixel >> 16) && b0 == uchar(pixel >> 24);
    // Images of 8 bits or fewer use only the low byte.
    if (bytesPerPixel <= 1 || sameBytes) {
        if (m_blocks) {
            // Whole blocks are cleared, including the rows past height in the last block.
            const size_t blockBytes = size_t(qint64(m_blocks->rowsPerBlock) * m_blocks->bytesPerLine);
            for (int i = 0; i < m_blocks->blockCount; ++i)
                memset(m_blocks->blocks[i], b0, blockBytes);
        } else {
            // QImage::bits() may detach, so the cached base from beginDetach is used when it is
            // set.
            uchar *bits = m_detachedBits ? m_detachedBits : QImage::bits();
            memset(bits, b0, size_t(sizeInBytes()));
        }
        return;
    }
    const quint64 value = pixel;  // little-endian memory order; a 64-bit pixel gets zero upper bytes
    uchar bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = uchar(value >> (8 * i));
    // One row pattern is built once, then copied to each row through scanLineEx, which serves
    // ordinary and big images alike.
    QByteArray row(bytesPerLine(), '\0');
    for (int x = 0; x < width(); ++x)
        memcpy(row.data() + qint64(x) * bytesPerPixel, bytes, size_t(bytesPerPixel));
    for (int y = 0; y < height(); ++y)
        memcpy(scanLineEx(y), row.constData(), size_t(row.size()));
}

void QImageMill::fill(const QColor &color)
{
    fill(uint(color.rgba()));
}

void QImageMill::fill(Qt::GlobalColor color)
{
    fill(QColor(color));
}

QImage QImageMill::toImage() const
{
    return *this;
}

void QImageMill::setFormat(QImage::Format format)
{
    if (isNull() || format == this->format())
        return;
    // Ordinary images are relabelled by the toolkit.
    if (!m_blocks) {
        reinterpretAsFormat(format);
        return;
    }
    uchar *placeholder = static_cast<uchar *>(malloc(size_t(width()) * 4));
    if (!placeholder)
        return;
    QImageMill header(QImage(placeholder, width(), height(), format, free, placeholder));
    if (header.isNull()) {
        free(placeholder);
        return;
    }
    // A header whose row size differs from the blocks' row size is dropped, and the format stays
    // unchanged.
    if (header.bytesPerLine() != m_blocks->bytesPerLine)
        return;
    QImageMillPrivate::copyAttributes(header, *this);
    // Only the QImage part is replaced; m_blocks stays, so the same blocks are read under the new
    // format.
    QImage::operator=(header);
}

uchar *QImageMill::scanLine(int y)
{
    return scanLineEx(y);
}

const uchar *QImageMill::scanLine(int y) const
{
    return scanLineEx(y);
}

uchar *QImageMill::scanLineEx(int y)
{
    if (y < 0 || y >= height())
        return nullptr;
    // Blocks come first, because the toolkit rows of a big image are only the placeholder.
    if (m_blocks)
        return m_blocks->row(y);
    // The row address comes from the cached base, which avoids QImage::scanLine and its possible
    // detach.
    if (m_detachedBits)
        return m_detachedBits + y * m_detachedBytesPerLine;
    return QImage::scanLine(y);
}

const uchar *QImageMill::scanLineEx(int y) const
{
    if (y < 0 || y >= height())
        return nullptr;
    if (m_blocks)
        return m_blocks->row(y);
    if (m_detachedBits)
        return m_detachedBits + y * m_detachedBytesPerLine;
    return QImage::constScanLine(y);
}

void QImageMill::beginDetach()
{
    if (isNull())
        return;
    // constBits() never detaches, so taking the address cannot copy the pixels.
    m_detachedBits = const_cast<uchar *>(constBits());
    m_detachedBytesPerLine = bytesPerLine();
}

void QImageMill::endDetach()
{
    m_detachedBits = nullptr;
    m_detachedBytesPerLine = 0;
}

QImageMill *QImageMill::getQimageMill(QImage *image)
{
    return dynamic_cast<QImageMill *>(image);
}

void QImageMill::setCallback(ProgressCallback callback, void *userData, int base, double scale)
{
    m_callback = callback;
    m_userData = userData;
    m_progressBase = base;
    m_progressScale = scale;
}

void QImageMill::copyCallback(const QImageMill &other)
{
    setCallback(other.m_callback, other.m_userData, other.m_progressBase, other.m_progressScale);
}

bool QImageMill::set_progress(int value) const
{
    // Without a callback or without user data, the caller always continues.
    if (!m_callback || !m_userData)
        return true;
    const int h = height();
    // Example: with base 0, scale 1 and height 200, value 50 reports 25; with base 50 and scale
    // 0.5 it reports 50 + 50 * 0.5 * 100 / 200 = 62.
    const int percent = h > 0 ? int(m_progressBase + (double(value) * m_progressScale * 100.0) / h) : m_progressBase;
    return m_callback(m_userData, percent, const_cast<QImageMill *>(this));
}

void QImageMill::setNextImage(QImageMill *next)
{
    if (!next)
        return;
    m_nextImage = next;
    // The two images are linked to each other; earlier neighbours keep their old links.
    next->m_prevImage = this;
}

void QImageMill::setPrevImage(QImageMill *prev)
{
    if (!prev)
        return;
    m_prevImage = prev;
    prev->m_nextImage = this;
}

void QImageMill::setOffset(int x, int y)
{
    m_offsetX = x;
    m_offsetY = y;
}

void QImageMill::setPsdLayerData(PsdLayerData *data)
{
    // Setting the same pointer again must not delete the data it points to.
    if (data == m_layerData)
        return;
    delete m_layerData;
    m_layerData = data;
}

void QImageMill::setLayerGroup(QList<PsdGroupData> &groups)
{
    if (!m_layerGroups.isSharedWith(groups))
        m_layerGroups = groups;
}

namespace {

bool rowInside(const QImage *image, int y)
{
    return image && y >= 0 && y < image->height();
}

} // namespace

uchar *image_scanLine(QImageMill *ex, QImage *image, int y)
{
    if (!ex)
        return rowInside(image, y) ? image->scanLine(y) : nullptr;
    // Progress is reported before the row is handed out and counts it as done; a false answer
    // returns null so the plug-in stops.
    if (!ex->set_progress(y + 1))
        return nullptr;
    return ex->scanLineEx(y);
}

uchar *image_scanLine_reverse(QImageMill *ex, QImage *image, int y)
{
    if (!ex)
        return rowInside(image, y) ? image->scanLine(y) : nullptr;
    // Bottom-up readers start at row height - 1, which counts as 1 row done, and reach height at
    // row 0.
    if (!ex->set_progress(ex->height() - y))
        return nullptr;
    return ex->scanLineEx(y);
}

const uchar *image_constScanLine(const QImageMill *ex, const QImage *image, int y)
{
    if (!ex)
        return rowInside(image, y) ? image->constScanLine(y) : nullptr;
    if (!ex->set_progress(y + 1))
        return nullptr;
    return ex->scanLineEx(y);
}

const uchar *image_constScanLine_reverse(const QImageMill *ex, const QImage *image, int y)
{
    if (!ex)
        return rowInside(image, y) ? image->constScanLine(y) : nullptr;
    if (!ex->set_progress(ex->height() - y))
        return nullptr;
    return ex->scanLineEx(y);
}

bool image_progress(const QImageMill *ex, int value)
{
    // Without a QImageMill there is no callback to cancel, so decoding continues.
    return ex ? ex->set_progress(value) : true;
}
