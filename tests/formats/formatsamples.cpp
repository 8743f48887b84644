/*
 * Builds sample files of the QOI, GIMP XCF and OpenEXR layouts byte by byte from a QImage, and
 * runs an installed command-line converter for other formats. Each writer first converts the
 * picture to a fixed pixel format, so it can take bytes straight from scan lines. It then streams
 * the fields through a QDataStream, which is big-endian unless the writer switches it to
 * little-endian. The XCF and OpenEXR writers put the stream on a QBuffer, so pointer fields can be
 * patched, or offsets computed, from buffer positions. convertWith saves the picture as PNG beside
 * the target and hands both paths to the tool.
 */
#include "formatsamples.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {
// Byte order R, G, B, A in memory whatever the source format, so the writers find channel c of
// pixel x at byte x * 4 + c.
QImage rgba(const QImage &picture)
{
    return picture.convertToFormat(QImage::Format_RGBA8888);
}

// One OpenEXR header attribute: the name and the type, each copied with its terminating NUL, then
// the value's length as a 32-bit integer in the stream's byte order, which exr sets to
// little-endian, then the value bytes.
void putAttribute(QDataStream &out, const char *name, const char *type, const QByteArray &value)
{
    out.writeRawData(name, int(qstrlen(name)) + 1);
    out.writeRawData(type, int(qstrlen(type)) + 1);
    out << qint32(value.size());
    out.writeRawData(value.constData(), value.size());
}

// Each value becomes 4 little-endian bytes, so {2, 0, 1, 1} gives 16 bytes.
QByteArray littleEndian(const std::initializer_list<qint32> &values)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    for (qint32 value : values)
        out << value;
    return bytes;
}

QByteArray littleEndianFloats(const std::initializer_list<float> &values)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    // Without SinglePrecision, QDataStream writes every float as an 8-byte double.
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    for (float value : values)
        out << value;
    return bytes;
}

// One channel of a tile as a single long literal run.
void putTileChannel(QDataStream &out, const QImage &picture, const QRect &tile, int channel)
{
    // A full 64 x 64 tile gives 4096 values, which fits the 16-bit count written after the 128
    // marker. An edge tile of a 300-pixel-wide picture, starting at x = 256, is 44 wide.
    const int count = tile.width() * tile.height();
    out << quint8(128) << quint16(count);
    // QRect's bottom() and right() are inclusive, hence the <= in both loops.
    for (int y = tile.top(); y <= tile.bottom(); ++y) {
        const uchar *line = picture.constScanLine(y);
        for (int x = tile.left(); x <= tile.right(); ++x)
            out << quint8(line[x * 4 + channel]);
    }
}
} // namespace

namespace FormatSamples {

QByteArray qoi(const QImage &picture)
{
    const QImage image = rgba(picture);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Header: the four-byte tag, width and height as big-endian 32-bit values, then 4 channels and
    // colour-space byte 0.
    out.writeRawData("qoif", 4);
    out << quint32(image.width()) << quint32(image.height()) << quint8(4) << quint8(0);
    for (int y = 0; y < image.height(); ++y) {
        const uchar *line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            // Every pixel is tag byte 0xff followed by its R, G, B and A bytes, so no run, index
            // or difference chunks appear and the data is 5 bytes per pixel.
            out << quint8(0xff);
            out.writeRawData(reinterpret_cast<const char *>(line + x * 4), 4);
        }
    }
    // An eight-byte trailer follows the last pixel.
    out.writeRawData("\0\0\0\0\0\0\0\1", 8);
    return bytes;
}

QByteArray xcf(const QImage &picture)
{
    constexpr int kTile = 64;
    enum : quint32 { PropEnd = 0, PropOpacity = 6, PropVisible = 8, PropOffsets = 15, PropCompression = 17 };
    const QImage image = rgba(picture);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    out.writeRawData("gimp xcf file", 14);
    out << quint32(image.width()) << quint32(image.height()) << quint32(0); // RGB
    out << PropCompression << quint32(1) << quint8(1) << PropEnd << quint32(0); // run-length tiles
    // Each pointer is first written as a zero placeholder and its position is kept. The position
    // of the structure it should point to is kept too, and patch fills the placeholders in once
    // everything is written.
    const qint64 layerPointer = buffer.pos();
    // The first word is the layer pointer, patched later; the two zeros end the layer list and the
    // channel list.
    out << quint32(0) << quint32(0) << quint32(0); // one layer, no channels
    const quint32 layer = quint32(buffer.pos());
    const QByteArray name("Background");
    out << quint32(image.width()) << quint32(image.height()) << quint32(1); // RGBA
    out << quint32(name.size() + 1);
    out.writeRawData(name.constData(), name.size() + 1);
    out << PropOpacity << quint32(4) << quint32(255) << PropVisible << quint32(4) << quint32(1);
    out << PropOffsets << quint32(8) << qint32(0) << qint32(0) << PropEnd << quint32(0);
    const qint64 hierarchyPointer = buffer.pos();
    // The hierarchy pointer, patched later, then a zero mask pointer.
    out << quint32(0) << quint32(0); // hierarchy, no mask
    const quint32 hierarchy = quint32(buffer.pos());
    // 4 is the bytes per pixel of the RGBA layer.
    out << quint32(image.width()) << quint32(image.height()) << quint32(4);
    const qint64 levelPointer = buffer.pos();
    // The level pointer, patched later, then a zero that ends the level list.
    out << quint32(0) << quint32(0);
    const quint32 level = quint32(buffer.pos());
    out << quint32(image.width()) << quint32(image.height());
    QVector<QRect> tiles;
    // Tiles go row by row. A 300 x 200 picture gives 5 columns by 4 rows, 20 tiles; the right
    // column is 44 wide and the bottom row 8 high.
    for (int y = 0; y < image.height(); y += kTile) {
        for (int x = 0; x < image.width(); x += kTile)
            tiles << QRect(x, y, qMin(kTile, image.width() - x), qMin(kTile, image.height() - y));
    }
    const qint64 tilePointers = buffer.pos();
    // One slot more than there are tiles. The patching below fills only the first tiles.size()
    // slots, so the last stays zero and ends the list: 21 words for 20 tiles.
    for (int i = 0; i <= tiles.size(); ++i)
        out << quint32(0);
    QVector<quint32> tileOffsets;
    for (const QRect &tile : qAsConst(tiles)) {
        tileOffsets << quint32(buffer.pos());
        // A tile's data is its four channels one after another: R, G, B, then A.
        for (int channel = 0; channel < 4; ++channel)
            putTileChannel(out, image, tile, channel);
    }
    // Seeking back and writing overwrites 4 bytes in place; the bytes after them stay, so the file
    // keeps its length.
    const auto patch = [&](qint64 at, quint32 value) {
        buffer.seek(at);
        out << value;
    };
    patch(layerPointer, layer);
    patch(hierarchyPointer, hierarchy);
    patch(levelPointer, level);
    for (int i = 0; i < tileOffsets.size(); ++i)
        patch(tilePointers + 4 * i, tileOffsets[i]);
    return bytes;
}

