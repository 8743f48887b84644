// An image function's reply as the client reads it for the result: only an
// http(s) address with a host is fetched, and the stored name is the MD5 in
// hex plus a short alphanumeric extension, never a path.

#include <cstddef>
#include <cstdint>

#include "cimageresult.h"
#include "creplyenvelope.h"
#include "fuzzsetup.h"

// Qt 5.15's JSON parser leaks on keys given twice (see fuzz_replyenvelope).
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
    const QUrl url = CImageResult::resultUrl(CReplyEnvelope::parse(body));
    if (!url.isValid())
        return 0;
    const QString scheme = url.scheme().toLower();
    check(scheme == QLatin1String("http") || scheme == QLatin1String("https"));
    check(!url.host().isEmpty());
    const QString name = CImageResult::fileName(body, url);
    check(name.size() >= 32 && name.size() <= 32 + 9);
    check(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')));
    const QString extension = name.mid(32);
    check(extension.isEmpty() || (extension.startsWith(QLatin1Char('.')) && extension.size() >= 2));
    for (int i = 1; i < extension.size(); ++i)
        check(extension.at(i).unicode() < 128 && extension.at(i).isLetterOrNumber());
    return 0;
}
