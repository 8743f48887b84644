// A page worker's reply as the program reads it: the worker rendered a
// document of unknown origin, so whatever it sends is read within bounds, one
// frame exactly, and an accepted page is a picture of the announced size.

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cpageworkerprotocol.h"
#include "fuzzsetup.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setUpFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    size_t at = 0;
    const auto read = [&](char *into, qint64 count) {
        if (count < 0 || size_t(count) > size - at)
            return false;
        if (count > 0)
            std::memcpy(into, data + at, size_t(count));
        at += size_t(count);
        return true;
    };
    CPageWorkerProtocol::Reply reply;
    if (!CPageWorkerProtocol::readReply(read, &reply))
        return 0;
    const quint32 length = quint32(data[0]) | quint32(data[1]) << 8 | quint32(data[2]) << 16 | quint32(data[3]) << 24;
    check(at == size_t(length) + CPageWorkerProtocol::kHeaderBytes);
    if (reply.kind == CPageWorkerProtocol::Kind::Page) {
        check(reply.page.format() == QImage::Format_RGB888);
        check(qint64(reply.page.width()) * reply.page.height() <= CPageWorkerProtocol::kMaxPixels);
        check(at == size_t(13 + qint64(reply.page.width()) * reply.page.height() * 3));
    } else {
        check(reply.page.isNull());
        check(reply.count >= 0 && reply.count <= CPageWorkerProtocol::kMaxPages);
    }
    return 0;
}
