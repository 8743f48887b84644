#include "lvjpeghandler.h"

#include <QFile>
#include <QIODevice>
#include <QThread>
#include <QVariant>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>
#include <unistd.h>

#include <jpeglib.h>
#include <jerror.h>

#include "formatlog.h"
#include "formatoptions.h"
#include "formattarget.h"
#include "lvjpegband.h"
#include "lvjpegdcpixels.h"
#include "lvjpegdcscan.h"
#include "lvjpegdcsplit.h"
#include "lvjpegdecodeplan.h"
#include "lvjpegerrors.h"
#include "lvjpegreducer.h"
#include "lvjpegrestartentry.h"
#include "lvjpegrowsink.h"
#include "rowsource.h"

namespace {

const int BufferSize = 65536;

struct DeviceSource
{
    jpeg_source_mgr pub;
    QIODevice *device;
    JOCTET buffer[BufferSize];
};

void initSource(j_decompress_ptr)
{ }

boolean fillInput(j_decompress_ptr info)
{
    auto *src = reinterpret_cast<DeviceSource *>(info->src);
    const qint64 n = src->device->read(reinterpret_cast<char *>(src->buffer), BufferSize);
    if (n <= 0) {
        // A truncated file ends as if an end marker followed.
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        src->pub.bytes_in_buffer = 2;
    } else {
        src->pub.bytes_in_buffer = size_t(n);
    }
    src->pub.next_input_byte = src->buffer;
    return TRUE;
}

void skipInput(j_decompress_ptr info, long count)
{
    auto *src = reinterpret_cast<DeviceSource *>(info->src);
    while (count > long(src->pub.bytes_in_buffer)) {
        count -= long(src->pub.bytes_in_buffer);
        fillInput(info);
    }
    if (count > 0) {
        src->pub.next_input_byte += count;
        src->pub.bytes_in_buffer -= size_t(count);
    }
}

void termSource(j_decompress_ptr)
{ }

struct DeviceDestination
{
    jpeg_destination_mgr pub;
    QIODevice *device; // null: only count the bytes (size-only mode)
    qint64 written;
    JOCTET buffer[BufferSize];
};

void initDestination(j_compress_ptr info)
{
    auto *dst = reinterpret_cast<DeviceDestination *>(info->dest);
    dst->pub.next_output_byte = dst->buffer;
    dst->pub.free_in_buffer = BufferSize;
}

void flushBytes(j_compress_ptr info, size_t count)
{
    auto *dst = reinterpret_cast<DeviceDestination *>(info->dest);
    if (dst->device && dst->device->write(reinterpret_cast<const char *>(dst->buffer), qint64(count)) != qint64(count))
        ERREXIT(info, JERR_FILE_WRITE);
    dst->written += qint64(count);
}

boolean emptyOutput(j_compress_ptr info)
{
    flushBytes(info, BufferSize);
    initDestination(info);
    return TRUE;
}

void termDestination(j_compress_ptr info)
{
    auto *dst = reinterpret_cast<DeviceDestination *>(info->dest);
    flushBytes(info, BufferSize - dst->pub.free_in_buffer);
}

void dotsPerMeter(const jpeg_decompress_struct &info, QImage *image)
{
    if (info.density_unit == 1) {
        image->setDotsPerMeterX(qRound(info.X_density / 0.0254));
        image->setDotsPerMeterY(qRound(info.Y_density / 0.0254));
    } else if (info.density_unit == 2) {
        image->setDotsPerMeterX(info.X_density * 100);
        image->setDotsPerMeterY(info.Y_density * 100);
    }
}

// Pictures from this size on are decoded by two decoders at once.
const qint64 BandMinimumPixels = 6000000;
// Reduced reads of pictures from this size on (the viewer's big pictures) are
// made from DC values; thumbnails of ordinary photos keep libjpeg's read.
const qint64 DcMinimumPixels = 40000000;

// Where the second decoder writes: the rows are fixed before it starts, and
// nothing on its thread may detach the picture.
LvJpegBand::RowAt rowWriter(FormatTarget &target)
{
    if (const QImageMill *mill = target.mill())
        return [mill](int y) { return const_cast<uchar *>(mill->scanLineEx(y)); };
    uchar *bits = target.image()->bits();
    const qint64 bytesPerLine = target.image()->bytesPerLine();
    return [bits, bytesPerLine](int y) { return bits + y * bytesPerLine; };
}

} // namespace

