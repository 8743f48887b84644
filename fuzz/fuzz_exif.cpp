// The viewer's EXIF reader: the APP1 body and the quality estimate on the raw
// bytes, and the whole marker walk when the input is a JPEG.

#include <QFile>
#include <QTemporaryFile>
#include <cstddef>
#include <cstdint>

#include "exifreader.h"
#include "exifsegment.h"
#include "fuzzsetup.h"

namespace {

QString scratchFile()
{
    static QTemporaryFile file;
    if (!file.isOpen())
        file.open();
    return file.fileName();
}

void walkMarkers(const QByteArray &bytes)
{
    const QString path = scratchFile();
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
        return;
    out.close();
    ExifReader reader;
    reader.readJpegInfo(path);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setUpFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    ExifReader reader;
    reader.parseExif(exifSegment(bytes));
    ExifReader::estimateQuality(bytes);
    if (bytes.startsWith("\xFF\xD8"))
        walkMarkers(bytes);
    return 0;
}
