/*
 * Reads and writes 8-bit pictures as BMP-style files whose pixel data is either raw or a
 * run-length stream of 32-bit little-endian words. A nonzero word holds a byte value in its top 8
 * bits and a run length in its low 24 bits. A zero word ends a row and is followed by a count of
 * how many consecutive rows repeat it. zrle_write tries Rle_Encode into a buffer of a tenth of the
 * pixel count and falls back to raw rows when that fails. zrle_read checks the headers and bounds
 * the memory that undescribed rows would cost, then fills the picture with Rle_Decode or the raw
 * rows, blanking whatever the data does not cover.
 */
#include <QDataStream>
#include <QDebug>
#include <QFile>
#include <QSaveFile>
#include <climits>
#include <cstring>
#include <vector>

#include "qimagemillio_p.h"

namespace {

// Run lengths live in the low 24 bits of a word: longer runs are split when encoding, and this
// value masks the length when decoding.
const quint32 MaxRunLength = 0xFFFFFF;
const int FileHeaderSize = 14;
const int InfoHeaderSize = 40;
const int DataOffset = FileHeaderSize + InfoHeaderSize;
const int DefaultDotsPerMeter = 2834;
const qint64 MaxPixels = 1073741824LL;
// Rows a file leaves out are made blank; beyond this the file is refused.
const qint64 MaxUndescribedBytes = 16 * 1024 * 1024;

void putWord(uchar *at, quint32 word)
{
    at[0] = uchar(word);
    at[1] = uchar(word >> 8);
    at[2] = uchar(word >> 16);
    at[3] = uchar(word >> 24);
}

quint32 getWord(const uchar *at)
{
    return quint32(at[0]) | quint32(at[1]) << 8 | quint32(at[2]) << 16 | quint32(at[3]) << 24;
}

// Appends words to the encoder's buffer, keeping 16 bytes of it in reserve.
class WordWriter
{
public:
    WordWriter(uchar *buffer, int size) : m_buffer(buffer), m_size(size) {}
    bool put(quint32 word)
    {
        // With bufferSize 100, words go at positions 0..80 and a put at 84 fails. Callers take
        // false to mean the encoding does not fit.
        if (m_pos >= m_size - 16)
            return false;
        putWord(m_buffer + m_pos, word);
        m_pos += 4;
        return true;
    }
    int pos() const { return m_pos; }
    uchar *at(int pos) { return m_buffer + pos; }

private:
    uchar *m_buffer;
    int m_size;
    int m_pos = 0;
};

bool encodeRow(WordWriter &out, const uchar *row, int length)
{
    int x = 0;
    while (x < length) {
        const uchar value = row[x];
        int run = 1;
        // A row of the bytes 7,7,7,0,0 encodes as the words 0x07000003 and 0x00000002. A run value
        // of 0 still gives a nonzero word, because its length is at least 1.
        while (x + run < length && row[x + run] == value && quint32(run) < MaxRunLength)
            ++run;
        if (!out.put(quint32(value) << 24 | quint32(run)))
            return false;
        x += run;
    }
    return true;
}

int dotsPerMeterOrDefault(int value)
{
    return value > 0 ? value : DefaultDotsPerMeter;
}

void writeInfoHeader(QDataStream &out, const QImageMill &image, qint32 compression)
{
    // The colour counts are written as 0 and no palette follows, which is why the pixel data
    // starts at DataOffset, right after the two headers.
    out << qint32(InfoHeaderSize) << qint32(image.width()) << qint32(image.height()) << qint16(1)
        << qint16(image.depth()) << compression << qint32(qint64(image.bytesPerLine()) * image.height())
        << qint32(dotsPerMeterOrDefault(image.dotsPerMeterX()))
        << qint32(dotsPerMeterOrDefault(image.dotsPerMeterY())) << qint32(0) << qint32(0);
}

bool writeRawRows(QIODevice &device, const QImageMill &image)
{
    // Raw rows go bottom row first, each with the full bytesPerLine including padding. zrle_read
    // reads them back in the same order.
    for (int y = image.height() - 1; y >= 0; --y) {
        const char *row = reinterpret_cast<const char *>(image.scanLineEx(y));
        if (device.write(row, image.bytesPerLine()) != image.bytesPerLine())
            return false;
    }
    return true;
}

void zeroRows(QImageMill &image, int first)
{
    for (int y = qMax(first, 0); y < image.height(); ++y)
        memset(image.scanLineEx(y), 0, size_t(image.bytesPerLine()));
}

// How many rows the run-length data describes, without decoding it.
qint64 rowsDescribed(const uchar *data, int size, int height)
{
    qint64 rows = 0;
    int pos = 0;
    while (rows < height && pos + 8 <= size) {
        const quint32 word = getWord(data + pos);
        pos += 4;
        if (word != 0)
            continue;
        // Only the count that follows a row end adds rows. A count of 0 or below still counts one
        // row, as in Rle_Decode. The pos + 8 test makes sure the count word is there.
        rows += qMax<qint64>(1, qint32(getWord(data + pos)));
        pos += 4;
    }
    return qMin<qint64>(rows, height);
}

} // namespace