struct LvJpegReader
{
    jpeg_decompress_struct info;
    LvJpegErrors errors;
    DeviceSource source;
    bool ok = false;
    bool consumed = false;
    QImage::Format format = QImage::Format_Invalid;
    int transformation = 0;
    QByteArray icc;
    qint64 startPos = -1;
    // The first byte of the entropy-coded data.
    qint64 dataStart = -1;
    // A read's working state is kept here, not on the stack, so that a
    // decoder error's jump passes over nothing that needs destroying and the
    // colour transforms and the second decoder still stop.
    // A reduced read goes through a reducer into the caller's picture, so
    // that the DCT-scaled rows are never held whole; a read that enlarges
    // decodes here first and its rows report progress to the caller's picture.
    bool reducing = false;
    QImageMill scaled;
    std::unique_ptr<LvJpegRowSink> sink;
    std::unique_ptr<LvJpegReducer> reducer;
    std::unique_ptr<LvJpegBand> band;

    LvJpegReader() { memset(&info, 0, sizeof info); }
    ~LvJpegReader() { jpeg_destroy_decompress(&info); }

    bool isCmyk() const { return info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK; }
    bool useIcc() const { return !isCmyk() && format != QImage::Format_Grayscale8 && !icc.isEmpty(); }
    int bytesPerPixel() const { return format == QImage::Format_Grayscale8 ? 1 : 4; }

    void endRead()
    {
        band.reset();
        sink.reset();
        reducer.reset();
        scaled = QImageMill();
        scaled.setCallback(nullptr, nullptr);
    }

    // A decoder that failed gives its memory back now, not with the handler.
    void releaseDecoder() { jpeg_destroy_decompress(&info); }
};

