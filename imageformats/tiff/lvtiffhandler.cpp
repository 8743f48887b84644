/*
 * Reads and writes TIFF through libtiff, with libtiff's file input and output sent to a QIODevice
 * by the TiffIo callbacks. An LvTiffReader owns the open TIFF and keeps the current page's parsed
 * header; readHeader sorts each page onto one of four read paths, and readImage checks the sizes,
 * prepares the target, decodes with readScanlines or readRgba and keeps the rows that decoded from
 * a cut file. Jumping to another page calls forgetPage, so the next header query parses again.
 * Writing turns the image into one of a few 8-bit layouts, sets the tags and writes scanlines, or
 * only counts bytes when the Gamma option is above 9.
 */
#include "lvtiffhandler.h"

#include <QIODevice>
#include <QVariant>
#include <QVector>
#include <algorithm>
#include <cstring>
#include <lcms2.h>
#include <tiffio.h>
#include <vector>

#include "formatlog.h"
#include "formatoptions.h"
#include "formattarget.h"
#include "rowsource.h"

namespace {

// No single allocation of libtiff may exceed this, whatever a header claims.
const tmsize_t MaxSingleAllocation = 512 * 1024 * 1024;
// The RGBA reader's band of rows; a band is never wider than this many bytes
// unless one row alone is (the target holds such rows already).
const qint64 MaxRasterBytes = 64 * 1024 * 1024;

// Discards what is written and remembers how far it reached (size-only mode).
class CountingDevice : public QIODevice
{
public:
    // Opened at construction so QIODevice accepts writes at once; reads always fail with -1.
    CountingDevice() { open(QIODevice::ReadWrite); }
    // Reports the furthest byte written, so seekProc's SEEK_END and gap filling, and the count
    // taken in writeImage, see the length the file would have.
    qint64 size() const override { return m_end; }
    // Random access: seekProc may move the position backwards, and bytes written again there do
    // not grow the count.
    bool isSequential() const override { return false; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 length) override
    {
        // Example: with the end at 120, writing 50 bytes at position 100 moves it to 150; writing
        // bytes 0 to 10 afterwards leaves it at 150.
        m_end = qMax(m_end, pos() + length);
        return length;
    }

private:
    qint64 m_end = 0;
};

// What libtiff reads and writes through. A strip cut off by the end of the
// file fails whole in libtiff, so while rows are decoded a short read may be
// made up with bytes every decoder stops at (a deflate block of a bad length,
// an LZW end code, PackBits no-ops); the rows before the cut then decode.
// Never more padding than the file's own size.
struct TiffIo
{
    // Borrowed: the handler's device or a CountingDevice; nothing here opens or closes it.
    QIODevice *device;
    // Bytes still allowed as made-up fill; readImage sets it to the file size before decoding and
    // back to zero after.
    qint64 padding = 0;
    // libtiff's errors so far; a band read with one may hold rows it never decoded.
    int errors = 0;
};

// Every callback gets the TiffIo that openTiff passed to TIFFClientOpenExt as its handle.
QIODevice *deviceOf(thandle_t handle)
{
    return static_cast<TiffIo *>(handle)->device;
}

tmsize_t readProc(thandle_t handle, void *data, tmsize_t size)
{
    auto *io = static_cast<TiffIo *>(handle);
    const qint64 got = io->device->read(static_cast<char *>(data), qint64(size));
    const qint64 missing = qint64(size) - got;
    // Passed through as read: errors, full reads, shortfalls larger than the padding left, and
    // short reads while the device is not at its end. Example: with 1000 bytes of padding, a
    // 300-byte request that gets the last 120 bytes is filled with 180 bytes of 0x80, returns 300
    // and leaves 820.
    if (got < 0 || missing <= 0 || missing > io->padding || !io->device->atEnd())
        return tmsize_t(got);
    io->padding -= missing;
    memset(static_cast<char *>(data) + got, 0x80, size_t(missing));
    return size;
}

tmsize_t writeProc(thandle_t handle, void *data, tmsize_t size)
{
    // Returns what QIODevice::write returns, so a failed write gives libtiff -1.
    return tmsize_t(deviceOf(handle)->write(static_cast<const char *>(data), qint64(size)));
}

toff_t seekProc(thandle_t handle, toff_t offset, int whence)
{
    QIODevice *device = deviceOf(handle);
    // SEEK_SET uses the offset as it is; SEEK_CUR adds the current position and SEEK_END the
    // device's size.
    qint64 target = qint64(offset);
    if (whence == SEEK_CUR)
        target += device->pos();
    else if (whence == SEEK_END)
        target += device->size();
    // A negative target is refused with libtiff's error value and the position does not move.
    if (target < 0)
        return toff_t(-1);
    if (device->isWritable() && target > device->size()) {
        // Writers may seek past the end; fill the gap as a file would.
        device->seek(device->size());
        // Zeros go out in chunks of at most 1 MiB, so a far seek never allocates the whole gap at
        // once; the last chunk is trimmed to end exactly at the target.
        const QByteArray zeros(int(qMin<qint64>(target - device->size(), 1 << 20)), 0);
        while (device->size() < target)
            device->write(zeros.constData(), qMin<qint64>(zeros.size(), target - device->size()));
    }
    // libtiff gets the position reached, or -1 when QIODevice::seek refuses.
    return device->seek(target) ? toff_t(device->pos()) : toff_t(-1);
}

int closeProc(thandle_t)
{
    // Does nothing: the device stays open after TIFFClose and belongs to whoever handed it to the
    // handler.
    return 0;
}

toff_t sizeProc(thandle_t handle)
{
    return toff_t(deviceOf(handle)->size());
}

int mapProc(thandle_t, void **, toff_t *)
{
    // Reports that no mapping exists, so libtiff reads every byte through readProc and its padding
    // applies.
    return 0;
}

void unmapProc(thandle_t, void *, toff_t)
{
}

QByteArray tiffMessage(const char *module, const char *format, va_list arguments)
{
    // Text longer than the buffer is cut off by qvsnprintf; a module, when given, goes in front as
    // "module: text".
    char text[1024];
    qvsnprintf(text, sizeof text, format, arguments);
    return module ? QByteArray(module).append(": ").append(text) : QByteArray(text);
}

int onError(TIFF *, void *user, const char *module, const char *format, va_list arguments)
{
    // Counted per TiffIo, the user data set in openTiff, so readRgba can tell whether one band's
    // decode met an error.
    ++static_cast<TiffIo *>(user)->errors;
    qCWarning(lcImageFormats, "TIFF: %s", tiffMessage(module, format, arguments).constData());
    return 1;
}

int onWarning(TIFF *, void *, const char *module, const char *format, va_list arguments)
{
    // The message is formatted only when debug output of lcImageFormats is on.
    if (!lcImageFormats().isDebugEnabled())
        return 1;
    qCDebug(lcImageFormats, "TIFF: %s", tiffMessage(module, format, arguments).constData());
    return 1;
}

TIFF *openTiff(TiffIo *io, const char *mode)
{
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    // Caps each single allocation libtiff makes for this file, including buffers sized from what
    // the header claims.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, MaxSingleAllocation);
    // Errors reach onError with io, so they are counted for this file; warnings carry no user
    // data.
    TIFFOpenOptionsSetErrorHandlerExtR(options, onError, io);
    TIFFOpenOptionsSetWarningHandlerExtR(options, onWarning, nullptr);
    // The name only labels libtiff's messages; the m in the reader's "rm" mode asks libtiff not to
    // map the file. Null when libtiff refuses the stream.
    TIFF *tiff = TIFFClientOpenExt("device", mode, io, readProc, writeProc, seekProc, closeProc, sizeProc,
                                   mapProc, unmapProc, options);
    // Freed as soon as the open call has returned, whether it succeeded or not.
    TIFFOpenOptionsFree(options);
    return tiff;
}

// Rgb, Cmyk and Grey decode scanlines by hand; Rgba is libtiff's general RGBA reader for any other
// layout it accepts.
enum class ReadPath { Rgba, Rgb, Cmyk, Grey };

} // namespace