int Rle_Encode(const QImageMill &image, uchar *buffer, int bufferSize)
{
    if (!buffer || image.isNull())
        return -1;
    WordWriter out(buffer, bufferSize);
    const int length = image.bytesPerLine();
    int countPos = -1;
    const uchar *previous = nullptr;
    for (int y = 0; y < image.height(); ++y) {
        const uchar *row = image.scanLineEx(y);
        // A row equal to the one just encoded is not written again; instead the repeat count at
        // countPos is raised in place.
        if (previous && countPos >= 0 && memcmp(row, previous, size_t(length)) == 0) {
            putWord(out.at(countPos), getWord(out.at(countPos)) + 1);
            continue;
        }
        // Each new row is written as its runs, a zero end word, and then a repeat count that
        // starts at 1.
        if (!encodeRow(out, row, length) || !out.put(0))
            return -1;
        countPos = out.pos();
        if (!out.put(1))
            return -1;
        previous = row;
    }
    // Returns the number of bytes used, or -1 when the stream would not fit.
    return out.pos();
}

bool Rle_Decode(QImageMill &image, const uchar *data, int size)
{
    const int height = image.height();
    const int length = image.bytesPerLine();
    int y = 0;
    int x = 0;
    int pos = 0;
    // Rows are cleared as they are begun, so skipped runs never leave stale memory.
    bool rowBegun = false;
    while (y < height && pos + 4 <= size) {
        const quint32 word = getWord(data + pos);
        pos += 4;
        uchar *row = image.scanLineEx(y);
        if (!rowBegun) {
            memset(row, 0, size_t(length));
            rowBegun = true;
        }
        if (word != 0) {
            const int run = int(word & MaxRunLength);
            // A run that would pass the row's end is dropped, and those bytes stay zero.
            if (run <= length - x) {
                memset(row + x, int(word >> 24), size_t(run));
                x += run;
            }
            continue;
        }
        // A row end with no count word after it stops decoding. The begun row keeps what was
        // decoded, and the rows after it are blanked.
        if (pos + 4 > size)
            break;
        const qint64 repeat = qMax<qint64>(1, qint32(getWord(data + pos)));
        pos += 4;
        // The repeat is cut at the last row: with height 10, y 8 and a count of 5, only row 9 is
        // copied and y becomes 10.
        const int last = int(qMin<qint64>(height - 1, y + repeat - 1));
        for (int r = y + 1; r <= last; ++r)
            memcpy(image.scanLineEx(r), row, size_t(length));
        y = last + 1;
        x = 0;
        rowBegun = false;
    }
    zeroRows(image, rowBegun ? y + 1 : y);
    // True only when the data reached every row.
    return y >= height;
}