namespace {

// Every way out of a read runs this: its end, a decoder error's jump back into
// the read's frame (where the guard lives on) and an exception on the way out.
class ReadCleanup
{
public:
    explicit ReadCleanup(LvJpegReader &reader)
        : m_reader(reader)
    { }
    ~ReadCleanup()
    {
        m_reader.endRead();
        if (!m_delivered)
            m_reader.releaseDecoder();
    }
    ReadCleanup(const ReadCleanup &) = delete;
    ReadCleanup &operator=(const ReadCleanup &) = delete;
    void delivered() { m_delivered = true; }

private:
    LvJpegReader &m_reader;
    bool m_delivered = false;
};

// The file under a reader that owns it from its first byte, for a second decoder.
QFile *wholeFile(const LvJpegReader &r, QIODevice *device)
{
    auto *file = qobject_cast<QFile *>(device);
    if (!file || file->fileName().isEmpty() || file->handle() < 0 || r.startPos != 0 || QThread::idealThreadCount() < 2)
        return nullptr;
    return file;
}

// A reduced read's second decoder reduces its own rows.
void startBand(LvJpegReader &r)
{
    if (r.reducer)
        r.band->reduceTo(r.reducer->outputSize(), r.bytesPerPixel());
    r.band->start();
}

// Where the reader's decoder stops while the second decoder runs: the band's
// first row, or with a reducer the first row of the first output row the
// band makes alone (a row or two more).
int upperEnd(const LvJpegReader &r)
{
    return r.reducer ? r.reducer->upperEnd(r.band->firstRow()) : r.band->firstRow();
}

// Starts the second decoder on the lower rows when a full-size baseline
// decode of a large picture comes straight from a file.
void startLowerBand(LvJpegReader &r, QFile *file)
{
    const jpeg_decompress_struct &info = r.info;
    const int height = int(info.output_height);
    if (qint64(info.output_width) * height < BandMinimumPixels)
        return;
    const double bytesPerPixel = double(file->size()) / (double(info.output_width) * height);
    const int split = LvJpegBand::splitRow(height, info.max_v_samp_factor * DCTSIZE, bytesPerPixel);
    if (split <= 0 || split >= height)
        return;
    const QSize size(int(info.output_width), height);
    r.band.reset(new LvJpegBand(file->fileName(), info.out_color_space, size, split, rowWriter(r.sink->target()),
                                r.useIcc() ? r.icc : QByteArray()));
    startBand(r);
}

// Where a second decoder may enter a file with restart markers: the first
// interval starting a row of MCUs past the middle of the data. Each decoder
// reduces its own rows and the reader's also starts up, so halves of the data
// take the two threads about the same time.
LvJpegRestartEntry restartEntry(const LvJpegReader &r, const LvJpegBand::Restart &restart, qint64 fileSize)
{
    const jpeg_decompress_struct &info = r.info;
    // A scan of one component has MCUs of one block; rows of MCUs are then
    // picture rows of blocks only without subsampling.
    if (info.restart_interval == 0 || (info.comps_in_scan < 2 && info.max_v_samp_factor != 1)
        || qint64(info.image_width) * info.image_height < BandMinimumPixels || r.dataStart <= 0)
        return {};
    const LvJpegRestartEntry::Layout layout{r.dataStart, int(info.restart_interval), int(info.MCUs_per_row),
                                            int(info.MCU_rows_in_scan)};
    return LvJpegRestartEntry::find(restart.readAt, layout, r.dataStart + (fileSize - r.dataStart) / 2);
}

// Starts the second decoder at a restart interval near the middle of the
// data, at any DCT scale: none of the data above it is decoded twice.
bool startRestartBand(LvJpegReader &r, QFile *file)
{
    const jpeg_decompress_struct &info = r.info;
    const int fd = file->handle();
    LvJpegBand::Restart restart;
    restart.readAt = [fd](qint64 offset, char *to, qint64 size) {
        return qint64(pread(fd, to, size_t(size), off_t(offset)));
    };
    const LvJpegRestartEntry entry = restartEntry(r, restart, file->size());
    if (!entry.isValid())
        return false;
    const int mcuHeight = info.comps_in_scan < 2 ? DCTSIZE : info.max_v_samp_factor * DCTSIZE;
    QByteArray fileHeader(int(r.dataStart), Qt::Uninitialized);
    if (restart.readAt(0, fileHeader.data(), r.dataStart) != r.dataStart)
        return false;
    restart.header = LvJpegRestartEntry::header(fileHeader, int(info.image_height) - entry.mcuRow() * mcuHeight);
    restart.dataOffset = entry.dataOffset();
    restart.renumber = int(entry.interval() % 8);
    restart.contextRows = mcuHeight * int(info.scale_num) / int(info.scale_denom);
    const int firstRow = (entry.mcuRow() + 1) * restart.contextRows;
    if (restart.header.isEmpty() || restart.contextRows <= 0 || firstRow >= int(info.output_height))
        return false;
    const QSize size(int(info.output_width), int(info.output_height));
    r.band.reset(new LvJpegBand(file->fileName(), info.out_color_space, size, firstRow, rowWriter(r.sink->target()),
                                r.useIcc() ? r.icc : QByteArray()));
    r.band->enterAtRestart(restart, int(info.scale_num));
    startBand(r);
    qCDebug(lcImageFormats, "JPEG: rows from %d on decoded from restart interval %lld", firstRow, entry.interval());
    return true;
}

// Waits for the second decoder; progress and cancelling go on through its
// rows. A band that could not decode them (the file on disk is no longer this
// picture) leaves them to the reader's decoder: true when that is to do them.
bool finishLowerBand(LvJpegReader &r, int height)
{
    LvJpegRowSink &sink = *r.sink;
    const int bandFirst = r.band->firstRow();
    const int upper = upperEnd(r);
    const auto report = [&sink, bandFirst](int bandRows) { return sink.reach(bandFirst + bandRows); };
    // Damage above the band may change what a lone decoder makes of the rows
    // below: the reader's decoder then does them itself.
    const bool clean = r.info.err->num_warnings == 0;
    if (!clean)
        r.band->cancel();
    const bool banded = clean && !sink.isStopped() && sink.done() == upper && r.band->finish(report);
    const bool cancelled = clean && r.band->isCancelled();
    r.band.reset();
    if (banded)
        sink.skipTo(height);
    return !banded && !cancelled;
}

// The reader's reducer, fed from the top. A row's progress is reported once
// it is written: the caller may show it at once.
void makeReducer(LvJpegReader &r, const QSize &input, const QSize &wanted)
{
    FormatTarget *target = &r.sink->target();
    r.reducer.reset(new LvJpegReducer(
        input, wanted, r.bytesPerPixel(), 0, [target](int y) { return target->rowAt(y); },
        [target](int y) { return target->row(y) != nullptr; }));
    r.sink->reduceThrough(r.reducer.get());
}

// Sets the decoder to the plan's scale and output colour and starts it, once
// the region it yields is known to fit in memory.
bool startDecoder(LvJpegReader &r, const LvJpegDecodePlan &plan, QRect *region)
{
    jpeg_decompress_struct &info = r.info;
    info.out_color_space = r.format == QImage::Format_Grayscale8 ? JCS_GRAYSCALE : r.isCmyk() ? JCS_CMYK : JCS_EXT_BGRA;
    info.scale_num = unsigned(plan.scaleNumerator());
    info.scale_denom = 8;
    info.dct_method = JDCT_ISLOW;
    jpeg_calc_output_dimensions(&info);
    *region = plan.region(QSize(int(info.output_width), int(info.output_height)));
    if (r.reducing && !LvJpegReducer::reduces(region->size(), plan.wanted()))
        return false;
    const QRect held = r.reducing ? QRect(QPoint(), plan.wanted()) : *region;
    if (!fitsInMemory(plan.bytesNeeded(held, info.num_components, jpeg_has_multiple_scans(&info))))
        return false;
    info.mem->max_memory_to_use = long(qMin<qint64>(physicalMemoryBytes(), LONG_MAX));
    if (!r.sink->target().prepare(held.width(), held.height(), r.format))
        return false;
    if (r.reducing)
        makeReducer(r, region->size(), plan.wanted());
    jpeg_start_decompress(&info);
    return true;
}

// Only the columns and rows of the region are decoded. The crop starts on a
// block boundary, so a row may begin left of the region: by skipColumns.
bool cropToRegion(jpeg_decompress_struct &info, const QRect &region, int *skipColumns)
{
    const auto columns = LvJpegDecodePlan::cropColumns(region, int(info.output_width), info.max_h_samp_factor * 8);
    JDIMENSION cropX = JDIMENSION(columns.left), cropWidth = JDIMENSION(columns.width);
    if (int(cropWidth) < int(info.output_width))
        jpeg_crop_scanline(&info, &cropX, &cropWidth);
    *skipColumns = region.x() - int(cropX);
    return region.y() <= 0 || int(jpeg_skip_scanlines(&info, JDIMENSION(region.y()))) == region.y();
}

// Rows below the clip are not wanted; a read that stopped short is abandoned.
bool finishDecoder(jpeg_decompress_struct &info, const LvJpegRowSink &sink, int height)
{
    if (sink.isStopped() || sink.done() < height) {
        jpeg_abort_decompress(&info);
        return false;
    }
    if (int(info.output_scanline) < int(info.output_height))
        jpeg_abort_decompress(&info);
    else
        jpeg_finish_decompress(&info);
    return true;
}

enum class DcRead { Refused, Done, Stopped };

// Share of the data the first DC decoder takes. The second also buffers and
// replays each block's difference, which weighs more the fewer bytes a block
// takes: measured best near 0.54 at 0.04 bytes a pixel, 0.52 at 0.12.
double dcUpperShare(double bytesPerPixel)
{
    return qBound(0.5, 0.55 - 0.25 * bytesPerPixel, 0.55);
}

// Whether a reduced read of a whole large picture is made from DC values:
// at scale 1/8, in one sequential scan, grey or YCbCr without a colour profile.
bool fitsDcRead(const LvJpegReader &r, const LvJpegDecodePlan &plan, const LvJpegDcScan &scan)
{
    const jpeg_decompress_struct &info = r.info;
    return r.reducing && plan.scaleNumerator() == 1 && plan.clip() == QRect(QPoint(), plan.clip().size())
        && plan.clip().size() == QSize(int(info.image_width), int(info.image_height)) && !r.useIcc()
        && qint64(info.image_width) * info.image_height >= DcMinimumPixels && r.dataStart > 0 && scan.isValid()
        && scan.scaledSize() == QSize(int(info.output_width), int(info.output_height));
}

// The two halves of a read from DC values: the upper rows through the
// reader's reducer, the lower ones through a reducer of their own, made once
// the row they start at is known.
struct DcHalves
{
    LvJpegReader &r;
    const LvJpegDcScan &scan;
    QSize scaled;
    LvJpegDcPixels upper;
    std::unique_ptr<LvJpegReducer> lowerReducer;
    std::unique_ptr<LvJpegDcPixels> lower;
    int lowerFirst = 0;
    bool cancelled = false;