QByteArray exr(const QImage &picture)
{
    // RGB32 lines are QRgb words with blue, green and red at bits 0, 8 and 16, which the shifts
    // below read.
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const int width = image.width();
    const int height = image.height();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    out << quint32(20000630) << quint32(2); // magic number, version 2 with scan lines
    QByteArray channels;
    // append(channel, 2) copies the letter and its NUL. The names go in the order B, G, R, the
    // same order as each line's data below.
    for (const char *channel : {"B", "G", "R"}) {
        channels.append(channel, 2);
        channels += littleEndian({2, 0, 1, 1}); // float, not linear (and 3 reserved bytes), no subsampling
    }
    // A final NUL ends the channel list.
    channels.append('\0');
    putAttribute(out, "channels", "chlist", channels);
    putAttribute(out, "compression", "compression", QByteArray(1, '\0'));
    // The window's corners are inclusive, so a 300 x 200 picture gives (0, 0, 299, 199).
    const QByteArray window = littleEndian({0, 0, width - 1, height - 1});
    putAttribute(out, "dataWindow", "box2i", window);
    putAttribute(out, "displayWindow", "box2i", window);
    putAttribute(out, "lineOrder", "lineOrder", QByteArray(1, '\0'));
    putAttribute(out, "pixelAspectRatio", "float", littleEndianFloats({1.0f}));
    putAttribute(out, "screenWindowCenter", "v2f", littleEndianFloats({0.0f, 0.0f}));
    putAttribute(out, "screenWindowWidth", "float", littleEndianFloats({1.0f}));
    // A zero byte ends the header's attributes.
    out << quint8(0);
    // Each line block holds its y and its byte count (4 + 4 bytes), then three floats per pixel. A
    // width of 300 gives 8 + 3600 = 3608 bytes.
    const qint64 lineBytes = 4 + 4 + qint64(width) * 3 * 4;
    // Lines start after the offset table, which has one 8-byte entry per line. For 200 lines that
    // is 1600 bytes past the header's end.
    const qint64 firstLine = buffer.pos() + qint64(height) * 8;
    for (int y = 0; y < height; ++y)
        out << quint64(firstLine + y * lineBytes);
    for (int y = 0; y < height; ++y) {
        out << qint32(y) << qint32(width * 3 * 4);
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (const int shift : {0, 8, 16}) { // blue, green, red
            // Each channel byte is divided by 255, so 255 gives 1.0 and 128 about 0.502.
            for (int x = 0; x < width; ++x)
                out << float(((line[x] >> shift) & 0xff) / 255.0);
        }
    }
    return bytes;
}

QString convertWith(const QString &tool, const QStringList &arguments, const QImage &picture, const QString &target)
{
    // A tool not found on PATH yields a message, which the header defines as failure, without
    // anything being written.
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return tool + QStringLiteral(" is not installed");
    // The PNG goes beside the target; QImage::save picks its format from the suffix.
    const QString source = target + QStringLiteral(".png");
    if (!picture.save(source))
        return QStringLiteral("cannot write ") + source;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The tool gets the caller's arguments, then the source, then the target.
    process.start(program, QStringList(arguments) << source << target);
    // Failure is a 60 s timeout (which also covers a process that never started), a nonzero exit,
    // or a target that is empty or absent (size 0). Merged channels let readAll return the tool's
    // error and normal output together. On these paths the PNG stays on disk.
    if (!process.waitForFinished(60000) || process.exitCode() != 0 || !QFileInfo(target).size())
        return tool + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAll());
    // Reached only on success.
    QFile::remove(source);
    return {};
}

} // namespace FormatSamples
