// A server's "Content-Range" value as the download reads it: what is accepted
// is an ordered range inside the total, and written out again it reads back
// the same.

#include <cstddef>
#include <cstdint>

#include "ccontentrange.h"
#include "fuzzsetup.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setUpFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray value(reinterpret_cast<const char *>(data), int(size));
    CContentRange range;
    if (!CContentRange::parse(value, &range))
        return 0;
    check(range.first >= 0 && range.first <= range.last);
    check(range.total == -1 || range.last < range.total);
    const QByteArray total = range.total < 0 ? QByteArray("*") : QByteArray::number(range.total);
    CContentRange again;
    check(CContentRange::parse(
        "bytes " + QByteArray::number(range.first) + "-" + QByteArray::number(range.last) + "/" + total, &again));
    check(again.first == range.first && again.last == range.last && again.total == range.total);
    return 0;
}
