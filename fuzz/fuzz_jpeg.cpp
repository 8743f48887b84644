// The JPEG handler with a clip rectangle and a scaled size taken from the
// input's first bytes: flags, clip x, y, width, height (eight pixels a step),
// scaled width, height (four pixels a step); the JPEG follows.

#include <QRect>
#include <QSize>
#include <QVariant>
#include <cstddef>
#include <cstdint>

#include "fuzzsetup.h"
#include "handlerfuzz.h"
#include "lvjpeghandler.h"

namespace {
const size_t OptionBytes = 7;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setUpFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < OptionBytes)
        return 0;
    LvJpegHandler handler;
    if (data[0] & 1)
        handler.setOption(QImageIOHandler::ClipRect, QRect(data[1] * 8, data[2] * 8, data[3] * 8, data[4] * 8));
    if (data[0] & 2)
        handler.setOption(QImageIOHandler::ScaledSize, QSize(data[5] * 4, data[6] * 4));
    HandlerFuzz::readAll(handler, QByteArray(reinterpret_cast<const char *>(data + OptionBytes),
                                             int(size - OptionBytes)));
    return 0;
}