struct LvTiffReader
{
    // No device until open() sets it; padding and the error count start at zero.
    TiffIo io{nullptr};
    // Null when libtiff could not open the device; otherwise closed by the destructor.
    TIFF *tiff = nullptr;
    // Index of the page libtiff's directory is set to.
    int current = 0;
    // -1 until imageCount counts the directories once.
    int count = -1;
    // What the current page's header says; parsed again after each jump.
    bool parsed = false;
    // Result of the last parse; also false when a required tag was missing.
    bool ok = false;
    ReadPath path = ReadPath::Rgba;
    QImage::Format format = QImage::Format_Invalid;
    int width = 0;
    int height = 0;
    // Always 1 to 8; other tag values are read as top-left.
    int orientation = ORIENTATION_TOPLEFT;
    // Set for MinIsWhite grey pages, whose samples are inverted on read.
    bool whiteIsZero = false;
    // ICC profile of the page, empty when it carries none.
    QByteArray icc;

    ~LvTiffReader()
    {
        if (tiff)
            TIFFClose(tiff);
    }

    // Resets every per-page field so readHeader parses anew; the open TIFF, the page count and the
    // page index stay.
    void forgetPage()
    {
        parsed = false;
        ok = false;
        path = ReadPath::Rgba;
        format = QImage::Format_Invalid;
        width = height = 0;
        orientation = ORIENTATION_TOPLEFT;
        whiteIsZero = false;
        icc.clear();
    }
};

