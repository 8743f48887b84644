// Where a second JPEG decoder enters the data at a restart marker, and the
// header made for it. The first eight bytes give the layout (restart interval,
// MCUs a row, rows of MCUs, the rows left for the header); the rest is a JPEG
// file, whose data starts after its first start-of-scan segment (or at once).
// Checked: an entry is the byte after a restart marker, in the data, past the
// asked byte, on a row of MCUs; a header differs from the file's only in the
// frame's height.

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lvjpegrestartentry.h"

namespace {
const size_t LayoutBytes = 8;

int u16(const uint8_t *at)
{
    return (at[0] << 8) | at[1];
}

// The end of the first start-of-scan segment, or 0.
int dataStart(const QByteArray &file)
{
    const int sos = file.indexOf("\xFF\xDA");
    if (sos < 0 || sos + 4 > file.size())
        return 0;
    const int end = sos + 2 + ((uchar(file[sos + 2]) << 8) | uchar(file[sos + 3]));
    return end <= file.size() ? end : 0;
}

void checkEntry(const QByteArray &data, const LvJpegRestartEntry::Layout &layout, qint64 fromByte)
{
    const auto read = [&data](qint64 offset, char *to, qint64 size) -> qint64 {
        if (offset < 0 || offset >= data.size())
            return 0;
        const qint64 n = qMin<qint64>(size, data.size() - offset);
        memcpy(to, data.constData() + offset, size_t(n));
        return n;
    };
    const LvJpegRestartEntry entry = LvJpegRestartEntry::find(read, layout, fromByte);
    if (!entry.isValid())
        return;
    const qint64 at = entry.dataOffset();
    if (at < layout.dataStart + 2 || at > data.size() || at < fromByte || uchar(data[int(at - 2)]) != 0xFF
        || (uchar(data[int(at - 1)]) & 0xF8) != 0xD0)
        abort();
    if (entry.mcuRow() <= 0 || entry.mcuRow() >= layout.mcuRows
        || entry.interval() * layout.restartInterval != qint64(entry.mcuRow()) * layout.mcusPerRow)
        abort();
}

void checkHeader(const QByteArray &data, int rowsLeft)
{
    const QByteArray header = LvJpegRestartEntry::header(data, rowsLeft);
    if (header.isEmpty())
        return;
    if (header.size() != data.size())
        abort();
    int changed = 0;
    for (int i = 0; i < data.size(); ++i)
        changed += header[i] != data[i];
    if (changed > 2)
        abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    if (size < LayoutBytes)
        return 0;
    const QByteArray data(reinterpret_cast<const char *>(bytes + LayoutBytes), int(size - LayoutBytes));
    const int start = dataStart(data);
    const LvJpegRestartEntry::Layout layout{start, u16(bytes), u16(bytes + 2), u16(bytes + 4)};
    checkEntry(data, layout, start + (data.size() - start) / 2);
    checkHeader(start > 0 ? data.left(start) : data, u16(bytes + 6));
    return 0;
}
