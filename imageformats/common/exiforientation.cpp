#include <cstring>

#include "formattarget.h"

namespace {
int typeSize(int type)
{
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
    }
}
} // namespace

int tiffOrientation(const uchar *tiff, int length)
{
    if (!tiff || length < 8)
        return 0;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M'))
        return 0;
    auto u16 = [&](int at) { return little ? tiff[at] | tiff[at + 1] << 8 : tiff[at] << 8 | tiff[at + 1]; };
    auto u32 = [&](int at) {
        return little ? quint32(u16(at)) | quint32(u16(at + 2)) << 16 : quint32(u16(at)) << 16 | quint32(u16(at + 2));
    };
    const quint32 ifd = u32(4);
    if (ifd > quint32(length - 2))
        return 0;
    const int count = u16(int(ifd));
    for (int i = 0; i < count; ++i) {
        const qint64 entry = qint64(ifd) + 2 + qint64(i) * 12;
        if (entry + 12 > length)
            return 0;
        if (u16(int(entry)) != 0x0112)
            continue;
        // An entry of no known type, or whose value lies outside the block, is
        // no entry. The first other one decides: one value, read by its own
        // type (a SHORT as the tag defines it; a BYTE, LONG or signed one from
        // careless writers).
        const qint64 size = qint64(typeSize(u16(int(entry) + 2))) * u32(int(entry) + 4);
        if (size == 0 || (size > 4 && qint64(u32(int(entry) + 8)) + size > length))
            continue;
        if (u32(int(entry) + 4) != 1)
            return 0;
        quint32 value = 0;
        switch (u16(int(entry) + 2)) {
        case 1: value = tiff[entry + 8]; break;
        case 3: case 8: value = quint32(u16(int(entry) + 8)); break;
        case 4: case 9: value = u32(int(entry) + 8); break;
        default: return 0;
        }
        return value >= 1 && value <= 8 ? int(value) : 0;
    }
    return 0;
}

int exifOrientation(const uchar *data, int size)
{
    if (size < 14 || memcmp(data, "Exif\0\0", 6) != 0)
        return 0;
    return tiffOrientation(data + 6, size - 6);
}
