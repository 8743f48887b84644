// One of our image-format handlers (chosen at build time) over arbitrary bytes.

#include "fuzzsetup.h"
#include "handlerfuzz.h"

#include LV_FUZZ_HEADER

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setUpFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    LV_FUZZ_HANDLER handler;
    HandlerFuzz::readAll(handler, QByteArray(reinterpret_cast<const char *>(data), int(size)));
    return 0;
}
