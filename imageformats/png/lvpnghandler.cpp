/*
 * Reads and writes PNG files for Qt through libpng. An LvPngReader holds a libpng read struct
 * opened through the chunks before the pixel data, and it is kept in m_reader so the header is
 * parsed once and the image read once. read() chooses between two paths. The whole-stream path
 * reopens the file and has libpng hand each IDAT chunk to an LvPngIdat, whose decode fills the
 * target. Otherwise libpng inflates the rows itself. libpng errors longjmp back to whichever call
 * last set the jump buffer. Writing converts rows through a RowSource and can count bytes instead
 * of writing them.
 */
#include "lvpnghandler.h"

#include <QIODevice>
#include <QVariant>
#include <QVector>
#include <QtEndian>
#include <csetjmp>
#include <cstring>
#include <lcms2.h>
#include <png.h>

#include "formatlog.h"
#include "formatoptions.h"
#include "formattarget.h"
#include "lvpngchunks.h"
#include "lvpngidat.h"
#include "rowsource.h"

namespace {

// Text chunks beyond this are dropped: a compressed chunk may expand without bound.
const png_alloc_size_t ChunkLimit = 8 * 1024 * 1024;

// libpng requires that an error function never return, so the jump goes back to the latest setjmp
// on this png struct.
void onError(png_structp png, png_const_charp message)
{
    qCWarning(lcImageFormats, "PNG: %s", message);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp message)
{
    qCDebug(lcImageFormats, "PNG: %s", message);
}

// Counts the bytes even when nothing is written, so the total is known in both modes.
struct Sink
{
    QIODevice *device; // null: only count (size-only mode)
    qint64 written;
};

// A short write becomes a libpng error, which jumps out of the encoder.
void writeToDevice(png_structp png, png_bytep data, png_size_t length)
{
    auto *sink = static_cast<Sink *>(png_get_io_ptr(png));
    if (sink->device && sink->device->write(reinterpret_cast<const char *>(data), qint64(length)) != qint64(length))
        png_error(png, "write error");
    sink->written += qint64(length);
}

void flushDevice(png_structp)
{ }

} // namespace

struct LvPngReader
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    bool ok = false;
    bool consumed = false;
    QImage::Format format = QImage::Format_Invalid;
    int width = 0;
    int height = 0;
    QImage::Format fastFormat = QImage::Format_Invalid;
    int transformation = 0;
    QByteArray icc;
    QIODevice *device = nullptr;
    // While IDAT chunks are gathered: the chunks libpng read, followed here
    // (their critical CRCs checked here, not by libpng).
    bool gathering = false;
    LvPngChunks chunks;

    // The orientation of an eXIf chunk; it may also follow the pixel data.
    void readOrientation()
    {
        png_uint_32 length = 0;
        png_bytep exif = nullptr;
        // Only the first orientation found is kept. The length bound keeps the int cast positive.
        if (!transformation && png_get_eXIf_1(png, info, &length, &exif) && exif && length < 0x7FFFFFFF)
            transformation = transformationForOrientation(tiffOrientation(exif, int(length)));
    }

    ~LvPngReader() { png_destroy_read_struct(&png, &info, nullptr); }
};

namespace {

// The bytes are fed to the chunk tracker while gathering, so its counts and CRCs cover exactly
// what libpng read.
void readFromDevice(png_structp png, png_bytep data, png_size_t length)
{
    auto *r = static_cast<LvPngReader *>(png_get_io_ptr(png));
    if (r->device->read(reinterpret_cast<char *>(data), qint64(length)) != qint64(length))
        png_error(png, "read error");
    if (r->gathering)
        r->chunks.follow(data, qint64(length));
}

// libpng reserves a chunk's declared length (up to 2 GB for a few bytes of
// file) and only warns when it passes the chunk limit; rows take at most
// 8 bytes a pixel. A refused reservation makes libpng skip the chunk.
png_voidp limitedMalloc(png_structp png, png_alloc_size_t size)
{
    // The mem pointer is the reader, set in openReader. Before info exists the allowance for rows
    // is zero.
    const auto *reader = static_cast<const LvPngReader *>(png_get_mem_ptr(png));
    const png_alloc_size_t rows =
        reader && reader->info ? png_alloc_size_t(png_get_image_width(png, reader->info)) * 16 : 0;
    // Example: for a picture 1000 pixels wide, an allocation above 8 MiB plus 16000 bytes is
    // refused.
    return size > ChunkLimit + rows ? nullptr : malloc(size);
}

void plainFree(png_structp, png_voidp pointer)
{
    free(pointer);
}

} // namespace

