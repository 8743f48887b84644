// A thumbnail worker's reply as the program reads it: the worker decoded
// bytes of unknown origin, so whatever it sends is parsed within bounds and
// what is accepted can be encoded as the program encodes a thumbnail.

#include <QBuffer>
#include <cstddef>
#include <cstdint>

#include "cthumbnailworkerprotocol.h"
#include "fuzzsetup.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setUpFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    if (size >= CThumbnailWorkerProtocol::kHeaderBytes)
        (void)CThumbnailWorkerProtocol::bodyLength(bytes.constData(), CThumbnailWorkerProtocol::kMaxReplyBytes);
    CThumbnailWorkerProtocol::Reply reply;
    if (!CThumbnailWorkerProtocol::parseReply(bytes, &reply))
        return 0;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    reply.picture.save(&buffer, "PNG");
    (void)reply.documentPage.convertToFormat(QImage::Format_ARGB32);
    return 0;
}
