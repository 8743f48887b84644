// The preview of a zephrola document: the input is the archive. Extracting
// its preview entry ends with a file under the fixed name in the given
// folder, or with nothing; the preview is then read as the folder listing
// reads it (the toolkit's own image handlers in this process).

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

#include "czephrolaarchive.h"
#include "fuzzsetup.h"

namespace {

const QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setUpFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString document = scratch().filePath("document.zpd");
    const QString folder = scratch().filePath("tmp") + '/';
    QFile file(document);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        return 0;
    file.close();
    QFile::remove(folder + "preview_01.jpg");
    const QString preview = CZephrolaArchive::extractPreview(document, folder);
    if (!preview.isEmpty() && preview != folder + "preview_01.jpg")
        __builtin_trap();
    if (!preview.isEmpty())
        CZephrolaArchive::readPreview(document, folder, QSize(64, 64));
    return 0;
}
