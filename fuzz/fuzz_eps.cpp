// The EPS plug-in's own reading of a file (Ghostscript renders in a process of
// its own): the header test, the DOS EPS section and the bounding box. A parsed
// file has PostScript from within the input and a box of positive, finite size.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "fuzzsetup.h"
#include "lvepssource.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setUpFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    LvEpsSource source;
    const bool parsed = source.parse(bytes);
    check(!parsed || LvEpsSource::looksLikePostScript(bytes.left(16)));
    if (!parsed)
        return 0;
    check(!source.postScript().isEmpty() && source.postScript().size() <= bytes.size());
    check(bytes.contains(source.postScript()));
    const QRectF box = source.boundingBox();
    check(std::isfinite(box.x()) && std::isfinite(box.y()) && box.width() > 0 && box.height() > 0
          && std::isfinite(box.width()) && std::isfinite(box.height()));
    return 0;
}
