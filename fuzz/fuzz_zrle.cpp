// The library's run-length picture reader (".zrle"), through the public load
// on a scratch file of that suffix.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

#include "fuzzsetup.h"
#include "qimagemill.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setUpFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath("input.zrle");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        return 0;
    file.close();
    QImageMill image;
    if (image.load(path) && image.isNull())
        __builtin_trap();
    return 0;
}