    DcHalves(LvJpegReader &reader, const LvJpegDcScan &dcScan, const QSize &size)
        : r(reader)
        , scan(dcScan)
        , scaled(size)
        , upper(dcScan, reader.reducer.get(), 0, size.height())
    { }

    LvJpegDcSplit::RowSink upperSink()
    {
        return [this](int row, const std::vector<qint16> *planes) { return upper.addRow(row, planes); };
    }

    // The lower half from row of MCUs firstRow on; the upper goes on a row or
    // two so that every output row is one reducer's.
    LvJpegDcSplit::Lower makeLower(int firstRow)
    {
        const int rowsPer = scan.rowsPerMcuRow();
        LvJpegDcSplit::Lower made;
        made.firstRow = firstRow;
        lowerFirst = qMin(scaled.height(), firstRow * rowsPer);
        const int upperInput = r.reducer->upperEnd(lowerFirst);
        upper.setRowEnd(upperInput);
        made.upperEnd = (upperInput + rowsPer - 1) / rowsPer;
        lowerReducer.reset(new LvJpegReducer(scaled, r.reducer->outputSize(), r.bytesPerPixel(), lowerFirst,
                                             rowWriter(r.sink->target())));
        lower.reset(new LvJpegDcPixels(scan, lowerReducer.get(), lowerFirst, scaled.height()));
        LvJpegDcPixels *pixels = lower.get();
        made.sink = [pixels](int row, const std::vector<qint16> *planes) { return pixels->addRow(row, planes); };
        return made;
    }