LvTiffHandler::LvTiffHandler() = default;
LvTiffHandler::~LvTiffHandler() = default;

bool LvTiffHandler::canRead(QIODevice *device)
{
    if (!device)
        return false;
    // peek leaves the device position as it was. The four signatures are the little- and
    // big-endian forms of classic TIFF and of BigTIFF.
    const QByteArray head = device->peek(4);
    return head == QByteArray("II*\0", 4) || head == QByteArray("MM\0*", 4) || head == QByteArray("II+\0", 4)
        || head == QByteArray("MM\0+", 4);
}

bool LvTiffHandler::canRead() const
{
    return canReadFormat(*this, bool(m_reader), canRead, "tiff");
}

bool LvTiffHandler::open() const
{
    // The reader is created on first use only; if libtiff then fails to open, the reader keeps a
    // null TIFF and every later call returns false without trying again.
    if (!m_reader) {
        if (!device())
            return false;
        m_reader.reset(new LvTiffReader);
        m_reader->io.device = device();
        // Reading mode with mapping off, so all reads go through readProc.
        m_reader->tiff = openTiff(&m_reader->io, "rm");
    }
    return m_reader->tiff != nullptr;
}

bool LvTiffHandler::readHeader() const
{
    if (!open())
        return false;
    LvTiffReader &r = *m_reader;
    // Parsed once per page: a failed parse is remembered too, so a bad page keeps failing until a
    // jump forgets it.
    if (r.parsed)
        return r.ok;
    r.parsed = true;
    uint32_t width = 0, height = 0;
    // Defaults for tags that TIFFGetFieldDefaulted may leave untouched below.
    uint16_t photometric = 0, samples = 1, bits = 1, planar = PLANARCONFIG_CONTIG, orientation = ORIENTATION_TOPLEFT;
    uint16_t sampleFormat = SAMPLEFORMAT_UINT, extraCount = 0;
    uint16_t *extra = nullptr;
    // Width, height and photometric have no default; a page without any of them is refused, with
    // ok left false.
    if (!TIFFGetField(r.tiff, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(r.tiff, TIFFTAG_IMAGELENGTH, &height)
        || !TIFFGetField(r.tiff, TIFFTAG_PHOTOMETRIC, &photometric))
        return false;
    TIFFGetFieldDefaulted(r.tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(r.tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(r.tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(r.tiff, TIFFTAG_ORIENTATION, &orientation);
    TIFFGetFieldDefaulted(r.tiff, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    TIFFGetFieldDefaulted(r.tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    uint32_t iccLength = 0;
    void *icc = nullptr;
    // The profile bytes are copied into a QByteArray the reader owns.
    if (TIFFGetField(r.tiff, TIFFTAG_ICCPROFILE, &iccLength, &icc) && icc)
        r.icc = QByteArray(static_cast<const char *>(icc), int(iccLength));
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(r.tiff, TIFFTAG_COMPRESSION, &compression);
    // The hand-written paths need 8-bit unsigned samples, interleaved, in strips and without JPEG
    // or old-style JPEG compression; anything else goes to libtiff's RGBA reader.
    const bool plain8 = bits == 8 && planar == PLANARCONFIG_CONTIG && sampleFormat == SAMPLEFORMAT_UINT
        && !TIFFIsTiled(r.tiff) && compression != COMPRESSION_OJPEG && compression != COMPRESSION_JPEG;
    // CMYK needs at least four samples; readScanlines uses the first four of each pixel and steps
    // over any others.
    if (photometric == PHOTOMETRIC_SEPARATED && samples >= 4 && plain8) {
        r.path = ReadPath::Cmyk;
        r.format = QImage::Format_ARGB32;
    } else if (photometric == PHOTOMETRIC_RGB && plain8
               && (samples == 3 || (samples == 4 && extraCount == 1 && extra[0] == EXTRASAMPLE_UNASSALPHA))) {
        // RGB with 3 samples, or with 4 whose fourth is unassociated alpha, lands as ARGB32 with
        // that alpha as stored.
        r.path = ReadPath::Rgb;
        r.format = QImage::Format_ARGB32;
    } else if ((photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) && samples == 1
               && plain8) {
        r.path = ReadPath::Grey;
        r.format = QImage::Format_Grayscale8;
        r.whiteIsZero = photometric == PHOTOMETRIC_MINISWHITE;
    } else {
        char message[1024];
        // The RGBA reader's own check: a page it cannot handle fails here, with libtiff's reason
        // in the log.
        if (!TIFFRGBAImageOK(r.tiff, message)) {
            qCWarning(lcImageFormats, "TIFF: %s", message);
            return false;
        }
        r.path = ReadPath::Rgba;
        // Premultiplied only when the first extra sample is alpha; other extra samples leave the
        // page ARGB32, and putRasterRow then makes every pixel opaque.
        const bool alpha = extraCount > 0 && extra
            && (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA);
        r.format = alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32;
    }
    r.width = int(width);
    r.height = int(height);
    r.orientation = orientation >= 1 && orientation <= 8 ? orientation : ORIENTATION_TOPLEFT;
    // Both sizes must be positive and fit in int, since the reader keeps them as int; a width of
    // 3000000000 is refused.
    r.ok = width > 0 && height > 0 && width <= 0x7FFFFFFF && height <= 0x7FFFFFFF;
    return r.ok;
}

namespace {

// What a reading step gives: the rows decoded from the top, or Stopped.
const int Stopped = -1;

int readScanlines(LvTiffReader &r, FormatTarget &target, QImageMill *colour)
{
    // Bytes of one stored row, extra samples included; 0 or less means libtiff cannot size a row,
    // and the read counts no rows as decoded.
    const tmsize_t lineBytes = TIFFScanlineSize(r.tiff);
    if (lineBytes <= 0)
        return 0;
    // cmyk and bgr are scratch rows for the CMYK path only, 4 and 3 bytes per pixel.
    std::vector<uchar> line(static_cast<size_t>(lineBytes)), cmyk, bgr;
    uint16_t samples = 1;
    TIFFGetFieldDefaulted(r.tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    if (r.path == ReadPath::Cmyk) {
        cmyk.resize(size_t(r.width) * 4);
        bgr.resize(size_t(r.width) * 3);
    }
    for (int y = 0; y < r.height; ++y) {
        // Null means the target stopped the read, which is told apart from a decode failure by
        // returning Stopped.
        uchar *out = target.row(y);
        if (!out)
            return Stopped;
        // A failed scanline ends the read; the y rows above it decoded and keepDecodedRows keeps
        // them.
        if (TIFFReadScanline(r.tiff, line.data(), uint32_t(y), 0) < 0)
            return y;
        if (r.path == ReadPath::Grey) {
            for (int x = 0; x < r.width; ++x)
                out[x] = r.whiteIsZero ? uchar(255 - line[size_t(x)]) : line[size_t(x)];
            continue;
        }
        if (r.path == ReadPath::Rgb) {
            const uchar *in = line.data();
            for (int x = 0; x < r.width; ++x, in += samples) {
                // Bytes land as B, G, R, A, the byte order the BGRA_8 ICC transform reads.
                out[4 * x] = in[2];
                out[4 * x + 1] = in[1];
                out[4 * x + 2] = in[0];
                // With 3 samples every pixel is opaque.
                out[4 * x + 3] = samples == 4 ? in[3] : 0xFF;
            }
            if (colour)
                colour->doIccTransformRead(out, out, uint(r.width), 1, uint(r.width) * 4, uint(r.width) * 4);
            continue;
        }
        for (int x = 0; x < r.width; ++x)
            memcpy(cmyk.data() + 4 * x, line.data() + size_t(x) * samples, 4);
        cmykRowToArgb(out, cmyk.data(), bgr.data(), r.width);
    }
    return r.height;
}

// Rows per call of the RGBA reader: a strip's or tile's rows, 256 and the
// picture's height at most, and no more than MaxRasterBytes but one row.
uint32_t rasterRows(const LvTiffReader &r, uint32_t band)
{
    // Example: 10000 pixels wide is 40000 bytes a row, so 1677 rows fit in 64 MiB and the cap of
    // 256 wins; a row over 64 MiB still gets 1.
    const qint64 fit = qMax<qint64>(1, MaxRasterBytes / (qint64(r.width) * 4));
    return uint32_t(std::min({qint64(band), qint64(256), qint64(r.height), fit}));
}

// Whether the page's sizes can be real: libtiff's strip or tile buffer within
// its allocation limit, and uncompressed rows no longer than the file.
bool plausibleSizes(const LvTiffReader &r, qint64 fileSize)
{
    // One strip or tile as libtiff sizes its buffer; 0 means its size cannot be computed.
    const uint64_t block = TIFFIsTiled(r.tiff) ? TIFFTileSize64(r.tiff) : TIFFStripSize64(r.tiff);
    if (block == 0 || block > uint64_t(MaxSingleAllocation)) {
        qCWarning(lcImageFormats, "TIFF: a strip of %llu bytes", static_cast<unsigned long long>(block));
        return false;
    }
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(r.tiff, TIFFTAG_COMPRESSION, &compression);
    // Example: 10000 x 10000 uncompressed RGB is 30000 bytes x 10000 rows = 300 MB of rows,
    // refused in a 1 MB file; compressed pages skip this check.
    const uint64_t rows = uint64_t(TIFFScanlineSize64(r.tiff)) * uint64_t(r.height);
    if (compression == COMPRESSION_NONE && rows > uint64_t(fileSize)) {
        qCWarning(lcImageFormats, "TIFF: %llu bytes of rows in a file of %lld", static_cast<unsigned long long>(rows),
                  fileSize);
        return false;
    }
    return true;
}

void putRasterRow(uchar *out, const uint32_t *in, const LvTiffReader &r, QImageMill *colour)
{
    QRgb *px = reinterpret_cast<QRgb *>(out);
    // Extra samples that are not marked as alpha do not make pixels transparent.
    const bool opaque = r.format != QImage::Format_ARGB32_Premultiplied;
    for (int x = 0; x < r.width; ++x)
        px[x] = qRgba(TIFFGetR(in[x]), TIFFGetG(in[x]), TIFFGetB(in[x]), opaque ? 255 : TIFFGetA(in[x]));
    if (colour)
        colour->doIccTransformRead(out, out, uint(r.width), 1, uint(r.width) * 4, uint(r.width) * 4);
}

// Band by band, never across a strip or a row of tiles: libtiff decodes a
// band's strips into one buffer, so a strip it cannot read would show the rows
// of the one before. A strip that decoded in part keeps its rows. Separate
// planes and tiles share a buffer in the same way within one band, so such a
// band that met an error is cleared rather than shown with a plane or a tile
// of another band's bytes.
int readRgba(LvTiffReader &r, FormatTarget &target, QImageMill *colour)
{
    TIFFRGBAImage img;
    char message[1024];
    // A refusal counts as no rows decoded, so readImage fails.
    if (!TIFFRGBAImageBegin(&img, r.tiff, 0, message)) {
        qCWarning(lcImageFormats, "TIFF: %s", message);
        return 0;
    }
    // Rows come as stored; the reader's transformation turns them.
    img.req_orientation = uint16_t(r.orientation);
    uint32_t block = 0;
    if (TIFFIsTiled(r.tiff))
        TIFFGetField(r.tiff, TIFFTAG_TILELENGTH, &block);
    else
        TIFFGetFieldDefaulted(r.tiff, TIFFTAG_ROWSPERSTRIP, &block);
    // A missing or zero tile height or strip length counts as 1 row, so the band arithmetic below
    // never divides by zero.
    block = qMax<uint32_t>(block, 1);
    const uint32_t band = rasterRows(r, block);
    uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(r.tiff, TIFFTAG_PLANARCONFIG, &planar);
    // Separate planes or tiles: an error in a band may leave buffer parts from another band, so
    // such a band is cleared whole.
    const bool sharedBuffer = planar == PLANARCONFIG_SEPARATE || TIFFIsTiled(r.tiff);
    // One band of 32-bit pixels, used again for every band.
    std::vector<uint32_t> raster(size_t(r.width) * band);
    int done = 0;
    // Ends when every row is done or the target stopped (done is Stopped).
    while (done >= 0 && done < r.height) {
        // Next strip or tile-row boundary. Example: 1000 rows per strip and bands of 256: done
        // runs 0, 256, 512, 768, then 232 rows reach 1000, so no band crosses into the next strip.
        const qint64 blockEnd = (qint64(done) / block + 1) * block;
        const int rows = int(std::min({qint64(band), qint64(r.height - done), blockEnd - done}));
        img.row_offset = done;
        img.col_offset = 0;
        // The count before the call shows whether libtiff reported an error during this band.
        const int errorsBefore = r.io.errors;
        // A failed call ends the loop; done keeps the rows finished so far.
        if (!TIFFRGBAImageGet(&img, raster.data(), uint32_t(r.width), uint32_t(rows)))
            break;
        const bool cleared = sharedBuffer && r.io.errors != errorsBefore;
        for (int i = 0; i < rows; ++i) {
            uchar *out = target.row(done + i);
            if (!out) {
                done = Stopped;
                break;
            }
            // A cleared band is transparent black but still counts as read.
            if (cleared)
                memset(out, 0, size_t(r.width) * 4);
            else
                putRasterRow(out, raster.data() + size_t(i) * size_t(r.width), r, colour);
        }
        if (done != Stopped)
            done += rows;
    }
    // Ends the RGBA reader on every way out of the loop, a stop included.
    TIFFRGBAImageEnd(&img);
    return done;
}

// A file cut short shows the rows that decoded, as the JPEG reader does;
// the rows below are cleared. False when nothing decoded or on a stop.
bool keepDecodedRows(FormatTarget &target, int decoded, const LvTiffReader &r)
{
    // Zero rows or Stopped: the read fails.
    if (decoded <= 0)
        return false;
    // Example: ARGB32 at 100 wide is 400 bytes a row; Grayscale8 is 100.
    const qint64 rowBytes = qint64(r.width) * QImage::toPixelFormat(r.format).bitsPerPixel() / 8;
    // Example: 60 of 100 rows decoded: rows 60 to 99 are zeroed and the read succeeds.
    for (int y = decoded; y < r.height; ++y) {
        uchar *out = target.row(y);
        if (!out)
            return false;
        memset(out, 0, size_t(rowBytes));
    }
    return true;
}

} // namespace

bool LvTiffHandler::read(QImage *image)
{
    return failOnBadAlloc("TIFF", [&] { return readImage(image); });
}

bool LvTiffHandler::readImage(QImage *image)
{
    // A null image or a page that did not parse fails before anything is allocated.
    if (!image || !readHeader())
        return false;
    LvTiffReader &r = *m_reader;
    // The file size is known only for random-access devices, so sequential ones skip the
    // plausibility check.
    if (!device()->isSequential() && !plausibleSizes(r, device()->size()))
        return false;
    FormatTarget target(image);
    if (!target.prepare(r.width, r.height, r.format))
        return false;
    QImageMill holder;
    // Colour work uses the target's mill when it has one, else a local QImageMill that lives only
    // for this call.
    QImageMill *colour = target.mill() ? target.mill() : &holder;
    uint16_t photometric = 0;
    TIFFGetField(r.tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    // Only RGB pages go through the profile; CMYK and grey pages ignore any ICC tag.
    const bool useIcc = !r.icc.isEmpty() && photometric == PHOTOMETRIC_RGB;
    if (useIcc)
        colour->prepareIccReadTransform(TYPE_BGRA_8, TYPE_BGRA_8, r.icc);
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(r.tiff, TIFFTAG_COMPRESSION, &compression);
    // Compressed rows only: plain rows past a cut would show the made-up bytes.
    const bool padCut = r.path != ReadPath::Rgba && compression != COMPRESSION_NONE && !device()->isSequential();
    // Up to the file's size in fill may be made up; sequential devices get none.
    r.io.padding = padCut ? device()->size() : 0;
    const int decoded = r.path == ReadPath::Rgba ? readRgba(r, target, useIcc ? colour : nullptr)
                                                 : readScanlines(r, target, useIcc ? colour : nullptr);
    // Reset so later tag reads and other pages never get fill.
    r.io.padding = 0;
    if (useIcc)
        colour->releaseIccReadTransform();
    if (!keepDecodedRows(target, decoded, r))
        return false;
    if (r.path == ReadPath::Cmyk && target.mill())
        target.mill()->setOrgFileCmyk(true);
    float resX = 0, resY = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(r.tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    // Both resolutions must be present, positive, below one million and in a real unit; otherwise
    // the image keeps the dots per metre it had.
    if (TIFFGetField(r.tiff, TIFFTAG_XRESOLUTION, &resX) && TIFFGetField(r.tiff, TIFFTAG_YRESOLUTION, &resY)
        && resX > 0 && resY > 0 && resX < 1e6f && resY < 1e6f && unit != RESUNIT_NONE) {
        // Example: 300 per inch x (1 / 0.0254) gives 11811 dots per metre; 118.11 per centimetre x
        // 100 gives the same.
        const double perMeter = unit == RESUNIT_CENTIMETER ? 100.0 : 1 / 0.0254;
        image->setDotsPerMeterX(qRound(resX * perMeter));
        image->setDotsPerMeterY(qRound(resY * perMeter));
    }
    return true;
}

namespace {

void setColourMap(TIFF *tiff, const QImage &image)
{
    // Always 256 entries; colours past the image's table stay black.
    std::vector<uint16_t> red(256, 0), green(256, 0), blue(256, 0);
    for (int i = 0; i < image.colorCount() && i < 256; ++i) {
        // Times 257 spreads 8 bits over 16: 255 becomes 65535 and 128 becomes 32896.
        red[size_t(i)] = uint16_t(qRed(image.color(i)) * 257);
        green[size_t(i)] = uint16_t(qGreen(image.color(i)) * 257);
        blue[size_t(i)] = uint16_t(qBlue(image.color(i)) * 257);
    }
    TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
}

// Sets how the pixels are stored; returns the samples per pixel.
uint16_t setPhotometric(TIFF *tiff, const QImage &image, QImage::Format rowFormat, bool cmyk)
{
    if (cmyk) {
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
        TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_CMYK);
        QByteArray profile;
        // The CMYK profile comes from QImageMill and is embedded only when it gives one.
        QImageMill::getCmykIccProfile(profile);
        if (!profile.isEmpty())
            TIFFSetField(tiff, TIFFTAG_ICCPROFILE, uint32_t(profile.size()), profile.constData());
        return 4;
    }
    if (rowFormat == QImage::Format_Grayscale8) {
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        return 1;
    }
    if (rowFormat == QImage::Format_Indexed8) {
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
        setColourMap(tiff, image);
        return 1;
    }
    // Any other row format is RGB: RGB32 writes 3 samples, the others 4 with alpha.
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    if (rowFormat == QImage::Format_RGB32)
        return 3;
    // Unassociated: the alpha is stored alongside colours that are not multiplied by it.
    const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    return 4;
}

// Returns the samples per pixel.
uint16_t setTags(TIFF *tiff, const QImage &image, QImage::Format rowFormat, bool cmyk, bool compressed)
{
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(image.width()));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(image.height()));
    // Only interleaved 8-bit samples are written, matching the rows tiffRow builds.
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    // Any CompressionRatio above 0 picks LZW; 0 or less writes plain rows.
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, compressed ? COMPRESSION_LZW : COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // Photometric and samples go in before ROWSPERSTRIP, since TIFFDefaultStripSize works from the
    // row layout set so far.
    const uint16_t samples = setPhotometric(tiff, image, rowFormat, cmyk);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    // Resolution is stored per centimetre. Example: 11811 dots per metre is written as 118.11.
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, float(image.dotsPerMeterX() / 100.0));
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, float(image.dotsPerMeterY() / 100.0));
    return samples;
}

// A row as stored: CMYK, RGB(A) from BGRA, or one sample as it is.
const uchar *tiffRow(RowSource &source, const uchar *in, bool cmyk, uint16_t samples)
{
    if (cmyk) {
        // Bytes 0, 1 and 2 of each 4-byte pixel are picked and handed, with the pixel row itself,
        // to RowSource::cmyk.
        const uchar *bgr = source.picked(in, 4, {0, 1, 2});
        return source.cmyk(bgr, in, RowSource::Ink::Plain);
    }
    if (samples == 3)
        return source.picked(in, 4, {2, 1, 0});
    if (samples == 4)
        return source.picked(in, 4, {2, 1, 0, 3});
    // Grey and indexed rows go out as they are, one byte a pixel.
    return in;
}

bool writeRows(TIFF *tiff, RowSource &source, bool cmyk, uint16_t samples)
{
    for (int y = 0; y < source.height(); ++y) {
        const uchar *in = source.row(y);
        // A row the source cannot give or libtiff cannot write ends the page; nothing after it is
        // written.
        if (!in || TIFFWriteScanline(tiff, const_cast<uchar *>(tiffRow(source, in, cmyk, samples)), uint32_t(y), 0) < 0)
            return false;
    }
    // Writes the page's directory; TIFFClose in writeImage then finishes the file.
    return TIFFWriteDirectory(tiff);
}

} // namespace

bool LvTiffHandler::write(const QImage &original)
{
    return failOnBadAlloc("TIFF", [&] { return writeImage(original); });
}

bool LvTiffHandler::writeImage(const QImage &original)
{
    RowSource source(original);
    const bool cmyk = source.saveAsCmyk();
    // CMYK takes only 32-bit rows; otherwise grey and indexed images stay 8-bit. Other formats are
    // turned into ARGB32 by take.
    const QVector<QImage::Format> taken = cmyk
        ? QVector<QImage::Format>{QImage::Format_ARGB32, QImage::Format_RGB32}
        : QVector<QImage::Format>{QImage::Format_ARGB32, QImage::Format_RGB32, QImage::Format_Grayscale8,
                                  QImage::Format_Indexed8};
    if (!source.take(taken, QImage::Format_ARGB32))
        return false;
    CountingDevice counter;
    // A Gamma option above 9 means size only: rows go to a CountingDevice and m_gamma gets the
    // byte count afterwards.
    const bool sizeOnly = m_gamma > 9.0f;
    // Padding stays 0, so readProc never makes up bytes here.
    TiffIo io{sizeOnly ? &counter : device()};
    TIFF *tiff = openTiff(&io, "w");
    if (!tiff)
        return false;
    const uint16_t samples = setTags(tiff, original, source.format(), cmyk, m_compression > 0);
    const bool ok = writeRows(tiff, source, cmyk, samples);
    // Closed before the count is read, as TIFFClose writes what libtiff still holds.
    TIFFClose(tiff);
    // Example: a file of 1000000 bytes leaves m_gamma at 1000000; a failed write leaves the Gamma
    // value as it was.
    if (ok && sizeOnly)
        m_gamma = float(counter.size());
    return ok;
}

int LvTiffHandler::imageCount() const
{
    // No pages when the device cannot be opened.
    if (!open())
        return 0;
    LvTiffReader &r = *m_reader;
    // Counted once per reader; TIFFNumberOfDirectories walks the whole directory chain.
    if (r.count < 0)
        r.count = int(TIFFNumberOfDirectories(r.tiff));
    return r.count;
}

int LvTiffHandler::currentImageNumber() const
{
    // 0 before the reader exists, which is the page libtiff opens on.
    return m_reader ? m_reader->current : 0;
}

bool LvTiffHandler::jumpToImage(int imageNumber)
{
    // imageCount opens the reader when needed, so m_reader is set past this check.
    if (imageNumber < 0 || imageNumber >= imageCount())
        return false;
    LvTiffReader &r = *m_reader;
    // Staying on the same page keeps the parsed header.
    if (imageNumber == r.current)
        return true;
    if (!TIFFSetDirectory(r.tiff, tdir_t(imageNumber))) {
        // A page that cannot be reached leaves the reader on the page it was on.
        TIFFSetDirectory(r.tiff, tdir_t(r.current));
        r.forgetPage();
        return false;
    }
    r.current = imageNumber;
    // The new page's header is parsed on the next readHeader.
    r.forgetPage();
    return true;
}

bool LvTiffHandler::jumpToNextImage()
{
    // At the last page the index is out of range and the jump fails.
    return jumpToImage(currentImageNumber() + 1);
}

QVariant LvTiffHandler::option(ImageOption option) const
{
    switch (option) {
    case CompressionRatio:
        // 1 unless setOption changed it; write uses LZW for any value above 0.
        return m_compression;
    default:
        // Other options go to formatOption with the Gamma value and a lambda that parses the
        // header when called.
        return formatOption(option, m_gamma, [this] { return header(); });
    }
}

FormatHeader LvTiffHandler::header() const
{
    // A page that does not parse gives a default FormatHeader.
    if (!readHeader())
        return {};
    // The orientation tag becomes the transformation, since rows are delivered in stored order.
    return {QSize(m_reader->width, m_reader->height), m_reader->format,
            transformationForOrientation(m_reader->orientation)};
}

void LvTiffHandler::setOption(ImageOption option, const QVariant &value)
{
    // Only CompressionRatio and Gamma are kept; other options are ignored.
    if (option == CompressionRatio)
        m_compression = value.toInt();
    else if (option == Gamma)
        m_gamma = value.toFloat();
}

bool LvTiffHandler::supportsOption(ImageOption option) const
{
    return supportsFormatOption(option, {CompressionRatio, ImageTransformation});
}
