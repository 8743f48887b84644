// The orientation as the JPEG plug-in reads it (imageformats/common) against
// the viewer's EXIF reader: on a block the EXIF reader takes as sound, with one
// orientation entry of the type the tag defines (SHORT, or LONG from careless
// writers) and a count of one, both must give the same orientation. A disagreement stops the run.
// Blocks outside that are read differently on purpose (see the fixtures).

#include "exifreader.h"
#include "exifsegment.h"
#include "formattarget.h"
#include "fuzzsetup.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace {

// Whether the first directory holds exactly one orientation entry: one value of type SHORT or LONG.
bool oneWellTypedOrientation(const QByteArray &segment)
{
    const QByteArray tiff = segment.mid(6);
    const bool little = tiff.startsWith("II");
    auto u16 = [&](qint64 at) {
        const uchar a = uchar(tiff[int(at)]), b = uchar(tiff[int(at) + 1]);
        return little ? a | b << 8 : a << 8 | b;
    };
    if (tiff.size() < 8)
        return false;
    const qint64 ifd = qint64(quint32(u16(little ? 6 : 4)) << 16 | quint32(u16(little ? 4 : 6)));
    if (ifd + 2 > tiff.size())
        return false;
    int found = 0;
    bool typed = false;
    for (int i = 0; i < u16(ifd) && ifd + 2 + (i + 1) * 12 <= tiff.size(); ++i) {
        const qint64 entry = ifd + 2 + i * 12;
        if (u16(entry) == 0x0112) {
            ++found;
            const qint64 count = qint64(u16(entry + (little ? 6 : 4))) << 16 | u16(entry + (little ? 4 : 6));
            typed = (u16(entry + 2) == 3 || u16(entry + 2) == 4) && count == 1;
        }
    }
    return found == 1 && typed;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setUpFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray segment = exifSegment(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    const int plugin = exifOrientation(reinterpret_cast<const uchar *>(segment.constData()), segment.size());
    ExifReader reader;
    if (reader.parseExif(segment) != ExifReader::ParseOk)
        return 0;
    const int viewer = reader.getInfo().orientation;
    const bool valid = ((plugin >= 1 && plugin <= 8) || (viewer >= 1 && viewer <= 8))
        && oneWellTypedOrientation(segment);
    if (valid && plugin != viewer) {
        fprintf(stderr, "orientation: plug-in %d, viewer %d\n", plugin, viewer);
        __builtin_trap();
    }
    return 0;
}