    bool report(int rows)
    {
        cancelled = cancelled || !r.sink->reach(qMin(scaled.height(), lowerFirst + rows * scan.rowsPerMcuRow()));
        return !cancelled;
    }

    bool stopped() const { return cancelled || upper.isStopped() || (lower && lower->isStopped()); }
};

// The reduced picture from DC values decoded by two threads, the second
// entering at a restart marker past the middle of the data or, without
// markers, mid-data. Damaged data is left to libjpeg, which the reader's
// decoder then does from the top through a fresh reducer.
DcRead readFromDc(LvJpegReader &r, QFile *file, const LvJpegDecodePlan &plan, const QSize &scaled)
{
    const LvJpegDcScan scan(r.info);
    if (!fitsDcRead(r, plan, scan))
        return DcRead::Refused;
    const int fd = file->handle();
    const LvJpegDcSplit::ReadAt read = [fd](qint64 offset, char *to, qint64 size) {
        return qint64(pread(fd, to, size_t(size), off_t(offset)));
    };
    LvJpegDcSplit split(scan, read, r.dataStart);
    DcHalves halves(r, scan, scaled);
    const auto report = [&halves](int rows) { return halves.report(rows); };
    const qint64 data = file->size() - r.dataStart;
    bool ok = false;
    if (scan.restartInterval() > 0) {
        const LvJpegRestartEntry::Layout layout{r.dataStart, scan.restartInterval(), scan.mcusPerRow(), scan.mcuRows()};
        const LvJpegRestartEntry entry = LvJpegRestartEntry::find(read, layout, r.dataStart + data / 2);
        if (!entry.isValid())
            return DcRead::Refused;
        ok = split.decodeFromRestart(entry.dataOffset(), entry.interval(), halves.upperSink(),
                                     halves.makeLower(entry.mcuRow()), report);
    } else {
        const double bytesPerPixel = double(data) / (double(r.info.image_width) * r.info.image_height);
        const qint64 middle = r.dataStart + qint64(double(data) * dcUpperShare(bytesPerPixel));
        ok = split.decodeSplit(
            middle, halves.upperSink(), [&halves](int row) { return halves.makeLower(row + 1); }, report);
    }
    qCDebug(lcImageFormats, "JPEG: DC values decoded by two threads, the second from MCU %lld", split.meetingIndex());
    if (ok)
        return DcRead::Done;
    if (halves.stopped())
        return DcRead::Stopped;
    qCDebug(lcImageFormats, "JPEG: damaged data left to libjpeg");
    makeReducer(r, scaled, plan.wanted());
    return DcRead::Refused;
}

bool decodeRows(LvJpegReader &r, QIODevice *device, const LvJpegDecodePlan &plan)
{
    QRect region;
    int skipColumns = 0;
    if (!startDecoder(r, plan, &region) || !cropToRegion(r.info, region, &skipColumns))
        return false;
    r.sink->start(r.info, region.width(), skipColumns, r.useIcc() ? &r.icc : nullptr);
    const bool wholeRows = region == QRect(0, 0, int(r.info.output_width), int(r.info.output_height));
    QFile *file = wholeFile(r, device);
    const bool split = file && r.sink->isPlain() && wholeRows && !jpeg_has_multiple_scans(&r.info);
    const DcRead dc = split ? readFromDc(r, file, plan, region.size()) : DcRead::Refused;
    if (dc != DcRead::Refused) {
        if (dc == DcRead::Done)
            r.sink->skipTo(region.height());
        r.sink->releaseColour();
        return finishDecoder(r.info, *r.sink, region.height());
    }
    if (split && !startRestartBand(r, file) && plan.isWholePicture())
        startLowerBand(r, file);
    r.sink->decode(&r.info, r.band ? upperEnd(r) : region.height());
    if (r.band && finishLowerBand(r, region.height()))
        r.sink->decode(&r.info, region.height());
    r.sink->releaseColour();
    return finishDecoder(r.info, *r.sink, region.height());
}

// Hands the rows over at the asked size, with the file's CMYK origin and resolution.
void deliver(LvJpegReader &r, const LvJpegDecodePlan &plan, QImage *image)
{
    if (r.isCmyk() && r.sink->target().mill())
        r.sink->target().mill()->setOrgFileCmyk(true);
    if (plan.isScaled() && !r.reducing) {
        // The toolkit's smooth enlargement where the decoded rows are one plain picture.
        const QImage &plain = r.scaled;
        const QSize wanted = plan.wanted();
        FormatTarget(image).assign(r.scaled.isBigImage()
                                       ? r.scaled.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                       : plain.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        if (r.isCmyk() && QImageMill::getQimageMill(image))
            QImageMill::getQimageMill(image)->setOrgFileCmyk(true);
    }
    if (image->isDetached())
        dotsPerMeter(r.info, image);
}

} // namespace

LvJpegHandler::LvJpegHandler() = default;
LvJpegHandler::~LvJpegHandler() = default;

bool LvJpegHandler::canRead(QIODevice *device)
{
    return device && device->peek(3) == QByteArray("\xFF\xD8\xFF", 3);
}

bool LvJpegHandler::canRead() const
{
    return canReadFormat(*this, bool(m_reader), canRead, "jpeg");
}

bool LvJpegHandler::readHeader() const
{
    if (m_reader)
        return m_reader->ok;
    if (!device())
        return false;
    m_reader.reset(new LvJpegReader);
    LvJpegReader &r = *m_reader;
    r.errors.install(reinterpret_cast<j_common_ptr>(&r.info));
    if (setjmp(r.errors.jump)) {
        r.releaseDecoder();
        return false;
    }
    jpeg_create_decompress(&r.info);
    r.source.device = device();
    r.startPos = device()->pos();
    r.source.pub.init_source = initSource;
    r.source.pub.fill_input_buffer = fillInput;
    r.source.pub.skip_input_data = skipInput;
    r.source.pub.resync_to_restart = jpeg_resync_to_restart;
    r.source.pub.term_source = termSource;
    r.source.pub.bytes_in_buffer = 0;
    r.source.pub.next_input_byte = nullptr;
    r.info.src = &r.source.pub;
    jpeg_save_markers(&r.info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&r.info, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&r.info, TRUE);
    r.dataStart = device()->pos() - qint64(r.source.pub.bytes_in_buffer);

    for (jpeg_saved_marker_ptr m = r.info.marker_list; m; m = m->next) {
        if (m->marker == JPEG_APP0 + 1 && !r.transformation)
            r.transformation = transformationForOrientation(exifOrientation(m->data, int(m->data_length)));
    }
    JOCTET *icc = nullptr;
    unsigned int iccLength = 0;
    if (jpeg_read_icc_profile(&r.info, &icc, &iccLength) && icc) {
        r.icc = QByteArray(reinterpret_cast<const char *>(icc), int(iccLength));
        free(icc);
    }
    r.format = r.info.num_components == 1 ? QImage::Format_Grayscale8 : QImage::Format_ARGB32;
    r.ok = r.info.image_width > 0 && r.info.image_height > 0;
    return r.ok;
}

// A decoder error jumps back into readImage(), past nothing that needs destroying.
static_assert(std::is_trivially_destructible<LvJpegDecodePlan>::value, "the plan lives in the decoder's jump frame");

bool LvJpegHandler::read(QImage *image)
{
    return failOnBadAlloc("JPEG", [&] { return readImage(image); });
}

bool LvJpegHandler::readImage(QImage *image)
{
    if (!image || !readHeader() || m_reader->consumed)
        return false;
    LvJpegReader &r = *m_reader;
    r.consumed = true;
    const LvJpegDecodePlan plan(QSize(int(r.info.image_width), int(r.info.image_height)), m_clipRect, m_scaledSize);
    if (plan.isEmpty())
        return false;
    // A damaged file or a refused allocation stops the decoder midway; the
    // colour transform, the second decoder and libjpeg's memory must not outlive it.
    ReadCleanup cleanup(r);
    r.reducing = plan.isScaled() && LvJpegReducer::reduces(plan.clip().size(), plan.wanted());
    const bool enlarging = plan.isScaled() && !r.reducing;
    if (const QImageMill *caller = QImageMill::getQimageMill(image); caller && enlarging)
        r.scaled.copyCallback(*caller);
    r.sink.reset(new LvJpegRowSink(FormatTarget(enlarging ? &r.scaled : image)));
    if (setjmp(r.errors.jump))
        return false;
    if (!decodeRows(r, device(), plan))
        return false;
    deliver(r, plan, image);
    cleanup.delivered();
    return true;
}

namespace {

// What a write needs besides the rows, gathered before the encoder starts so
// that an encoder error jumps past nothing that needs destroying.
struct JpegWrite
{
    QImage::Format format; // of the rows handed out
    bool cmyk;
    int quality;
    bool progressive;
    bool optimize;
    int dotsPerMeterX;
    int dotsPerMeterY;
    QVector<QRgb> table;
    QByteArray profile;
};

void setInput(jpeg_compress_struct &info, const JpegWrite &w)
{
    if (w.cmyk) {
        info.input_components = 4;
        info.in_color_space = JCS_CMYK;
    } else if (w.format == QImage::Format_Grayscale8) {
        info.input_components = 1;
        info.in_color_space = JCS_GRAYSCALE;
    } else if (w.format == QImage::Format_RGB888) {
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
    } else {
        info.input_components = 4;
        info.in_color_space = JCS_EXT_BGRX;
    }
}

void setParameters(jpeg_compress_struct &info, const JpegWrite &w)
{
    jpeg_set_defaults(&info);
    if (w.cmyk)
        jpeg_set_colorspace(&info, JCS_CMYK);
    jpeg_set_quality(&info, w.quality >= 0 ? qMin(w.quality, 100) : 75, TRUE);
    if (w.progressive)
        jpeg_simple_progression(&info);
    info.optimize_coding = w.optimize ? TRUE : FALSE;
    info.density_unit = 1;
    info.X_density = UINT16(qBound(1, qRound(w.dotsPerMeterX * 0.0254), 65535));
    info.Y_density = UINT16(qBound(1, qRound(w.dotsPerMeterY * 0.0254), 65535));
}

// A row as libjpeg takes it: palette pixels expanded, CMYK made from BGR.
const uchar *jpegRow(RowSource &source, const uchar *in, const JpegWrite &w)
{
    const uchar *line = w.format == QImage::Format_Indexed8 ? source.expanded(in, w.table) : in;
    if (!w.cmyk)
        return line;
    const uchar *bgr =
        w.format == QImage::Format_RGB888 ? source.picked(line, 3, {2, 1, 0}) : source.picked(line, 4, {0, 1, 2});
    return source.cmyk(bgr, in, RowSource::Ink::Inverted);
}

bool compress(jpeg_compress_struct &info, RowSource &source, const JpegWrite &w)
{
    info.image_width = JDIMENSION(source.width());
    info.image_height = JDIMENSION(source.height());
    setInput(info, w);
    setParameters(info, w);
    jpeg_start_compress(&info, TRUE);
    if (w.cmyk && !w.profile.isEmpty())
        jpeg_write_icc_profile(&info, reinterpret_cast<const JOCTET *>(w.profile.constData()),
                               unsigned(w.profile.size()));
    for (int y = 0; y < source.height(); ++y) {
        const uchar *in = source.row(y);
        if (!in)
            return false;
        JSAMPROW row = const_cast<JSAMPROW>(jpegRow(source, in, w));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

// The encoder is destroyed on every way out of its jump frame: the end, an
// encoder error's jump back, and an exception from the rows (out of memory).
struct CompressCleanup
{
    jpeg_compress_struct *info;
    ~CompressCleanup() { jpeg_destroy_compress(info); }
};

// The encoder's jump frame.
bool encode(RowSource &source, const JpegWrite &w, DeviceDestination *dest)
{
    jpeg_compress_struct info;
    memset(&info, 0, sizeof info);
    LvJpegErrors errors;
    errors.install(reinterpret_cast<j_common_ptr>(&info));
    const CompressCleanup cleanup{&info};
    if (setjmp(errors.jump))
        return false;
    jpeg_create_compress(&info);
    dest->pub.init_destination = initDestination;
    dest->pub.empty_output_buffer = emptyOutput;
    dest->pub.term_destination = termDestination;
    info.dest = &dest->pub;
    return compress(info, source, w);
}

} // namespace

bool LvJpegHandler::write(const QImage &original)
{
    return failOnBadAlloc("JPEG", [&] { return writeImage(original); });
}

bool LvJpegHandler::writeImage(const QImage &original)
{
    RowSource source(original);
    JpegWrite w{original.format(),
                source.saveAsCmyk(),
                m_quality,
                m_progressive,
                m_optimize,
                original.dotsPerMeterX(),
                original.dotsPerMeterY(),
                original.colorTable(),
                QByteArray()};
    // CMYK goes through a transform made for the rows as handed out, and
    // the colour library has one for RGB rows only: others are converted.
    QVector<QImage::Format> taken{QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_RGB888};
    if (!w.cmyk)
        taken << QImage::Format_ARGB32_Premultiplied << QImage::Format_Indexed8 << QImage::Format_Grayscale8;
    if (!source.take(taken, QImage::Format_RGB32))
        return false;
    w.format = source.format();
    if (w.cmyk)
        QImageMill::getCmykIccProfile(w.profile);
    const bool sizeOnly = m_gamma > 9.0f;
    std::unique_ptr<DeviceDestination> dest(new DeviceDestination);
    dest->device = sizeOnly ? nullptr : device();
    dest->written = 0;
    const bool ok = encode(source, w, dest.get());
    if (ok && sizeOnly)
        m_gamma = float(dest->written);
    return ok;
}

QVariant LvJpegHandler::option(ImageOption option) const
{
    switch (option) {
    case Quality:
        return m_quality;
    case OptimizedWrite:
        return m_optimize;
    case ProgressiveScanWrite:
        return m_progressive;
    case ScaledSize:
        return m_scaledSize;
    case ClipRect:
        return m_clipRect;
    default:
        return formatOption(option, m_gamma, [this] { return header(); });
    }
}

FormatHeader LvJpegHandler::header() const
{
    if (!readHeader())
        return {};
    return {QSize(int(m_reader->info.image_width), int(m_reader->info.image_height)), m_reader->format,
            m_reader->transformation};
}

void LvJpegHandler::setOption(ImageOption option, const QVariant &value)
{
    switch (option) {
    case Quality:
        m_quality = value.toInt();
        break;
    case Gamma:
        m_gamma = value.toFloat();
        break;
    case OptimizedWrite:
        m_optimize = value.toBool();
        break;
    case ProgressiveScanWrite:
        m_progressive = value.toBool();
        break;
    case ScaledSize:
        m_scaledSize = value.toSize();
        break;
    case ClipRect:
        m_clipRect = value.toRect();
        break;
    default:
        break;
    }
}

bool LvJpegHandler::supportsOption(ImageOption option) const
{
    return supportsFormatOption(
        option, {Quality, OptimizedWrite, ProgressiveScanWrite, ScaledSize, ClipRect, ImageTransformation});
}