LvPngHandler::LvPngHandler() = default;
LvPngHandler::~LvPngHandler() = default;

bool LvPngHandler::canRead(QIODevice *device)
{
    // Peeking leaves the device's position where it was.
    return device && device->peek(8) == QByteArray("\x89PNG\r\n\x1A\n", 8);
}

bool LvPngHandler::canRead() const
{
    return canReadFormat(*this, bool(m_reader), canRead, "png");
}

namespace {

// Sets libpng to hand out rows in the format a picture of this header reads into.
QImage::Format setReadTransforms(png_structp png, png_infop info)
{
    // Palette rows stay as one index a byte. Gray without tRNS stays gray, and 16-bit samples are
    // swapped from PNG's big-endian order. 16-bit colour becomes RGBA64 with an opaque filler for
    // RGB. Everything else, including gray with tRNS, becomes 8-bit BGRA for ARGB32; 16-bit gray
    // with tRNS is first scaled to 8 bits.
    const int depth = png_get_bit_depth(png, info);
    const int type = png_get_color_type(png, info);
    const bool transparent = png_get_valid(png, info, PNG_INFO_tRNS);
    if (type == PNG_COLOR_TYPE_PALETTE) {
        png_set_packing(png);
        return QImage::Format_Indexed8;
    }
    if (type == PNG_COLOR_TYPE_GRAY && !transparent) {
        if (depth == 16) {
            png_set_swap(png);
            return QImage::Format_Grayscale16;
        }
        png_set_expand_gray_1_2_4_to_8(png);
        return QImage::Format_Grayscale8;
    }
    if (depth == 16 && (type & PNG_COLOR_MASK_COLOR)) {
        if (transparent)
            png_set_tRNS_to_alpha(png);
        png_set_swap(png);
        png_set_filler(png, 0xFFFF, PNG_FILLER_AFTER);
        return QImage::Format_RGBA64;
    }
    if (depth == 16)
        png_set_scale_16(png);
    if (!(type & PNG_COLOR_MASK_COLOR)) {
        png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
    }
    if (transparent)
        png_set_tRNS_to_alpha(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    return QImage::Format_ARGB32;
}

QByteArray iccProfile(png_structp png, png_infop info)
{
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &length) && profile)
        return QByteArray(reinterpret_cast<const char *>(profile), int(length));
    return QByteArray();
}

// Indexes past the palette show as black rather than reading outside the table.
QVector<QRgb> colourTable(png_structp png, png_infop info)
{
    png_colorp palette = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &palette, &count);
    png_bytep alpha = nullptr;
    int alphaCount = 0;
    png_get_tRNS(png, info, &alpha, &alphaCount, nullptr);
    QVector<QRgb> table;
    // Only the first alphaCount entries get alpha from tRNS. The rest are opaque.
    for (int i = 0; i < count; ++i)
        table.append(qRgba(palette[i].red, palette[i].green, palette[i].blue, i < alphaCount ? alpha[i] : 255));
    while (table.size() < 256)
        table.append(0xFF000000u);
    return table;
}

// All passes of an interlaced picture go over every row.
bool readPixels(const LvPngReader &r, FormatTarget &target)
{
    const int passes = png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    // libpng writes rowbytes bytes into each row, so a row longer than the image's line is refused
    // before any reading.
    if (png_get_rowbytes(r.png, r.info) > size_t(target.image()->bytesPerLine()))
        return false;
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < r.height; ++y) {
            uchar *row = target.row(y);
            if (!row)
                return false;
            png_read_row(r.png, row, nullptr);
        }
    }
    return true;
}

void toSrgb(LvPngReader &r, FormatTarget &target, QImageMill *colour, uint type)
{
    // One transform is prepared for all rows and converts each row in place. It is released after
    // the last row.
    colour->prepareIccReadTransform(type, type, r.icc);
    const uint stride = uint(target.image()->bytesPerLine());
    for (int y = 0; y < r.height; ++y) {
        uchar *row = target.rowAt(y);
        colour->doIccTransformRead(row, row, uint(r.width), 1, stride, stride);
    }
    colour->releaseIccReadTransform();
}

