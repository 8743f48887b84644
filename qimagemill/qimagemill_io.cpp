#include <QDebug>
#include <QImageReader>
#include <QTime>
#include <atomic>
#include <climits>
#include <cstring>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "decodebudget.h"
#include "psdlayerdata.h"
#include "qimagemill.h"
#include "qimagemill_p.h"
#include "qimagemillblocks.h"
#include "qimagemillio_p.h"
#include "qimagewriterex.h"

namespace {

bool isRunLengthFile(const QString &fileName)
{
    return fileName.endsWith(QLatin1String(".zrle"), Qt::CaseSensitive);
}

bool isPreparedFormat(const QByteArray &format)
{
    static const char *const prepared[] = {"bmp", "jpg", "jpeg", "png", "psd", "tif", "tiff"};
    for (const char *name : prepared) {
        if (format == name)
            return true;
    }
    return false;
}

// The bytes a picture of that size and format takes, or -1 when a header
// claims what no row could hold.
qint64 pictureBytes(const QSize &size, QImage::Format format)
{
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    if (size.width() <= 0 || size.height() <= 0 || depth <= 0)
        return -1;
    const qint64 bytesPerLine = ((qint64(size.width()) * depth + 31) >> 5) << 2;
    return bytesPerLine <= INT_MAX ? bytesPerLine * size.height() : -1;
}

bool greyTable(const QVector<QRgb> &table)
{
    if (table.isEmpty())
        return false;
    for (QRgb c : table) {
        if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c))
            return false;
    }
    return true;
}

void indexesToGrey(QImageMill &image)
{
    const QVector<QRgb> table = image.colorTable();
    uchar grey[256] = {0};
    for (int i = 0; i < table.size() && i < 256; ++i)
        grey[i] = uchar((11 * qRed(table[i]) + 16 * qGreen(table[i]) + 5 * qBlue(table[i])) >> 5);
    for (int y = 0; y < image.height(); ++y) {
        uchar *row = image.scanLineEx(y);
        for (int x = 0; x < image.width(); ++x)
            row[x] = grey[row[x]];
    }
}

