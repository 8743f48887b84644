// The viewer's JPEG quality estimate on the body of a DQT segment: any body
// gives no estimate (-1) or a quality of 1 to 100.

#include <cstddef>
#include <cstdint>

#include "exifreader.h"
#include "fuzzsetup.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setUpFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const int quality = ExifReader::estimateQuality(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    if (quality < -1 || quality == 0 || quality > 100)
        __builtin_trap();
    return 0;
}
