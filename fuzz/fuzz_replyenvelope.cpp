// A service reply as the REST client reads it: a valid envelope has an integer
// code, and the message it offers for display is bounded plain text.

#include <cstddef>
#include <cstdint>

#include "creplyenvelope.h"
#include "fuzzsetup.h"

// Qt 5.15's JSON parser leaks the first value of a key given twice when that
// value is an object or array (tests/fuzz-fixtures/fuzz_replyenvelope/); the
// envelope holds no memory of its own, so leaks are not checked here.
extern "C" const char *__asan_default_options()
{
    return "detect_leaks=0";
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setUpFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), int(size));
    const CReplyEnvelope envelope = CReplyEnvelope::parse(body);
    check(envelope.valid || envelope.code == -1);
    check(envelope.message.size() <= CReplyEnvelope::kMessageLimit);
    for (const QChar c : envelope.message)
        check(c.category() != QChar::Other_Control);
    envelope.dataObject();
    envelope.dataArray();
    return 0;
}
