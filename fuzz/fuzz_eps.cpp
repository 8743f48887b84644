// The EPS plug-in's own reading of a file (Ghostscript renders in a process of
// its own): the header test, the DOS EPS section, the bounding box and the pages.
// A parsed file has PostScript from within the input, a box of positive, finite
// size, and pages that start with the prolog and are no longer than the text.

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
    const int pages = source.pageCount();
    check(pages >= 1 && pages <= 10000);
    check(source.pagePostScript(0).isEmpty() && source.pagePostScript(pages + 1).isEmpty());
    // The first pages and the last.
    for (const int page : {1, 2, 3, pages}) {
        if (page > pages)
            continue;
        const QByteArray text = source.pagePostScript(page);
        check(!text.isEmpty() && text.size() <= source.postScript().size());
        check(text.left(4) == source.postScript().left(4));
    }
    return 0;
}