void readResolutionAndText(png_structp png, png_infop info, QImage *image)
{
    png_uint_32 resX = 0, resY = 0;
    int unit = 0;
    // Only metre units are used, and only values that fit in an int.
    if (png_get_pHYs(png, info, &resX, &resY, &unit) && unit == PNG_RESOLUTION_METER && resX < 0x7FFFFFFF
        && resY < 0x7FFFFFFF) {
        image->setDotsPerMeterX(int(resX));
        image->setDotsPerMeterY(int(resY));
    }
    png_textp texts = nullptr;
    int textCount = 0;
    png_get_text(png, info, &texts, &textCount);
    for (int i = 0; i < textCount; ++i)
        image->setText(QString::fromLatin1(texts[i].key), QString::fromUtf8(texts[i].text));
}

} // namespace

namespace {

int gatherIdat(png_structp png, png_unknown_chunkp chunk)
{
    // Returning 0 leaves chunks other than IDAT to libpng's own handling. Returning 1 marks an
    // IDAT as taken.
    if (memcmp(chunk->name, "IDAT", 4) != 0)
        return 0;
    static_cast<LvPngIdat *>(png_get_user_chunk_ptr(png))->append(chunk->data, chunk->size);
    return 1;
}

// A reader of device from where it stands, through the chunks before the
// pixel data; with gather, libpng hands every IDAT chunk to it instead of
// inflating them.
bool openReader(LvPngReader &r, QIODevice *device, LvPngIdat *gather)
{
    // The reader is passed as both the error pointer and the memory pointer, so limitedMalloc can
    // see its info.
    r.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning, &r, limitedMalloc, plainFree);
    if (!r.png)
        return false;
    r.info = png_create_info_struct(r.png);
    if (!r.info)
        return false;
    // An error in png_read_info lands here. The structs stay in r, and its destructor frees them.
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_set_chunk_malloc_max(r.png, ChunkLimit);
    r.device = device;
    r.gathering = gather;
    png_set_read_fn(r.png, &r, readFromDevice);
    if (gather) {
        static const png_byte idat[] = "IDAT";
        // IDAT is marked as unknown so libpng passes it to gatherIdat and never inflates it.
        // Critical CRC errors are then ignored by libpng because LvPngChunks checks them, while
        // ancillary chunks keep the default action.
        png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_NEVER, idat, 1);
        png_set_read_user_chunk_fn(r.png, gather, gatherIdat);
        png_set_crc_action(r.png, PNG_CRC_QUIET_USE, PNG_CRC_DEFAULT);
    }
    png_read_info(r.png, r.info);
    const png_uint_32 width = png_get_image_width(r.png, r.info);
    const png_uint_32 height = png_get_image_height(r.png, r.info);
    // readImage compares this with format to decide whether the whole-stream path can produce the
    // same rows.
    r.fastFormat = LvPngIdat::formatFor(png_get_color_type(r.png, r.info), png_get_bit_depth(r.png, r.info),
                                        png_get_interlace_type(r.png, r.info) != PNG_INTERLACE_NONE,
                                        png_get_valid(r.png, r.info, PNG_INFO_tRNS));
    r.format = setReadTransforms(r.png, r.info);
    r.icc = iccProfile(r.png, r.info);
    r.readOrientation();
    r.width = int(width);
    r.height = int(height);
    // Zero sizes, and sizes that do not fit in an int, leave the reader unusable.
    r.ok = width > 0 && height > 0 && width <= 0x7FFFFFFF && height <= 0x7FFFFFFF;
    return r.ok;
}

// What both ways do once the rows are in: sRGB for an ICC-tagged picture,
// then the chunks after the pixel data.
void finishImage(LvPngReader &r, FormatTarget &target, QImage *image)
{
    // Only 8-bit BGRA and 16-bit RGBA rows are converted. Gray and indexed pictures keep their
    // values even with a profile.
    const uint iccType = r.icc.isEmpty()    ? 0
        : r.format == QImage::Format_ARGB32 ? TYPE_BGRA_8
        : r.format == QImage::Format_RGBA64 ? TYPE_RGBA_16
                                            : 0;
    QImageMill colour;
    if (iccType)
        toSrgb(r, target, target.mill() ? target.mill() : &colour, iccType);
    // Read again because png_read_end may have brought in an eXIf chunk that follows the pixel
    // data.
    r.readOrientation();
    readResolutionAndText(r.png, r.info, image);
}

bool prepareTarget(LvPngReader &r, FormatTarget &target, QImage *image)
{
    if (!target.prepare(r.width, r.height, r.format))
        return false;
    if (r.format == QImage::Format_Indexed8)
        image->setColorTable(colourTable(r.png, r.info));
    return true;
}

