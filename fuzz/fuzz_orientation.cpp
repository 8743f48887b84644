// The orientation as the image-format plug-ins read it (imageformats/common)
// against the viewer's EXIF reader: on every block the EXIF reader takes as
// sound both must give the same orientation. A disagreement stops the run.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "exifreader.h"
#include "exifsegment.h"
#include "formattarget.h"
#include "fuzzsetup.h"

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
    if (plugin != viewer) {
        fprintf(stderr, "orientation: plug-in %d, viewer %d\n", plugin, viewer);
        __builtin_trap();
    }
    return 0;
}
