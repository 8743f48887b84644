#include "formattarget.h"

#include <cstring>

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
        // A SHORT as the tag defines it; a LONG from a careless writer is read whole.
        const int type = u16(int(entry) + 2);
        if (type == 4)
            return u32(int(entry) + 8) <= 8 ? int(u32(int(entry) + 8)) : 0;
        return u16(int(entry) + 8);
    }
    return 0;
}

int exifOrientation(const uchar *data, int size)
{
    if (size < 14 || memcmp(data, "Exif\0\0", 6) != 0)
        return 0;
    return tiffOrientation(data + 6, size - 6);
}
