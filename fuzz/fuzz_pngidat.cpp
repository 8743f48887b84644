// The PNG plug-in's whole-stream read against libpng's row-by-row read: the
// input is a picture's layout and then its IDAT data, wrapped here in a PNG
// with good chunk CRCs (so the fuzzer reaches the inflating and unfiltering
// instead of failing CRCs); both ways must agree on success and on every byte
// (one known leniency of libdeflate's aside, below).
//   byte 0: colour type (0, 2, 3, 4, 6 chosen by value), byte 1: 8 or 16 bits,
//   bytes 2-3: width and height (1-64), then the zlib stream.

#include <QImage>
#include <QtEndian>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <zlib.h>

#include "fuzzsetup.h"
#include "lvonewaydevice.h"
#include "lvpngchunk.h"
#include "lvpnghandler.h"

namespace {

QByteArray png(const uint8_t *data, size_t size)
{
    static const int types[] = {0, 2, 3, 4, 6};
    const int type = types[data[0] % 5];
    const int depth = type == 3 || data[1] % 2 ? 8 : 16;
    QByteArray ihdr(13, '\0');
    qToBigEndian(quint32(data[2] % 64 + 1), ihdr.data());
    qToBigEndian(quint32(data[3] % 64 + 1), ihdr.data() + 4);
    ihdr[8] = char(depth);
    ihdr[9] = char(type);
    QByteArray file = LvPngChunk::signature();
    file += LvPngChunk::make("IHDR", ihdr);
    if (type == 3) {
        QByteArray palette(3 * 200, '\0');
        for (int i = 0; i < palette.size(); ++i)
            palette[i] = char(i * 7);
        file += LvPngChunk::make("PLTE", palette);
    }
    // Two IDAT chunks when there is enough data, as most encoders write several.
    const QByteArray idat(reinterpret_cast<const char *>(data) + 4, int(size - 4));
    file += LvPngChunk::make("IDAT", idat.left(idat.size() / 2));
    file += LvPngChunk::make("IDAT", idat.mid(idat.size() / 2));
    return file + LvPngChunk::make("IEND", QByteArray());
}

bool zlibReads(const uint8_t *data, size_t size)
{
    z_stream stream = {};
    if (inflateInit(&stream) != Z_OK)
        return false;
    static unsigned char sink[1 << 16];
    stream.next_in = const_cast<Bytef *>(data);
    stream.avail_in = uInt(size);
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = sink;
        stream.avail_out = sizeof sink;
        result = inflate(&stream, Z_NO_FLUSH);
    }
    inflateEnd(&stream);
    return result != Z_DATA_ERROR;
}

bool read(const QByteArray &file, bool oneWay, QImage *image)
{
    const std::unique_ptr<QIODevice> device = LvOneWayDevice::open(file, oneWay);
    LvPngHandler handler;
    handler.setDevice(device.get());
    return handler.canRead() && handler.read(image);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setUpFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 5)
        return 0;
    const QByteArray file = png(data, size);
    QImage whole, rows;
    const bool wholeOk = read(file, false, &whole);
    const bool rowsOk = read(file, true, &rows);
    // libdeflate reads the reserved length codes 286 and 287 as 258 where
    // zlib refuses them; the whole-stream read then shows what the Adler-32
    // vouches for. Any other disagreement is a fault.
    if (wholeOk != rowsOk && !(wholeOk && !zlibReads(data + 4, size - 4)))
        __builtin_trap();
    if (wholeOk && rowsOk && (whole.format() != rows.format() || whole.size() != rows.size() || whole != rows))
        __builtin_trap();
    return 0;
}
