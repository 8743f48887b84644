// The hand-over block between a second start and the running copy: any block
// is consumed within its bounds and left stamped as read, and names written
// from the input come back in order (those that fit).

#include <QtEndian>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ckshandoverblock.h"
#include "fuzzsetup.h"

namespace {

void consumeAsGiven(const uint8_t *data, size_t size)
{
    QByteArray block(CKSHandOverBlock::kSize, '\0');
    memcpy(block.data(), data, qMin(size, size_t(block.size())));
    CKSHandOverBlock::consume(block.data(), 1234567890);
    check(qFromLittleEndian<quint32>(block.constData()) == CKSHandOverBlock::kConsumedMarker);
    check(qFromLittleEndian<qint64>(block.constData() + 4) == 1234567890);
    check(block.count('\0') == block.size() - 6);
}

void roundTrip(const uint8_t *data, size_t size)
{
    // The input as names, split at its NULs (a name cannot hold one).
    const QStringList names = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size)).split(QChar(0));
    QByteArray block(CKSHandOverBlock::kSize, '\x55');
    CKSHandOverBlock::write(block.data(), names);
    const QStringList read = CKSHandOverBlock::consume(block.data(), 0);
    int at = 0;
    for (const QString &name : names) {
        if (at < read.size() && read[at] == name)
            ++at;
    }
    check(at == read.size());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setUpFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    consumeAsGiven(data, size);
    roundTrip(data, size);
    return 0;
}
