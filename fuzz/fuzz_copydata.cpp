// The copy-data framing as a receiver reads it from another process: the
// input is the byte stream; every whole frame taken from it is no longer than
// the stream, and written again it gives back the very bytes it came from.

#include <cstddef>
#include <cstdint>

#include "ccopydataframe.h"
#include "fuzzsetup.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setUpFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray stream(reinterpret_cast<const char *>(data), int(size));
    int at = 0;
    quint64 dataKind = 0;
    quint32 length = 0;
    while (CCopyDataFrame::readHeader(stream.mid(at, CCopyDataFrame::kHeaderSize), &dataKind, &length)) {
        check(length <= CCopyDataFrame::kMaxData);
        if (stream.size() - at - CCopyDataFrame::kHeaderSize < qint64(length))
            break;
        const int frameSize = CCopyDataFrame::kHeaderSize + int(length);
        const QByteArray frame = stream.mid(at, frameSize);
        check(CCopyDataFrame::encode(dataKind, frame.mid(CCopyDataFrame::kHeaderSize)) == frame);
        at += frameSize;
    }
    check(at <= stream.size());
    return 0;
}