void setAlphaOpaque(QImageMill &image)
{
    for (int y = 0; y < image.height(); ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(image.scanLineEx(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] |= 0xFF000000u;
    }
}

void unpremultiplyRows(QImageMill &image)
{
    for (int y = 0; y < image.height(); ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(image.scanLineEx(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = qUnpremultiply(row[x]);
    }
}

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// Faults the pages of a fresh picture in on the other core while the decoder
// fills it, so the kernel's page clearing does not stand in the decoder's way;
// the pages' contents are never touched. Faulting is faster than decoding, so
// walking in the decoder's own order keeps ahead of it.
class PagePrefetcher
{
public:
    explicit PagePrefetcher(const QImageMill &image)
    {
        if (image.sizeInBytes() < MinimumBytes && !image.isBigImage())
            return;
        if (const QImageMillBlocks *store = QImageMillPrivate::blocks(image)) {
            // The last blocks may hold rows past the picture's end, which nobody touches.
            for (int i = 0, first = 0; i < store->blockCount && first < image.height(); ++i, first += store->rowsPerBlock) {
                const int rows = qMin(store->rowsPerBlock, image.height() - first);
                addRange(store->blocks[i], size_t(rows) * size_t(store->bytesPerLine));
            }
        } else {
            addRange(image.constBits(), size_t(image.sizeInBytes()));
        }
        if (!m_ranges.empty())
            m_thread = std::thread([this] { run(); });
    }
    ~PagePrefetcher()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    PagePrefetcher(const PagePrefetcher &) = delete;
    PagePrefetcher &operator=(const PagePrefetcher &) = delete;

private:
    static constexpr qint64 MinimumBytes = 16 * 1024 * 1024;
    static constexpr size_t Step = 2 * 1024 * 1024;

    struct Range
    {
        char *start;
        size_t bytes;
    };

    // Only whole pages inside the buffer: a neighbour's page is none of ours.
    void addRange(const void *data, size_t bytes)
    {
        const quintptr page = quintptr(sysconf(_SC_PAGE_SIZE));
        const quintptr start = quintptr(data);
        const quintptr first = (start + page - 1) & ~(page - 1);
        const quintptr end = (start + bytes) & ~(page - 1);
        if (end > first)
            m_ranges.push_back({reinterpret_cast<char *>(first), size_t(end - first)});
    }

    void run()
    {
        for (const Range &range : m_ranges) {
            for (size_t done = 0; done < range.bytes; done += Step) {
                if (m_stop || madvise(range.start + done, qMin(Step, range.bytes - done), MADV_POPULATE_WRITE) != 0)
                    return;
            }
        }
    }

    std::vector<Range> m_ranges;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace

void apply_transformation(QImageMill &image, int flags)
{
    if (flags == 0 || image.isNull())
        return;
    if (flags == 7) {
        image = image.rotated(270, 0);
        return;
    }
    image = image.mirrored(flags & 1, flags & 2);
    if (flags & 4)
        image = image.rotated(90, 0);
}

void QImageMill::normaliseLoadedFormat()
{
    switch (format()) {
    case QImage::Format_Indexed8:
        if (greyTable(colorTable())) {
            indexesToGrey(*this);
            setFormat(QImage::Format_Grayscale8);
        }
        break;
    case QImage::Format_RGB32:
        setAlphaOpaque(*this);
        setFormat(QImage::Format_ARGB32);
        break;
    case QImage::Format_ARGB32_Premultiplied:
        // Premultiplied values relabelled as straight alpha would darken every
        // translucent pixel, so they are divided out.
        unpremultiplyRows(*this);
        setFormat(QImage::Format_ARGB32);
        break;
    default:
        if (depth() > 32)
            *this = convertToFormat(QImage::Format_ARGB32);
        break;
    }
}

bool QImageMill::loadPrepared(QImageReader &reader, const QString &fileName)
{
    const QImage::Format format = reader.imageFormat();
    if (format == QImage::Format_Invalid)
        return false;
    const QSize size = reader.size();
    // A header may claim any size: the picture must fit the memory budget it
    // shares with the decodes in flight before anything is allocated for it.
    const DecodeReservation reservation(pictureBytes(size, format));
    if (!reservation.isGranted())
        return false;
    if (isNull() || this->size() != size || this->format() != format) {
        if (!create(*this, size.width(), size.height(), format)) {
            qDebug() << "QImageMill::load, " << fileName;
            return false;
        }
    }
    const bool fillsRows = reader.supportsOption(QImageIOHandler::SubType)
        && reader.subType() == QByteArray(QIMAGEMILL_ROW_HANDLER);
    if (isBigImage() && !fillsRows) {
        // This handler writes through QImage, which a big image does not have.
        *this = QImage();
        QImage plain;
        reader.setAutoTransform(true);
        if (!reader.read(&plain))
            return false;
        *this = plain;
        return true;
    }
    if (!isBigImage()) {
        reader.setAutoTransform(true);
        bool ok = false;
        {
            PagePrefetcher prefetch(*this);
            ok = reader.read(this);
        }
        // The picture was made for the decode: a failed one would show
        // whatever the memory held before.
        if (!ok)
            *this = QImageMill();
        return ok;
    }
    const uchar *header = constBits();
    reader.setAutoTransform(false);
    bool ok = false;
    {
        PagePrefetcher prefetch(*this);
        ok = reader.read(this);
    }
    if (constBits() != header) {
        // A handler that ignores the row store replaced the picture with one of its own.
        releaseBlocks();
        return ok;
    }
    if (ok)
        apply_transformation(*this, int(reader.transformation()));
    else
        *this = QImageMill();
    return ok && !isNull();
}

bool QImageMill::load(const QString &fileName, const char *)
{
    qDebug().noquote() << QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")) << "QImageMill::load "
                       << fileName;
    if (isRunLengthFile(fileName)) {
        QImageMill image;
        const bool ok = zrle_read(fileName, image);
        *this = image;
        return ok;
    }

    QImageReader reader(fileName);
    const QSize size = reader.size();
    if (qint64(size.width()) * size.height() > MaxLoadPixels)
        return false;

    if (!isPreparedFormat(reader.format()) || !reader.supportsOption(QImageIOHandler::ImageFormat)) {
        QImage image;
        reader.setAutoTransform(true);
        if (!reader.read(&image))
            return false;
        *this = image;
        return true;
    }
    if (!loadPrepared(reader, fileName))
        return false;
    normaliseLoadedFormat();
    return !isNull();
}

bool QImageMill::save(const QString &fileName, const char *format, int quality, bool saveAsCmyk)
{
    if (isRunLengthFile(fileName))
        return zrle_write(fileName, *this);
    if (isNull())
        return false;

    QImageWriterEx writer(fileName);
    if (format)
        writer.setFormat(format);

    if (text(QStringLiteral("JpegOptions")) == QLatin1String("yes")) {
        quality = text(QStringLiteral("quality")).toInt();
        const bool progressive = text(QStringLiteral("progressive")) != QLatin1String("false");
        writer.setProgressiveScanWrite(progressive);
        writer.setOptimizedWrite(!progressive && text(QStringLiteral("optimize")) == QLatin1String("true"));
        if (text(QStringLiteral("cmyk")) == QLatin1String("true"))
            saveAsCmyk = true;
    }
    const bool sizeOnly = text(QStringLiteral("filesizeonly")) == QLatin1String("true");

    if (quality < -1 || quality > 100) {
        qWarning("QPixmap::save: Quality out of range [-1, 100]");
        qDebug() << "quality = " << quality;
        quality = 100;
    }
    writer.setQuality(quality);
    if (sizeOnly)
        writer.setGamma(10.0f);

    if (saveAsCmyk) {
        m_saveAsCmyk = true;
        prepareSaveCmyk(this->format());
    }
    const bool ok = writer.write(*this);
    if (!ok)
        qDebug() << "QImageMill::save failed, " << fileName;
    if (sizeOnly && m_layerData)
        m_layerData->encodedSize = int(writer.gamma());
    if (saveAsCmyk && !m_prevImage) {
        releaseSaveCmyk();
        // The flag asks for one save; a later plain save must not write CMYK without a transform.
        for (QImageMill *image = this; image; image = image->m_nextImage) {
            image->m_saveAsCmyk = false;
            if (image->m_nextImage == this)
                break;
        }
    }
    return ok;
}
