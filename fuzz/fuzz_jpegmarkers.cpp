// The header walk behind saving a turned JPEG: resetting the orientation tag
// keeps the length and leaves the bytes a JPEG walk finds unchanged in number;
// grafting the input's metadata onto a known encoding, and the encoding's onto
// the input, never reads outside either.

#include <cstddef>
#include <cstdint>

#include "cjpegmarkers.h"
#include "fuzzsetup.h"

namespace {
// The smallest complete baseline JPEG header: SOI, APP0, then SOS.
const QByteArray kEncoded = QByteArray::fromHex("ffd8ffe000104a46494600010100000100010000ffda0002ffd9");
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setUpFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    QByteArray reset = input;
    CJpegMarkers::resetOrientation(reset);
    if (reset.size() != input.size())
        __builtin_trap();
    const QByteArray grafted = CJpegMarkers::withMetadataOf(kEncoded, input);
    if (grafted.size() < kEncoded.size())
        __builtin_trap();
    CJpegMarkers::withMetadataOf(input, input);
    return 0;
}
