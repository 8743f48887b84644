// The transfer messages as a relay or a phone reads them from a socket: the
// first input byte chooses the read size, the rest is the stream. The reader
// never holds more than its capacity, cuts the same payloads whatever the read
// size, and a payload that parses writes out again as a message that parses to
// the same text.

#include <QList>
#include <cstddef>
#include <cstdint>

#include "ctransferframereader.h"
#include "fuzzsetup.h"
#include "immessage.h"

namespace {

constexpr int kMaxPayload = 2048;

QList<QByteArray> cut(const QByteArray &stream, int readSize)
{
    CTransferFrameReader reader(kMaxPayload);
    QList<QByteArray> payloads;
    for (int at = 0; at < stream.size();) {
        const int take = qMin(qMin(readSize, reader.room()), int(stream.size()) - at);
        check(take > 0 && reader.append(stream.mid(at, take)));
        at += take;
        QByteArray payload;
        while (reader.next(&payload)) {
            check(payload.size() <= kMaxPayload);
            payloads.append(payload);
        }
        check(reader.room() > 0 && reader.room() <= reader.capacity());
    }
    return payloads;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setUpFuzzProcess();
    // Qt keeps a few objects of its own from the first message on (the UUID
    // source, the JSON number formatting); made here they are not counted as
    // an input's leak.
    IMMessage first;
    first.method = QStringLiteral("register");
    IMMessage::parse(first.toJson(0), &first);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int readSize = 1 + data[0];
    const QByteArray stream(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    const QList<QByteArray> payloads = cut(stream, readSize);
    check(payloads == cut(stream, 1 << 16));
    for (const QByteArray &payload : payloads) {
        IMMessage message;
        if (!IMMessage::parse(payload, &message))
            continue;
        const QByteArray json = message.toJson(message.timestamp);
        IMMessage again;
        check(IMMessage::parse(json, &again));
        check(again.toJson(again.timestamp) == json);
    }
    return 0;
}