bool readWithLibpng(LvPngReader &r, QImage *image)
{
    FormatTarget target(image);
    // openReader's jump buffer belongs to a frame that has already returned, so this read sets its
    // own before calling libpng again.
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    if (!prepareTarget(r, target, image) || !readPixels(r, target))
        return false;
    png_read_end(r.png, r.info);
    finishImage(r, target, image);
    return true;
}

} // namespace

bool LvPngHandler::readHeader() const
{
    // The header is read once. m_start records where the PNG begins so the stream can be read
    // again.
    if (m_reader)
        return m_reader->ok;
    if (!device())
        return false;
    m_start = device()->pos();
    m_reader.reset(new LvPngReader);
    return openReader(*m_reader, device(), nullptr);
}

bool LvPngHandler::read(QImage *image)
{
    return failOnBadAlloc("PNG", [&] { return readImage(image); });
}

// The common kinds go the whole-stream way when the file can be read again;
// what that way cannot use is read by libpng from the start, as before.
bool LvPngHandler::readImage(QImage *image)
{
    // consumed makes a second read of the same reader fail.
    if (!image || !readHeader() || m_reader->consumed)
        return false;
    m_reader->consumed = true;
    if (m_reader->fastFormat == m_reader->format && !device()->isSequential()) {
        const LvPngIdat::Result whole = readWhole(image);
        // Any result other than Unusable is final. Unusable sends the read back to libpng.
        if (whole != LvPngIdat::Unusable)
            return whole == LvPngIdat::Decoded;
        // The first reader has consumed the stream, so a fresh one is opened from m_start.
        m_reader.reset();
        if (!device()->seek(m_start) || !readHeader())
            return false;
        m_reader->consumed = true;
    }
    return readWithLibpng(*m_reader, image);
}

LvPngIdat::Result LvPngHandler::readWhole(QImage *image)
{
    const LvPngReader &header = *m_reader;
    LvPngIdat idat(header.width, header.height, png_get_color_type(header.png, header.info),
                   png_get_bit_depth(header.png, header.info));
    // The buffer is sized from the bytes left in the file, which bounds the IDAT data it can
    // receive.
    if (!device()->seek(m_start) || !idat.reserve(device()->size() - m_start))
        return LvPngIdat::Unusable;
    LvPngReader r;
    if (!openReader(r, device(), &idat) || r.format != header.format)
        return LvPngIdat::Unusable;
    if (setjmp(png_jmpbuf(r.png)))
        return LvPngIdat::Unusable;
    // png_read_end pulls every remaining chunk through readFromDevice, and each IDAT goes to
    // gatherIdat.
    png_read_end(r.png, r.info);
    FormatTarget target(image);
    // A split IDAT run, data that did not all reach the buffer, or a failed critical CRC sends the
    // file to libpng's own path, which reports such files in its own way.
    if (r.chunks.idatSplit() || !idat.holds(r.chunks.idatChunks(), r.chunks.idatBytes()) || r.chunks.crcFailed())
        return LvPngIdat::Unusable;
    const LvPngIdat::Result result = idat.decode(
        target, r.format, r.format == QImage::Format_Indexed8 ? colourTable(r.png, r.info) : QVector<QRgb>());
    if (result == LvPngIdat::Decoded) {
        finishImage(r, target, image);
        // r is local, while header() reports from m_reader.
        m_reader->transformation = r.transformation;
    }
    return result;
}