bool zrle_write(const QString &fileName, const QImageMill &image)
{
    // Only 8-bit pictures can be stored; anything else fails before a file is made.
    if (image.isNull() || image.depth() != 8)
        return false;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const qint64 imageBytes = qint64(image.bytesPerLine()) * image.height();
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("BM", 2);
    out << qint32(imageBytes + DataOffset) << qint16(0) << qint16(0) << qint32(DataOffset);

    // Pictures under 10 pixels get capacity 0 and are always stored raw.
    const qint64 capacity = qMin<qint64>(qint64(image.height()) * image.width() / 10, INT_MAX);
    std::vector<uchar> buffer;
    int encoded = -1;
    if (capacity > 0) {
        buffer.resize(size_t(capacity));
        encoded = Rle_Encode(image, buffer.data(), int(capacity));
    }
    qDebug() << "Rle_Encode size=" << encoded;
    // Compression 1 stores the stream's byte count just before the stream.
    if (encoded > 0) {
        writeInfoHeader(out, image, 1);
        out << qint32(encoded);
        out.writeRawData(reinterpret_cast<const char *>(buffer.data()), encoded);
    } else {
        writeInfoHeader(out, image, 0);
        if (!writeRawRows(file, image)) {
            file.cancelWriting();
            return false;
        }
    }
    // A failed write leaves any existing file untouched; commit replaces it only when every write
    // succeeded.
    if (out.status() != QDataStream::Ok) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool zrle_read(const QString &fileName, QImageMill &image)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDataStream in(&file);
    in.setByteOrder(QDataStream::LittleEndian);
    const qint64 start = file.pos();

    char type[2] = {0, 0};
    qint32 fileSize = 0, dataOffset = 0;
    qint16 reserved1 = 0, reserved2 = 0;
    if (in.readRawData(type, 2) != 2)
        return false;
    in >> fileSize >> reserved1 >> reserved2 >> dataOffset;
    if (in.status() != QDataStream::Ok || type[0] != 'B' || type[1] != 'M')
        return false;
    qint32 headerSize = 0, width = 0, height = 0, compression = 0, imageSize = 0;
    qint32 dpmX = 0, dpmY = 0, coloursUsed = 0, coloursImportant = 0;
    qint16 planes = 0, bitsPerPixel = 0;
    in >> headerSize >> width >> height >> planes >> bitsPerPixel >> compression >> imageSize >> dpmX >> dpmY
        >> coloursUsed >> coloursImportant;
    if (in.status() != QDataStream::Ok)
        return false;

    const bool knownDepth = bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8 || bitsPerPixel == 16
        || bitsPerPixel == 24 || bitsPerPixel == 32;
    if (!knownDepth || planes != 1 || height == INT_MIN || width <= 0 || height == 0
        || qint64(width) * qAbs(qint64(height)) > MaxPixels)
        return false;
    // The header check accepts every depth a BMP may state, but only 8 bits are read here.
    if (file.atEnd() || bitsPerPixel != 8)
        return false;
    // The data is read from right after the info header, at the size headerSize states; dataOffset
    // is not used.
    if (!file.isSequential() && !file.seek(start + FileHeaderSize + headerSize))
        return false;

    const int rows = qAbs(height);
    // Row sizes are padded to a multiple of four bytes, so width 10 gives 12 bytes.
    const qint64 rowBytes = (qint64(width) + 3) & ~qint64(3);
    QByteArray runs;
    bool runsRead = false;
    qint64 described = 0;
    if (compression == 1) {
        qint32 size = 0;
        in >> size;
        // The stated size must fit in the file before anything is allocated for it.
        runsRead = in.status() == QDataStream::Ok && size >= 0 && size <= file.bytesAvailable();
        if (runsRead) {
            runs.resize(size);
            runsRead = file.read(runs.data(), size) == size;
        }
        // described counts the bytes of the rows the stream covers, without decoding it.
        if (runsRead)
            described = rowsDescribed(reinterpret_cast<const uchar *>(runs.constData()), runs.size(), rows) * rowBytes;
    } else if (compression == 0) {
        // For raw data, every byte left in the file counts as described.
        described = file.bytesAvailable();
    }
    // A few bytes claiming a huge picture they do not describe would cost its
    // whole memory for blank rows.
    if (rowBytes * rows - described > MaxUndescribedBytes)
        return false;
    // The sign of height is dropped, so either sign is read into the picture the same way.
    if (!QImageMill::create(image, width, rows, QImage::Format_Grayscale8))
        return false;
    image.setDotsPerMeterX(dpmX);
    image.setDotsPerMeterY(dpmY);

    const int length = image.bytesPerLine();
    if (compression == 1) {
        if (runsRead)
            Rle_Decode(image, reinterpret_cast<const uchar *>(runs.constData()), runs.size());
        else
            zeroRows(image, 0);
    } else if (compression == 0) {
        // Raw rows fill the picture from the bottom up. If a read falls short at row y, that row
        // and every row above it are zeroed below.
        int y = rows - 1;
        for (; y >= 0; --y) {
            if (file.read(reinterpret_cast<char *>(image.scanLineEx(y)), length) != length)
                break;
        }
        // Rows the file did not reach are blank rather than stale memory.
        for (int r = y; r >= 0; --r)
            memset(image.scanLineEx(r), 0, size_t(length));
    } else {
        // An unknown compression value gives a blank picture that still counts as read.
        zeroRows(image, 0);
    }
    return true;
}