namespace {

// The colour type and depth of a PNG file holding rows of that format.
void pngLayout(QImage::Format format, int *type, int *depth)
{
    *type = PNG_COLOR_TYPE_RGB_ALPHA;
    *depth = 8;
    // The defaults, RGBA at 8 bits, cover ARGB32 and premultiplied ARGB32, whose rows writeRows
    // unpremultiplies.
    switch (format) {
    case QImage::Format_Grayscale8:
        *type = PNG_COLOR_TYPE_GRAY;
        break;
    case QImage::Format_Grayscale16:
        *type = PNG_COLOR_TYPE_GRAY;
        *depth = 16;
        break;
    case QImage::Format_Indexed8:
        *type = PNG_COLOR_TYPE_PALETTE;
        break;
    case QImage::Format_RGB32:
        *type = PNG_COLOR_TYPE_RGB;
        break;
    case QImage::Format_RGBA64:
        *depth = 16;
        break;
    default:
        break;
    }
}

// Plain arrays: an encoder error jumps out of here.
void setPalette(png_structp png, png_infop info, const QImage &image)
{
    png_color palette[256];
    png_byte alpha[256];
    // An empty colour table still gets one opaque black entry.
    const int count = qBound(1, image.colorCount(), 256);
    int alphaCount = 0;
    for (int i = 0; i < count; ++i) {
        const QRgb c = i < image.colorCount() ? image.color(i) : 0xFF000000u;
        palette[i] = {png_byte(qRed(c)), png_byte(qGreen(c)), png_byte(qBlue(c))};
        alpha[i] = png_byte(qAlpha(c));
        // tRNS is trimmed after the last entry that is not opaque. Example: alphas 255, 0, 255
        // give alphaCount 2.
        if (alpha[i] != 255)
            alphaCount = i + 1;
    }
    png_set_PLTE(png, info, palette, count);
    if (alphaCount > 0)
        png_set_tRNS(png, info, alpha, alphaCount, nullptr);
}

void writeHeader(png_structp png, png_infop info, const QImage &image, QImage::Format rowFormat)
{
    int type = 0, depth = 0;
    pngLayout(rowFormat, &type, &depth);
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), depth, type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (type == PNG_COLOR_TYPE_PALETTE)
        setPalette(png, info, image);
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0)
        png_set_pHYs(png, info, png_uint_32(image.dotsPerMeterX()), png_uint_32(image.dotsPerMeterY()),
                     PNG_RESOLUTION_METER);
    png_write_info(png, info);
    // These transforms apply to the rows written after the header.
    if (depth == 16)
        png_set_swap(png);
    if (rowFormat == QImage::Format_RGB32 || rowFormat == QImage::Format_ARGB32
        || rowFormat == QImage::Format_ARGB32_Premultiplied)
        png_set_bgr(png);
    // The filler flag drops the unused fourth byte of each RGB32 pixel.
    if (rowFormat == QImage::Format_RGB32)
        png_set_filler(png, 0, PNG_FILLER_AFTER);
}

bool writeRows(png_structp png, png_infop info, RowSource &source)
{
    const bool premultiplied = source.format() == QImage::Format_ARGB32_Premultiplied;
    for (int y = 0; y < source.height(); ++y) {
        const uchar *row = source.row(y);
        if (!row)
            return false;
        // libpng takes a non-const pointer but only reads the row.
        png_write_row(png, const_cast<png_bytep>(premultiplied ? source.unpremultiplied(row) : row));
    }
    // Writes the chunks after the pixel data, ending with IEND.
    png_write_end(png, info);
    return true;
}

} // namespace

bool LvPngHandler::write(const QImage &original)
{
    return failOnBadAlloc("PNG", [&] { return writeImage(original); });
}

bool LvPngHandler::writeImage(const QImage &original)
{
    RowSource source(original);
    // Formats in this list are written as they are. Anything else is converted to ARGB32 if it has
    // alpha, otherwise RGB32.
    if (!source.take({QImage::Format_Grayscale8, QImage::Format_Grayscale16, QImage::Format_Indexed8,
                      QImage::Format_ARGB32, QImage::Format_RGB32, QImage::Format_RGBA64,
                      QImage::Format_ARGB32_Premultiplied},
                     original.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32))
        return false;
    // A gamma value above 9 turns the write into a byte count: nothing is written, and the count
    // is stored in m_gamma.
    Sink sink = {m_gamma > 9.0f ? nullptr : device(), 0};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // An encoder error jumps back here, and both structs are freed.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, writeToDevice, flushDevice);
    if (m_quality >= 0)
        png_set_compression_level(png, 9 - qMin(m_quality, 100) * 9 / 91);
    writeHeader(png, info, original, source.format());
    const bool ok = writeRows(png, info, source);
    png_destroy_write_struct(&png, &info);
    if (ok && !sink.device)
        m_gamma = float(sink.written);
    return ok;
}

QVariant LvPngHandler::option(ImageOption option) const
{
    switch (option) {
    case Quality:
        return m_quality;
    default:
        // The header is read only when an option needs it.
        return formatOption(option, m_gamma, [this] { return header(); });
    }
}

FormatHeader LvPngHandler::header() const
{
    if (!readHeader())
        return {};
    // transformation may have been updated by readWhole from an eXIf chunk after the pixel data.
    return {QSize(m_reader->width, m_reader->height), m_reader->format, m_reader->transformation};
}

void LvPngHandler::setOption(ImageOption option, const QVariant &value)
{
    if (option == Quality)
        m_quality = value.toInt();
    else if (option == Gamma)
        m_gamma = value.toFloat();
}

bool LvPngHandler::supportsOption(ImageOption option) const
{
    return supportsFormatOption(option, {Quality, ImageTransformation});
}
